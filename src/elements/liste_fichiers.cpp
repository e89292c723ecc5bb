#include "elements/liste_fichiers.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

#include "commun/chemins.h"
#include "commun/texte.h"

namespace fs = std::filesystem;

namespace {

bool exclu(const std::vector<std::string>& exclusions, const std::string& nom_min) {
  return std::find(exclusions.begin(), exclusions.end(), nom_min) != exclusions.end();
}

// Walks the tree below `dossier` without following links, skipping what is neither a file nor a folder (reading
// a FIFO, a socket or a device would block a capture) and the excluded names (a file by its name, a folder by its
// name or its relative path). Each folder is read through one open handle; names are turned into text only when
// `relatifs` asks for them or there are exclusions to compare them with.
void parcourir(const fs::path& dossier, const std::vector<std::string>& exclusions, const std::atomic<bool>* annuler,
               const FichiersEcartes* ecartes, bool relatifs, const FichiersDuDossier& fichiers) {
  std::vector<std::string> exclusions_min;
  exclusions_min.reserve(exclusions.size());
  for (const auto& e : exclusions) exclusions_min.push_back(minuscules(e));
  const bool noms = relatifs || !exclusions_min.empty();

  std::vector<std::pair<fs::path, std::string>> pile{{dossier, std::string()}};
  bool racine = true;
  std::vector<FichierParcouru> gardes;
  while (!pile.empty()) {
    if (annuler && annuler->load()) break;
    auto [courant, prefixe] = std::move(pile.back());
    pile.pop_back();

    // The walked folder is taken as named; the folders found below it are never links.
    auto ouverture = DossierOuvert::ouvrir(courant, !racine);
    racine = false;
    if (!std::holds_alternative<DossierOuvert>(ouverture)) continue;
    const DossierOuvert& ouvert = std::get<DossierOuvert>(ouverture);
    auto lecture = ouvert.entrees();
    if (!std::holds_alternative<std::vector<EntreeLue>>(lecture)) continue;

    gardes.clear();
    for (auto& entree : std::get<std::vector<EntreeLue>>(lecture)) {
      if (entree.type != TypeEntree::Fichier && entree.type != TypeEntree::Dossier) continue;
      std::string rel;
      if (noms) {
        const std::string nom = texte_natif(entree.nom);
        rel = prefixe.empty() ? nom : prefixe + "/" + nom;
        const std::string nom_min = minuscules(nom);
        const bool dossier_exclu =
            entree.type == TypeEntree::Dossier && exclu(exclusions_min, minuscules(rel));
        if (exclu(exclusions_min, nom_min) || dossier_exclu) continue;
      }
      if (entree.type == TypeEntree::Dossier) {
        pile.emplace_back(courant / entree.nom, std::move(rel));
      } else if (!ecartes || !ecartes->contient(courant / entree.nom, entree.taille)) {
        gardes.push_back(
            FichierParcouru{std::move(entree.nom), std::move(rel), entree.taille, entree.mtime, entree.en_ligne});
      }
    }
    if (!gardes.empty()) fichiers(DossierParcouru{ouvert, courant, prefixe}, gardes);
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

void parcourir_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                        const std::atomic<bool>* annuler, const FichiersEcartes* ecartes,
                        const FichiersDuDossier& fichiers) {
  parcourir(dossier, exclusions, annuler, ecartes, true, fichiers);
}

std::vector<FichierListe> lister_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                          const std::atomic<bool>* annuler, const FichiersEcartes* ecartes) {
  std::vector<FichierListe> liste;
  parcourir(dossier, exclusions, annuler, ecartes, true,
            [&](const DossierParcouru& d, std::vector<FichierParcouru>& fichiers) {
              for (auto& f : fichiers)
                liste.push_back(FichierListe{std::move(f.rel), d.chemin / f.nom, f.taille, f.mtime, f.en_ligne});
            });
  return liste;
}

CompteFichiers compter_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                const std::atomic<bool>* annuler, const FichiersEcartes* ecartes) {
  CompteFichiers compte;
  parcourir(dossier, exclusions, annuler, ecartes, false,
            [&](const DossierParcouru&, std::vector<FichierParcouru>& fichiers) {
              for (const auto& f : fichiers) {
                if (f.en_ligne) continue;
                ++compte.fichiers;
                compte.octets += f.taille;
              }
            });
  return compte;
}
