#include "capture/chaine_copie.h"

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
    const unsigned char* octets = tampons_.get() + (haches_ % nb_tampons) * taille_tampon;
    HacheurBlake3* hacheur = hacheur_;
    l.unlock();
    hacheur->ajouter(std::span<const unsigned char>(octets, taille));
    l.lock();
    ++haches_;
    signal_.notify_all();
  }
}
