#include "capture/chaine_copie.h"

#include <algorithm>
#include <span>
#include <utility>

ChaineCopie::ChaineCopie()
    : tampons_(std::make_unique<unsigned char[]>(nb_tampons * taille_tampon)),
      ecrivain_([this] { ecrire_blocs(); }),
      hacheur_fil_([this] { hacher_blocs(); }) {}

ChaineCopie::~ChaineCopie() {
  {
    std::lock_guard<std::mutex> g(verrou_);
    arret_ = true;
  }
  signal_.notify_all();
  ecrivain_.join();
  hacheur_fil_.join();
}

void ChaineCopie::commencer(FichierEcriture& fichier, blake3_hasher& hacheur, Progression& progression) {
  std::lock_guard<std::mutex> g(verrou_);
  fichier_ = &fichier;
  hacheur_ = &hacheur;
  progression_ = &progression;
  erreur_.reset();
}

unsigned char* ChaineCopie::tampon_libre() {
  std::unique_lock<std::mutex> l(verrou_);
  signal_.wait(l, [&] { return erreur_ || libre(); });
  if (erreur_) return nullptr;
  return tampons_.get() + (deposes_ % nb_tampons) * taille_tampon;
}

void ChaineCopie::deposer(std::size_t n, bool compter) {
  {
    std::lock_guard<std::mutex> g(verrou_);
    blocs_[deposes_ % nb_tampons] = Bloc{n, compter};
    ++deposes_;
  }
  signal_.notify_all();
}

std::optional<ErreurSysteme> ChaineCopie::terminer() {
  std::unique_lock<std::mutex> l(verrou_);
  signal_.wait(l, [&] { return ecrits_ == deposes_ && haches_ == deposes_; });
  fichier_ = nullptr;
  hacheur_ = nullptr;
  progression_ = nullptr;
  return std::exchange(erreur_, std::nullopt);
}

void ChaineCopie::ecrire_blocs() {
  std::unique_lock<std::mutex> l(verrou_);
  for (;;) {
    signal_.wait(l, [&] { return arret_ || ecrits_ < deposes_; });
    if (ecrits_ == deposes_) return;
    const Bloc bloc = blocs_[ecrits_ % nb_tampons];
    const unsigned char* octets = tampons_.get() + (ecrits_ % nb_tampons) * taille_tampon;
    FichierEcriture* fichier = fichier_;
    Progression* progression = progression_;
    // After a failure the remaining blocks are only passed over.
    const bool ecrire = !erreur_;
    l.unlock();
    std::optional<ErreurSysteme> erreur;
    if (ecrire) {
      erreur = fichier->ecrire(std::span<const unsigned char>(octets, bloc.taille));
      if (!erreur && bloc.compter) progression->fait.fetch_add(bloc.taille);
    }
    l.lock();
    if (erreur) erreur_ = std::move(erreur);
    ++ecrits_;
    signal_.notify_all();
  }
}

void ChaineCopie::hacher_blocs() {
  std::unique_lock<std::mutex> l(verrou_);
  for (;;) {
    signal_.wait(l, [&] { return arret_ || haches_ < deposes_; });
    if (haches_ == deposes_) return;
    const Bloc bloc = blocs_[haches_ % nb_tampons];
    const unsigned char* octets = tampons_.get() + (haches_ % nb_tampons) * taille_tampon;
    blake3_hasher* hacheur = hacheur_;
    l.unlock();
    blake3_hasher_update(hacheur, octets, bloc.taille);
    l.lock();
    ++haches_;
    signal_.notify_all();
  }
}
