#include "vers_linux/imprimantes_linux.h"

#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/json.h"
#include "commun/texte.h"
#include "plateforme/lecture.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace {

constexpr std::uint64_t delai_lpadmin = 90;
constexpr std::uint64_t delai_lpoptions = 20;
constexpr std::size_t longueur_journal_imprimante = 120;
constexpr std::size_t longueur_file = 60;
constexpr std::string_view file_sans_nom = "imprimante";
constexpr std::string_view base_pilotes = "https://www.openprinting.org/printers";

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t longueur_caractere(unsigned char o) {
  if (o >= 0xF0 && o <= 0xF4) return 4;
  if (o >= 0xE0 && o < 0xF0) return 3;
  if (o >= 0xC2 && o < 0xE0) return 2;
  return 1;
}

// The queue name, or, when an earlier printer of this run took it (CUPS compares names without case),
// the same followed by "_2", "_3"... within the length of a queue name: one queue never takes two printers.
std::string file_libre(const std::string& file, std::set<std::string>& prises) {
  if (file.empty()) return file;
  std::string libre = file;
  for (unsigned n = 2; !prises.insert(minuscules(libre)).second; ++n) {
    const std::string suffixe = fmt::format("_{}", n);
    libre = file.substr(0, std::min(file.size(), longueur_file - suffixe.size())) + suffixe;
  }
  return libre;
}

}  // namespace

std::string nom_file_impression(std::string_view nom) {
  std::string r;
  for (std::size_t i = 0; i < nom.size();) {
    unsigned char o = static_cast<unsigned char>(nom[i]);
    bool garde = (o >= 'A' && o <= 'Z') || (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') || o == '-';
    r.push_back(garde ? static_cast<char>(o) : '_');
    i += std::min(longueur_caractere(o), nom.size() - i);
  }
  auto debut = r.find_first_not_of('_');
  if (debut == std::string::npos) return {};
  r = r.substr(debut, r.find_last_not_of('_') - debut + 1);
  if (r.size() > longueur_file) r.resize(longueur_file);
  return r;
}

std::string restaurer_imprimantes_linux(const std::filesystem::path& dossier, Progression& progression,
                                        std::vector<std::string>& a_faire) {
  const auto imprimantes = lire_imprimantes_sauvees(dossier);
  const bool lpadmin = chercher_dans_path("lpadmin");
  std::vector<std::string> ajoutees;
  std::set<std::string> files_prises;

  for (const auto& imp : imprimantes) {
    // A cancel stops between two printers; the caller ends the restore.
    if (progression.annuler.load()) break;
    fixer_statut_partage(progression, imp.nom);
    if (imp.ip.empty()) {
      a_faire.push_back(fmt::format(
          "Imprimante « {} » (USB ou partagée) : la brancher ; vérifier le modèle sur {} s'il n'est pas reconnu.",
          imp.nom, base_pilotes));
      continue;
    }
    if (!lpadmin) {
      a_faire.push_back(
          fmt::format("Imprimante « {} » : l'ajouter dans les réglages d'impression, adresse {}.", imp.nom, imp.ip));
      continue;
    }
    // Every value from the migration folder follows its own option letter, so none can act as an option.
    // A name without any letter or digit of ASCII gives no queue name, which CUPS refuses.
    const std::string propre = nom_file_impression(imp.nom);
    const auto file = file_libre(propre.empty() ? std::string(file_sans_nom) : propre, files_prises);
    auto r = executer_avec_delai({"lpadmin", "-p", file, "-E", "-v", fmt::format("ipp://{}/ipp/print", imp.ip), "-m",
                                  "everywhere", "-D", imp.nom},
                                 delai_lpadmin);
    if (r.code == 0) {
      if (imp.defaut) (void)executer_avec_delai({"lpoptions", "-d", file}, delai_lpoptions);
      ajoutees.push_back(imp.nom);
      continue;
    }
    ajouter_journal(progression, fmt::format("Imprimante {} : {}", imp.nom,
                                             premiers_caracteres(rogner(r.erreur), longueur_journal_imprimante)));
    a_faire.push_back(fmt::format(
        "Imprimante « {} » ({}) : pas reconnue sans pilote, l'ajouter dans les réglages d'impression (pilote du "
        "fabricant ou {}).",
        imp.nom, imp.ip, base_pilotes));
  }

  std::string noms;
  for (const auto& n : ajoutees) noms += (noms.empty() ? "" : ", ") + n;
  return fmt::format("{} ajoutée(s) sur {}{}", ajoutees.size(), imprimantes.size(),
                     ajoutees.empty() ? "" : " : " + noms);
}
