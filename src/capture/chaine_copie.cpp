#include "capture/chaine_copie.h"

#include <algorithm>

ChaineCopie::ChaineCopie()
    : tampons_(std::make_unique<unsigned char[]>(nb_tampons * taille_tampon)), fil_([this] { hacher_blocs(); }) {}

ChaineCopie::~ChaineCopie() {
  {
    std::lock_guard<std::mutex> g(verrou_);
    arret_ = true;
  }
  signal_.notify_all();
  fil_.join();
}

void ChaineCopie::commencer(HacheurBlake3& hacheur) {
  std::lock_guard<std::mutex> g(verrou_);
  hacheur_ = &hacheur;
  erreur_.reset();
}

unsigned char* ChaineCopie::tampon_libre() {
  std::unique_lock<std::mutex> l(verrou_);
  signal_.wait(l, [&] { return deposes_ - haches_ < nb_tampons; });
  return tampons_.get() + (deposes_ % nb_tampons) * taille_tampon;
}

void ChaineCopie::deposer(std::size_t n) {
  {
    std::lock_guard<std::mutex> g(verrou_);
    tailles_[deposes_ % nb_tampons] = n;
    fichiers_[deposes_ % nb_tampons] = nullptr;
    ++deposes_;
  }
  signal_.notify_all();
}

void ChaineCopie::deposer_ecrits(const FichierEcriture& fichier, std::uint64_t position, std::size_t n) {
  {
    std::lock_guard<std::mutex> g(verrou_);
    tailles_[deposes_ % nb_tampons] = n;
    fichiers_[deposes_ % nb_tampons] = &fichier;
    positions_[deposes_ % nb_tampons] = position;
    ++deposes_;
  }
  signal_.notify_all();
}

void ChaineCopie::terminer() {
  std::unique_lock<std::mutex> l(verrou_);
  signal_.wait(l, [&] { return haches_ == deposes_; });
  hacheur_ = nullptr;
}

void ChaineCopie::hacher_blocs() {
  std::unique_lock<std::mutex> l(verrou_);
  for (;;) {
    signal_.wait(l, [&] { return arret_ || haches_ < deposes_; });
    if (haches_ == deposes_) return;
    const std::size_t taille = tailles_[haches_ % nb_tampons];
    unsigned char* octets = tampons_.get() + (haches_ % nb_tampons) * taille_tampon;
    const FichierEcriture* fichier = fichiers_[haches_ % nb_tampons];
    const std::uint64_t position = positions_[haches_ % nb_tampons];
    const bool en_echec = erreur_.has_value();
    HacheurBlake3* hacheur = hacheur_;
    l.unlock();
    std::optional<ErreurSysteme> erreur;
    if (en_echec) {
      // Nothing more is hashed after a failed read back.
    } else if (!fichier) {
      hacheur->ajouter(std::span<const unsigned char>(octets, taille));
    } else {
      // Read back through the buffer, a piece at a time.
      for (std::size_t fait = 0; fait < taille && !erreur;) {
        const std::size_t morceau = std::min(taille - fait, taille_tampon);
        erreur = fichier->relire(position + fait, std::span<unsigned char>(octets, morceau));
        if (!erreur) hacheur->ajouter(std::span<const unsigned char>(octets, morceau));
        fait += morceau;
      }
    }
    l.lock();
    if (erreur && !erreur_) erreur_ = std::move(erreur);
    ++haches_;
    signal_.notify_all();
  }
}
