#include "elements/liste_fichiers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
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

using DossiersAParcourir = std::vector<std::pair<NomNatif, std::string>>;

// A folder's path kept as the system's text: a std::filesystem::path also keeps each of its components,
// which for a tree of many folders costs far more than the text.
NomNatif chemin_dans(const NomNatif& dossier, const NomNatif& nom) {
  NomNatif chemin;
  chemin.reserve(dossier.size() + 1 + nom.size());
  chemin = dossier;
  if (!chemin.empty() && chemin.back() != fs::path::preferred_separator && chemin.back() != '/')
    chemin += fs::path::preferred_separator;
  chemin += nom;
  return chemin;
}

// Reads one folder through one open handle, without following links, skipping what is neither a file nor a
// folder (reading a FIFO, a socket or a device would block a capture) and what the rules leave out: its
// folders into `sous_dossiers`, its files kept into `gardes`. The walked folder itself (`racine`) is taken as
// named; the folders found below it are never links.
void lire_dossier(const Regles& regles, const fs::path& courant, const std::string& prefixe, bool racine,
                  DossiersAParcourir& sous_dossiers, std::vector<FichierParcouru>& gardes) {
  gardes.clear();
  auto ouverture = DossierOuvert::ouvrir(courant, !racine);
  if (!std::holds_alternative<DossierOuvert>(ouverture)) return;
  const DossierOuvert& ouvert = std::get<DossierOuvert>(ouverture);
  auto lecture = ouvert.entrees();
  if (!std::holds_alternative<std::vector<EntreeLue>>(lecture)) return;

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
      sous_dossiers.emplace_back(chemin_dans(courant.native(), entree.nom), std::move(rel));
    } else if (!regles.ecartes || !regles.ecartes->contient(courant / entree.nom, entree.taille)) {
      gardes.push_back(
          FichierParcouru{std::move(entree.nom), std::move(rel), entree.taille, entree.mtime, entree.en_ligne});
    }
  }
}

// The folders of a tree read side by side on a few threads once there are several to read: a large tree's
// walk waits on each file's metadata, which the system gives out to several threads at once. The count
// keeps only its sums; the walk keeps each folder's files until all are read, then hands them over in the
// order of a depth-first walk on one thread (the folders found last first), up to the first folder a
// cancel left unread.
class LectureParallele {
 public:
  LectureParallele(const fs::path& dossier, const std::vector<std::string>& exclusions,
                   const std::atomic<bool>* annuler, const FichiersEcartes* ecartes, bool garder)
      : regles_(exclusions, ecartes, garder), annuler_(annuler), garder_(garder) {
    dossiers_.push_back(Dossier{dossier.native(), std::string()});
    a_lire_.push_back(0);
  }

  CompteFichiers compter() {
    lire();
    return total_;
  }

  void parcourir(const FichiersDuDossier& fichiers) {
    lire();
    std::vector<std::size_t> pile{0};
    while (!pile.empty()) {
      Dossier& d = dossiers_[pile.back()];
      pile.pop_back();
      if (!d.lu) break;
      if (!d.fichiers.empty()) {
        const fs::path chemin(d.chemin);
        fichiers(DossierParcouru{chemin, d.rel}, d.fichiers);
      }
      pile.insert(pile.end(), d.sous_dossiers.begin(), d.sous_dossiers.end());
      d.fichiers = {};
    }
  }

 private:
  struct Dossier {
    NomNatif chemin;
    std::string rel;
    bool lu = false;
    std::vector<FichierParcouru> fichiers{};  // kept for the walk
    std::vector<std::size_t> sous_dossiers{};  // in dossiers_, in the order read
  };

  // A failure on any thread (memory) stops them all and comes out here, once they have ended.
  void lire() {
    try {
      lire_sur_ce_fil(true);
    } catch (...) {
      arreter(std::current_exception());
    }
    for (auto& f : aides_) f.join();
    if (echec_) std::rethrow_exception(echec_);
  }

  void arreter(std::exception_ptr echec) {
    std::lock_guard<std::mutex> g(verrou_);
    if (!echec_) echec_ = std::move(echec);
    arret_ = true;
    signal_.notify_all();
  }

  void lire_sur_ce_fil(bool appelant) {
    CompteFichiers compte;
    DossiersAParcourir trouves;
    std::vector<FichierParcouru> gardes;
    std::unique_lock<std::mutex> l(verrou_);
    for (;;) {
      signal_.wait(l, [&] { return arret_ || !a_lire_.empty() || en_cours_ == 0; });
      if (arret_ || a_lire_.empty() || (annuler_ && annuler_->load())) break;
      const std::size_t i = a_lire_.back();
      a_lire_.pop_back();
      ++en_cours_;
      // A deque's elements stay in place while others are added.
      Dossier& d = dossiers_[i];
      l.unlock();
      trouves.clear();
      lire_dossier(regles_, fs::path(d.chemin), d.rel, i == 0, trouves, gardes);
      if (!garder_)
        for (const auto& f : gardes) {
          if (f.en_ligne) continue;
          ++compte.fichiers;
          compte.octets += f.taille;
        }
      l.lock();
      --en_cours_;
      d.lu = true;
      if (garder_) d.fichiers = std::move(gardes);
      for (auto& [chemin, rel] : trouves) {
        d.sous_dossiers.push_back(dossiers_.size());
        a_lire_.push_back(dossiers_.size());
        dossiers_.push_back(Dossier{std::move(chemin), std::move(rel)});
      }
      // Help comes once there is more than one folder to read (none when no thread can be started).
      if (appelant && !aides_demandees_ && a_lire_.size() > 1) {
        aides_demandees_ = true;
        try {
          for (std::size_t n = 1; n < fils_petits_fichiers(); ++n)
            aides_.emplace_back([this] {
              try {
                lire_sur_ce_fil(false);
              } catch (...) {
                arreter(std::current_exception());
              }
            });
        } catch (const std::system_error&) {
        }
      }
      if (!a_lire_.empty() || en_cours_ == 0) signal_.notify_all();
    }
    total_.fichiers += compte.fichiers;
    total_.octets += compte.octets;
    // A cancel leaves folders unread: the other threads stop too.
    arret_ = true;
    signal_.notify_all();
  }

  const Regles regles_;
  const std::atomic<bool>* annuler_;
  const bool garder_;
  std::mutex verrou_;
  std::condition_variable signal_;
  std::deque<Dossier> dossiers_;
  std::vector<std::size_t> a_lire_;  // in dossiers_, the last first
  std::size_t en_cours_ = 0;
  bool arret_ = false;  // a cancel, a failure or the end: every thread stops
  std::exception_ptr echec_;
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
  LectureParallele(dossier, exclusions, annuler, ecartes, true).parcourir(fichiers);
}

std::vector<FichierListe> lister_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                          const std::atomic<bool>* annuler, const FichiersEcartes* ecartes) {
  std::vector<FichierListe> liste;
  parcourir_fichiers(dossier, exclusions, annuler, ecartes,
                     [&](const DossierParcouru& d, std::vector<FichierParcouru>& fichiers) {
                       for (auto& f : fichiers)
                         liste.push_back(FichierListe{std::move(f.rel), d.chemin / f.nom, f.taille, f.mtime, f.en_ligne});
                     });
  return liste;
}

CompteFichiers compter_fichiers(const fs::path& dossier, const std::vector<std::string>& exclusions,
                                const std::atomic<bool>* annuler, const FichiersEcartes* ecartes) {
  return LectureParallele(dossier, exclusions, annuler, ecartes, false).compter();
}
