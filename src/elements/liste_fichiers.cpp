#include "elements/liste_fichiers.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "plateforme/fichiers.h"

namespace fs = std::filesystem;

namespace {

bool exclu(const std::vector<std::string>& exclusions, const std::string& nom_min) {
  return std::find(exclusions.begin(), exclusions.end(), nom_min) != exclusions.end();
}

// Walks the tree below `dossier` without following links, skipping what is neither a file nor a folder (reading
// a FIFO, a socket or a device would block a capture) and the excluded names (a file by its name, a folder by its
// name or its relative path); calls `fichier(chemin, relatif, attributs)` for each file kept. Names are built
// only when `relatifs` asks for them or there are exclusions to compare them with.
template <typename Fn>
void parcourir(const fs::path& dossier, const std::vector<std::string>& exclusions, const std::atomic<bool>* annuler,
               const FichiersEcartes* ecartes, bool relatifs, Fn&& fichier) {
  std::vector<std::string> exclusions_min;
  exclusions_min.reserve(exclusions.size());
  for (const auto& e : exclusions) exclusions_min.push_back(minuscules(e));
  const bool noms = relatifs || !exclusions_min.empty();

  std::vector<std::pair<fs::path, std::string>> pile{{dossier, std::string()}};
  while (!pile.empty()) {
    if (annuler && annuler->load()) break;
    auto [courant, prefixe] = std::move(pile.back());
    pile.pop_back();

    std::error_code e;
    fs::directory_iterator it(courant, e);
    if (e) continue;
    for (; it != fs::directory_iterator(); it.increment(e)) {
      if (e) break;
      const fs::path& chemin = it->path();
      auto attributs = attributs_fichier(chemin);
      if (!attributs || attributs->lien) continue;
      if (!attributs->dossier && !attributs->fichier) continue;
      if (attributs->fichier && ecartes && ecartes->contient(chemin, attributs->taille)) continue;
      if (!noms) {
        if (attributs->dossier)
          pile.emplace_back(chemin, std::string());
        else
          fichier(chemin, std::string(), *attributs);
        continue;
      }
      const std::string nom = texte_chemin(chemin.filename());
      std::string rel = prefixe.empty() ? nom : prefixe + "/" + nom;
      const std::string nom_min = minuscules(nom);
      if (attributs->dossier) {
        if (exclu(exclusions_min, nom_min) || exclu(exclusions_min, minuscules(rel))) continue;
        pile.emplace_back(chemin, std::move(rel));
      } else if (!exclu(exclusions_min, nom_min)) {
        fichier(chemin, std::move(rel), *attributs);
      }
    }
  }
}

}  // namespace

bool FichiersEcartes::contient(const fs::path& chemin, std::uint64_t taille) const {
  std::optional<IdentiteFichier> identite;
  for (const auto& [ecarte, taille_ecartee] : fichiers) {
    if (taille_ecartee != taille) continue;
    if (!identite) identite = identite_fichier(chemin);
    if (identite == ecarte) return true;
  }
  return false;
}

FichiersEcartes fichiers_ecartes(const std::vector<fs::path>& chemins) {
  FichiersEcartes r;
  for (const auto& c : chemins) {
    std::error_code e;
    const auto taille = fs::file_size(c, e);
    auto identite = identite_fichier(c);
    if (!e && identite) r.fichiers.emplace_back(*identite, taille);
  }
  return r;
}

std::vector<FichierListe> lister_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                          const std::atomic<bool>* annuler, const FichiersEcartes* ecartes) {
  std::vector<FichierListe> liste;
  parcourir(dossier, exclusions, annuler, ecartes, true, [&](const fs::path& chemin, std::string rel, const auto& a) {
    liste.push_back(FichierListe{std::move(rel), chemin, a.taille, a.mtime, a.en_ligne});
  });
  return liste;
}

CompteFichiers compter_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                const std::atomic<bool>* annuler, const FichiersEcartes* ecartes) {
  CompteFichiers compte;
  parcourir(dossier, exclusions, annuler, ecartes, false, [&](const fs::path&, std::string, const auto& a) {
    if (a.en_ligne) return;
    ++compte.fichiers;
    compte.octets += a.taille;
  });
  return compte;
}
