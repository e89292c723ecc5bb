#include "elements/liste_fichiers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "commun/atelier.h"
#include "commun/chemins.h"
#include "commun/texte.h"

namespace fs = std::filesystem;

namespace {

bool exclu(const std::vector<std::string>& exclusions, const std::string& nom_min) {
  return std::find(exclusions.begin(), exclusions.end(), nom_min) != exclusions.end();
}

// What a walk leaves out (a file by its name, a folder by its name or its relative path); names are turned
// into text only when `relatifs` asks for them or there are exclusions to compare them with.
struct Regles {
  std::vector<std::string> exclusions_min;
  const FichiersEcartes* ecartes = nullptr;
  bool noms = false;
  Regles(const std::vector<std::string>& exclusions, const FichiersEcartes* e, bool relatifs) : ecartes(e) {
    exclusions_min.reserve(exclusions.size());
    for (const auto& x : exclusions) exclusions_min.push_back(minuscules(x));
    noms = relatifs || !exclusions_min.empty();
  }
};

using DossiersAParcourir = std::vector<std::pair<fs::path, std::string>>;

// Reads one folder through one open handle, without following links, skipping what is neither a file nor a
// folder (reading a FIFO, a socket or a device would block a capture) and what the rules leave out: its
// folders go onto `pile`, its files kept to `fichiers` while the folder is open. The walked folder itself
// (`racine`) is taken as named; the folders found below it are never links.
void lire_dossier(const Regles& regles, const fs::path& courant, const std::string& prefixe, bool racine,
                  DossiersAParcourir& pile, std::vector<FichierParcouru>& gardes, const FichiersDuDossier& fichiers) {
  auto ouverture = DossierOuvert::ouvrir(courant, !racine);
  if (!std::holds_alternative<DossierOuvert>(ouverture)) return;
  const DossierOuvert& ouvert = std::get<DossierOuvert>(ouverture);
  auto lecture = ouvert.entrees();
  if (!std::holds_alternative<std::vector<EntreeLue>>(lecture)) return;

  gardes.clear();
  for (auto& entree : std::get<std::vector<EntreeLue>>(lecture)) {
    if (entree.type != TypeEntree::Fichier && entree.type != TypeEntree::Dossier) continue;
    std::string rel;
    if (regles.noms) {
      const std::string nom = texte_natif(entree.nom);
      rel = prefixe.empty() ? nom : prefixe + "/" + nom;
      const std::string nom_min = minuscules(nom);
      const bool dossier_exclu =
          entree.type == TypeEntree::Dossier && exclu(regles.exclusions_min, minuscules(rel));
      if (exclu(regles.exclusions_min, nom_min) || dossier_exclu) continue;
    }
    if (entree.type == TypeEntree::Dossier) {
      pile.emplace_back(courant / entree.nom, std::move(rel));
    } else if (!regles.ecartes || !regles.ecartes->contient(courant / entree.nom, entree.taille)) {
      gardes.push_back(
          FichierParcouru{std::move(entree.nom), std::move(rel), entree.taille, entree.mtime, entree.en_ligne});
    }
  }
  if (!gardes.empty()) fichiers(DossierParcouru{ouvert, courant, prefixe}, gardes);
}

// Walks the tree below `dossier` depth first, folder after folder in one order.
void parcourir(const fs::path& dossier, const std::vector<std::string>& exclusions, const std::atomic<bool>* annuler,
               const FichiersEcartes* ecartes, bool relatifs, const FichiersDuDossier& fichiers) {
  const Regles regles(exclusions, ecartes, relatifs);
  DossiersAParcourir pile{{dossier, std::string()}};
  bool racine = true;
  std::vector<FichierParcouru> gardes;
  while (!pile.empty()) {
    if (annuler && annuler->load()) break;
    auto [courant, prefixe] = std::move(pile.back());
    pile.pop_back();
    lire_dossier(regles, courant, prefixe, racine, pile, gardes, fichiers);
    racine = false;
  }
}

// Folders counted side by side on a few threads once there are several to read: a large tree's count
// waits on each file's metadata, which the system gives out to several threads at once.
class ComptageParallele {
 public:
  ComptageParallele(const fs::path& dossier, const std::vector<std::string>& exclusions,
                    const std::atomic<bool>* annuler, const FichiersEcartes* ecartes)
      : regles_(exclusions, ecartes, false), annuler_(annuler) {
    pile_.emplace_back(dossier, std::string());
  }

  CompteFichiers compter() {
    compter_sur_ce_fil(true);
    for (auto& f : aides_) f.join();
    return total_;
  }

 private:
  void compter_sur_ce_fil(bool appelant) {
    CompteFichiers compte;
    const FichiersDuDossier ajouter = [&](const DossierParcouru&, std::vector<FichierParcouru>& fichiers) {
      for (const auto& f : fichiers) {
        if (f.en_ligne) continue;
        ++compte.fichiers;
        compte.octets += f.taille;
      }
    };
    DossiersAParcourir trouves;
    std::vector<FichierParcouru> gardes;
    std::unique_lock<std::mutex> l(verrou_);
    for (;;) {
      a_lire_.wait(l, [&] { return !pile_.empty() || en_cours_ == 0; });
      if (pile_.empty() || (annuler_ && annuler_->load())) break;
      auto [courant, prefixe] = std::move(pile_.back());
      pile_.pop_back();
      const bool racine = premier_;
      premier_ = false;
      ++en_cours_;
      l.unlock();
      trouves.clear();
      lire_dossier(regles_, courant, prefixe, racine, trouves, gardes, ajouter);
      l.lock();
      --en_cours_;
      for (auto& d : trouves) pile_.push_back(std::move(d));
      // Help comes once there is more than one folder to read (none when no thread can be started).
      if (appelant && !aides_demandees_ && pile_.size() > 1) {
        aides_demandees_ = true;
        try {
          for (std::size_t i = 1; i < fils_petits_fichiers(); ++i)
            aides_.emplace_back([this] { compter_sur_ce_fil(false); });
        } catch (const std::system_error&) {
        }
      }
      if (!pile_.empty() || en_cours_ == 0) a_lire_.notify_all();
    }
    total_.fichiers += compte.fichiers;
    total_.octets += compte.octets;
    // A cancel leaves folders unread: the other threads stop too.
    pile_.clear();
    a_lire_.notify_all();
  }

  const Regles regles_;
  const std::atomic<bool>* annuler_;
  std::mutex verrou_;
  std::condition_variable a_lire_;
  DossiersAParcourir pile_;
  std::size_t en_cours_ = 0;
  bool premier_ = true;
  bool aides_demandees_ = false;
  CompteFichiers total_;
  std::vector<std::thread> aides_;  // started by the calling thread, joined by it
};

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
  return ComptageParallele(dossier, exclusions, annuler, ecartes).compter();
}
