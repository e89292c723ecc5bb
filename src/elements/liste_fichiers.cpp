#include "elements/liste_fichiers.h"

#include <algorithm>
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

}  // namespace

std::vector<FichierListe> lister_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                          const std::atomic<bool>* annuler) {
  std::vector<std::string> exclusions_min;
  exclusions_min.reserve(exclusions.size());
  for (const auto& e : exclusions) exclusions_min.push_back(minuscules(e));

  std::vector<FichierListe> liste;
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
      const fs::path chemin = it->path();
      const std::string nom = texte_chemin(chemin.filename());
      std::string rel = prefixe.empty() ? nom : prefixe + "/" + nom;
      auto attributs = attributs_fichier(chemin);
      if (!attributs || attributs->lien) continue;
      const std::string nom_min = minuscules(nom);
      if (attributs->dossier) {
        if (exclu(exclusions_min, nom_min) || exclu(exclusions_min, minuscules(rel))) continue;
        pile.emplace_back(chemin, std::move(rel));
      } else if (attributs->fichier) {
        if (exclu(exclusions_min, nom_min)) continue;
        liste.push_back(FichierListe{std::move(rel), chemin, attributs->taille, attributs->mtime, attributs->en_ligne});
      }
      // FIFOs, sockets and devices: reading one would block a capture.
    }
  }
  return liste;
}

CompteFichiers compter_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                const std::atomic<bool>* annuler) {
  std::vector<std::string> exclusions_min;
  exclusions_min.reserve(exclusions.size());
  for (const auto& e : exclusions) exclusions_min.push_back(minuscules(e));

  CompteFichiers compte;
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
      // Names are compared only when there is something to compare them with.
      if (attributs->fichier && exclusions_min.empty()) {
        if (!attributs->en_ligne) {
          ++compte.fichiers;
          compte.octets += attributs->taille;
        }
        continue;
      }
      const std::string nom = texte_chemin(chemin.filename());
      const std::string nom_min = minuscules(nom);
      if (attributs->dossier) {
        std::string rel = prefixe.empty() ? nom : prefixe + "/" + nom;
        if (exclu(exclusions_min, nom_min) || exclu(exclusions_min, minuscules(rel))) continue;
        pile.emplace_back(chemin, std::move(rel));
      } else if (!exclu(exclusions_min, nom_min) && !attributs->en_ligne) {
        ++compte.fichiers;
        compte.octets += attributs->taille;
      }
    }
  }
  return compte;
}
