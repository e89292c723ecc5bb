#include "reseau/ecriture_recue.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/systeme.h"

namespace fs = std::filesystem;

namespace {

// Bytes of data handed over and not yet written, beyond which the receiving thread waits.
constexpr std::size_t octets_en_file_max = 32 * 1024 * 1024;
// Files up to this size are hashed by the writing thread itself.
constexpr std::uint64_t taille_hachage_ici = 1024 * 1024;
// Orders that wake the threads: any large one, else one in so many.
constexpr std::size_t octets_reveil = 64 * 1024;
constexpr std::uint64_t ordres_par_reveil = 64;
constexpr auto attente_max = std::chrono::milliseconds(2);
// Buffers kept for reuse.
constexpr std::size_t tampons_libres_max = 40;

void ajouter_une_fois(std::vector<std::string>& liste, const std::string& rel) {
  if (std::find(liste.begin(), liste.end(), rel) == liste.end()) liste.push_back(rel);
}

}  // namespace

struct EcritureRecue::EnCours {
  std::string rel;
  fs::path cible;
  double mtime = 0;
  bool hache_a_part = false;
  std::optional<HacheurBlake3> hacheur;  // a small file's, kept by the writing thread
  // Removed when dropped unfinished, unless left on purpose (a transfer cut or failed).
  std::optional<FichierPartiel> fichier;
};

EcritureRecue::EcritureRecue()
    : fil_([this] { executer_ordres(); }), fil_hachage_([this] { hacher_ordres(); }) {}

EcritureRecue::~EcritureRecue() {
  {
    std::lock_guard<std::mutex> g(verrou_);
    arret_ = true;
  }
  ecriture_.notify_all();
  hachage_.notify_all();
  fil_.join();
  fil_hachage_.join();
}

void EcritureRecue::deposer(Ordre ordre) {
  bool reveiller = false;
  {
    std::unique_lock<std::mutex> l(verrou_);
    if (octets_en_file_ >= octets_en_file_max && !echec_) {
      attente_depot_ = true;
      ecriture_.notify_one();
      hachage_.notify_one();
      depot_.wait(l, [&] { return octets_en_file_ < octets_en_file_max || echec_; });
      attente_depot_ = false;
    }
    // Small orders wake the threads a few at a time; they look for work on their own meanwhile.
    reveiller = ordre.taille >= octets_reveil || deposes_ % ordres_par_reveil == 0;
    octets_en_file_ += ordre.taille;
    ordres_.push_back(std::move(ordre));
    ++deposes_;
  }
  if (reveiller) {
    ecriture_.notify_one();
    hachage_.notify_one();
  }
}

void EcritureRecue::ouvrir(std::string rel, fs::path cible, double mtime, std::uint64_t taille) {
  Ordre o;
  o.genre = Ordre::Genre::Ouvrir;
  o.rel = std::move(rel);
  o.cible = std::move(cible);
  o.mtime = mtime;
  o.hache_a_part = taille > taille_hachage_ici;
  deposer(std::move(o));
}

void EcritureRecue::ecrire(std::vector<unsigned char> tampon, std::size_t debut, std::size_t taille) {
  Ordre o;
  o.genre = Ordre::Genre::Ecrire;
  o.tampon = std::move(tampon);
  o.debut = debut;
  o.taille = taille;
  deposer(std::move(o));
}

void EcritureRecue::fermer(bool complet, std::string empreinte) {
  Ordre o;
  o.genre = Ordre::Genre::Fermer;
  o.complet = complet;
  o.empreinte = std::move(empreinte);
  deposer(std::move(o));
}

void EcritureRecue::interrompre() {
  Ordre o;
  o.genre = Ordre::Genre::Interrompre;
  deposer(std::move(o));
}

std::vector<unsigned char> EcritureRecue::tampon_libre() {
  std::lock_guard<std::mutex> g(verrou_);
  if (libres_.empty()) return {};
  auto t = std::move(libres_.back());
  libres_.pop_back();
  return t;
}

Resultat<void> EcritureRecue::terminer() {
  std::unique_lock<std::mutex> l(verrou_);
  attente_depot_ = true;
  ecriture_.notify_one();
  hachage_.notify_one();
  depot_.wait(l, [&] { return faits_ == deposes_ && haches_ == deposes_; });
  attente_depot_ = false;
  if (echec_) return Erreur{*echec_};
  return succes();
}

Resultat<void> EcritureRecue::echec() {
  std::lock_guard<std::mutex> g(verrou_);
  if (echec_) return Erreur{*echec_};
  return succes();
}

std::vector<std::string> EcritureRecue::abimes() {
  std::lock_guard<std::mutex> g(verrou_);
  return abimes_;
}

void EcritureRecue::retirer_faits() {
  while (!ordres_.empty() && premier_ < faits_ && premier_ < haches_) {
    Ordre& ordre = ordres_.front();
    octets_en_file_ -= ordre.taille;
    if (ordre.genre == Ordre::Genre::Ecrire && libres_.size() < tampons_libres_max)
      libres_.push_back(std::move(ordre.tampon));
    ordres_.pop_front();
    ++premier_;
  }
  if (attente_depot_) depot_.notify_one();
}

EcritureRecue::Ordre* EcritureRecue::attendre_ordre(std::unique_lock<std::mutex>& l, std::condition_variable& signal,
                                                    const std::uint64_t& faits) {
  for (;;) {
    signal.wait_for(l, attente_max, [&] { return arret_ || faits < deposes_; });
    // References to the orders stay valid while others are added or dropped.
    if (faits < deposes_) return &ordres_[faits - premier_];
    if (arret_) return nullptr;
  }
}

void EcritureRecue::executer_ordres() {
  EnCours fichier;
  std::unique_lock<std::mutex> l(verrou_);
  while (Ordre* suivant = attendre_ordre(l, ecriture_, faits_)) {
    Ordre& ordre = *suivant;
    // A file hashed apart is closed once all its bytes are hashed.
    if (ordre.genre == Ordre::Genre::Fermer && fichier.hache_a_part && haches_ <= faits_) {
      attente_empreinte_ = true;
      hachage_.notify_one();
      ecriture_.wait(l, [&] { return haches_ > faits_; });
      attente_empreinte_ = false;
    }
    const bool en_echec = echec_.has_value();
    l.unlock();
    std::optional<std::string> erreur;
    if (!en_echec) erreur = executer(ordre, fichier);
    l.lock();
    if (erreur && !echec_) echec_ = std::move(erreur);
    ++faits_;
    retirer_faits();
  }
}

void EcritureRecue::hacher_ordres() {
  std::optional<HacheurBlake3> hacheur;
  bool a_part = false;
  std::unique_lock<std::mutex> l(verrou_);
  while (Ordre* suivant = attendre_ordre(l, hachage_, haches_)) {
    Ordre& ordre = *suivant;
    l.unlock();
    switch (ordre.genre) {
      case Ordre::Genre::Ouvrir:
        a_part = ordre.hache_a_part;
        if (a_part) hacheur.emplace();
        break;
      case Ordre::Genre::Ecrire:
        if (a_part && hacheur)
          hacheur->ajouter(std::span<const unsigned char>(ordre.tampon.data() + ordre.debut, ordre.taille));
        break;
      case Ordre::Genre::Fermer:
        if (a_part && hacheur) ordre.calculee = hacheur->empreinte_hex();
        break;
      case Ordre::Genre::Interrompre:
        break;
    }
    l.lock();
    ++haches_;
    if (attente_empreinte_ && haches_ > faits_) ecriture_.notify_one();
    retirer_faits();
  }
}

// Runs on the writing thread; the lists it changes are taken under the lock.
std::optional<std::string> EcritureRecue::executer(Ordre& ordre, EnCours& f) {
  auto abime = [&](const std::string& rel) {
    std::lock_guard<std::mutex> g(verrou_);
    ajouter_une_fois(abimes_, rel);
  };
  switch (ordre.genre) {
    case Ordre::Genre::Ouvrir: {
      f.fichier.reset();
      f.rel = std::move(ordre.rel);
      f.cible = std::move(ordre.cible);
      f.mtime = ordre.mtime;
      f.hache_a_part = ordre.hache_a_part;
      if (f.hache_a_part)
        f.hacheur.reset();
      else
        f.hacheur.emplace();
      // Files come folder by folder: the folder of the previous file, open, usually serves again.
      const fs::path parent = f.cible.parent_path();
      auto preparer_parent = [&]() -> std::optional<std::string> {
        dossier_parent_ = DossierOuvert();
        auto ouverture = preparer_dossier(parent);
        if (auto* e = std::get_if<ErreurSysteme>(&ouverture)) return e->texte;
        dossier_parent_ = std::move(std::get<DossierOuvert>(ouverture));
        dernier_parent_ = parent;
        return std::nullopt;
      };
      if (!dossier_parent_.valide() || parent.native() != dernier_parent_.native())
        if (auto e = preparer_parent()) return e;
      auto ouverture = FichierPartiel::creer_dans(dossier_parent_, f.cible.filename().native());
      if (std::holds_alternative<ErreurSysteme>(ouverture)) {
        // The folder may have gone since it was opened: once more after making it again.
        if (auto e = preparer_parent()) return e;
        ouverture = FichierPartiel::creer_dans(dossier_parent_, f.cible.filename().native());
      }
      if (auto* e = std::get_if<ErreurSysteme>(&ouverture)) return fmt::format("{} : {}", f.rel, e->texte);
      f.fichier.emplace(std::move(std::get<FichierPartiel>(ouverture)));
      return std::nullopt;
    }
    case Ordre::Genre::Ecrire: {
      if (!f.fichier) return std::nullopt;
      const std::span<const unsigned char> octets(ordre.tampon.data() + ordre.debut, ordre.taille);
      if (f.hacheur) f.hacheur->ajouter(octets);
      if (auto e = f.fichier->ecrire(octets)) {
        f.fichier->laisser();
        abime(f.rel);
        return fmt::format("Écriture impossible ({}) : {}", f.rel, e->texte);
      }
      return std::nullopt;
    }
    case Ordre::Genre::Interrompre:
      if (f.fichier) f.fichier->laisser();
      f.fichier.reset();
      abime(f.rel);
      return std::nullopt;
    case Ordre::Genre::Fermer:
      break;
  }
  if (!f.fichier) return std::nullopt;
  // Taken from the file in progress: removed on the way out unless left or renamed.
  FichierPartiel partiel = std::move(*f.fichier);
  f.fichier.reset();
  // Data that did not reach the disk must not be taken as intact.
  if (auto fermeture = partiel.fermer()) {
    partiel.laisser();
    abime(f.rel);
    return fmt::format("Écriture impossible ({}) : {}", f.rel, fermeture->texte);
  }
  const std::string calculee = f.hacheur ? f.hacheur->empreinte_hex() : ordre.calculee;
  if (!ordre.complet || ordre.empreinte != calculee) {
    abime(f.rel);
    return std::nullopt;
  }
  if (auto erreur = partiel.renommer(f.mtime)) {
    partiel.laisser();
    return fmt::format("{} : {}", f.rel, erreur->texte);
  }
  // Sent again intact (a retry through a shadow copy): no longer damaged.
  std::lock_guard<std::mutex> g(verrou_);
  std::erase(abimes_, f.rel);
  return std::nullopt;
}
