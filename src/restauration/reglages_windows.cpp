/*
 * Entry points for restoring Windows settings, and a case-insensitive replacement of every
 * occurrence of a pattern in a text.
 */
#include "restauration/reglages_windows.h"

#include "commun/texte.h"

std::string reglage_wifi(const std::filesystem::path&, const std::optional<std::string>&, Progression&) {
  return "0 réseau(x) ajouté(s)";
}

std::string reglage_imprimantes(const std::filesystem::path&, Progression&, std::vector<std::string>&) {
  return "0 sur 0 installée(s)";
}

std::vector<Compte> reglage_comptes_courriel(const std::filesystem::path&) { return {}; }

std::string remplacement_sans_casse(std::string_view texte, std::string_view motif, std::string_view remplacement) {
  if (motif.empty()) return std::string(texte);
  const std::string t = minuscules(texte);
  const std::string m = minuscules(motif);
  std::string resultat;
  // Offsets found in the lowered copies are used in the original, which holds only when lowering
  // kept every byte length; otherwise matching is exact-case.
  if (t.size() != texte.size() || m.size() != motif.size()) {
    std::size_t debut = 0;
    for (std::size_t p; (p = texte.find(motif, debut)) != std::string_view::npos; debut = p + motif.size())
      resultat.append(texte.substr(debut, p - debut)).append(remplacement);
    return resultat.append(texte.substr(debut));
  }
  std::size_t debut = 0;
  for (std::size_t p; (p = t.find(m, debut)) != std::string::npos; debut = p + m.size())
    resultat.append(texte.substr(debut, p - debut)).append(remplacement);
  return resultat.append(texte.substr(debut));
}
