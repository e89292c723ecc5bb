/*
 * Runs a copy chain with two threads that share counters under one mutex. The caller deposits
 * blocks into a two-slot ring, and the hashing thread takes them in deposit order. The read-back
 * thread rereads the blocks copied by the system into a four-piece ring, which the hashing thread
 * empties in order. The counters only grow, and a ring position is a counter modulo the ring size.
 * Call commencer before a file's first deposit and terminer after its last.
 */
#include "commun/chaine_copie.h"

#include <algorithm>

ChaineCopie::ChaineCopie()
    : tampons_(std::make_unique<unsigned char[]>(nb_tampons * taille_tampon)),
      morceaux_(std::make_unique<unsigned char[]>(nb_morceaux * taille_tampon)),
      fil_([this] { hacher_blocs(); }),
      fil_relecture_([this] { relire_blocs(); }) {}

ChaineCopie::~ChaineCopie() {
  {
    std::lock_guard<std::mutex> g(verrou_);
    // arret_ is set under the lock, so neither thread can miss it between its check and its wait.
    arret_ = true;
  }
  signal_.notify_all();
  fil_.join();
  fil_relecture_.join();
}

void ChaineCopie::commencer(HacheurBlake3& hacheur) {
  std::lock_guard<std::mutex> g(verrou_);
  hacheur_ = &hacheur;
  erreur_.reset();
}

unsigned char* ChaineCopie::tampon_libre() {
  std::unique_lock<std::mutex> l(verrou_);
  // A slot is given again once both threads have gone past its block: the reading thread looks at a
  // block from a buffer only to pass it, maybe after the hashing thread is done with it.
  signal_.wait(l, [&] { return deposes_ - std::min(haches_, blocs_vus_) < nb_tampons; });
  // Example: with 2 slots, deposit 5 goes to slot 1, which deposit 3 used before, so it waits
  // until min(haches_, blocs_vus_) reaches 4.
  return tampons_.get() + (deposes_ % nb_tampons) * taille_tampon;
}

void ChaineCopie::deposer(std::size_t n) {
  {
    std::lock_guard<std::mutex> g(verrou_);
    tailles_[deposes_ % nb_tampons] = n;
    // A null file marks the slot as bytes to hash straight from the buffer, because the slot may
    // have held a system-copied block before.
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

CopieNoyau ChaineCopie::copier_par_le_systeme(FichierEcriture& fichier, SourceOctets& source, std::uint64_t position) {
  (void)tampon_libre();  // at most as many pieces ahead of the hashing as buffers
  CopieNoyau copie = fichier.copier_depuis(source, taille_bloc_noyau);
  // A first piece that copied nothing is reported as indisponible so that the caller reads
  // plainly; at a later position it stays faite.
  if (copie.etat == CopieNoyau::Etat::faite && copie.copies == 0 && position == 0)
    copie.etat = CopieNoyau::Etat::indisponible;
  // A piece that copied nothing takes no slot; the next tampon_libre call returns the same slot
  // again.
  if (copie.etat == CopieNoyau::Etat::faite && copie.copies > 0) deposer_ecrits(fichier, position, copie.copies);
  return copie;
}

void ChaineCopie::terminer() {
  std::unique_lock<std::mutex> l(verrou_);
  // Waiting on haches_ also covers the read-back, because a system-copied block is counted only
  // after all of its pieces are taken.
  signal_.wait(l, [&] { return haches_ == deposes_; });
  hacheur_ = nullptr;
}

void ChaineCopie::hacher_blocs() {
  std::unique_lock<std::mutex> l(verrou_);
  for (;;) {
    signal_.wait(l, [&] { return arret_ || haches_ < deposes_; });
    // This line is reached only once arret_ is set; blocks already deposited keep being hashed
    // until none is left.
    if (haches_ == deposes_) return;
    const std::size_t taille = tailles_[haches_ % nb_tampons];
    unsigned char* octets = tampons_.get() + (haches_ % nb_tampons) * taille_tampon;
    const bool relu = fichiers_[haches_ % nb_tampons] != nullptr;
    // Nothing more is hashed after a failed read back.
    const bool en_echec = erreur_.has_value();
    HacheurBlake3* hacheur = hacheur_;
    std::optional<ErreurSysteme> erreur;
    if (relu) {
      hacher_relus(l, *hacheur, taille, en_echec, erreur);
    } else if (!en_echec) {
      l.unlock();
      hacheur->ajouter(std::span<const unsigned char>(octets, taille));
      l.lock();
    }
    if (erreur && !erreur_) erreur_ = std::move(erreur);
    // haches_ advances for skipped blocks too, so terminer and tampon_libre still make progress
    // after a failure.
    ++haches_;
    signal_.notify_all();
  }
}

void ChaineCopie::hacher_relus(std::unique_lock<std::mutex>& l, HacheurBlake3& hacheur, std::size_t taille,
                               bool en_echec, std::optional<ErreurSysteme>& erreur) {
  // Takes pieces until their sizes add up to the block's size: an 8 MiB block from the system
  // comes as eight pieces of 1 MiB.
  for (std::size_t fait = 0; fait < taille;) {
    signal_.wait(l, [&] { return arret_ || relus_ > morceaux_pris_; });
    if (relus_ == morceaux_pris_) return;  // stopped
    const std::size_t rang = morceaux_pris_ % nb_morceaux;
    const std::size_t morceau = tailles_morceaux_[rang];
    // After a failure, pieces are still taken and their slots freed, so the read-back thread keeps
    // moving, but nothing more is hashed.
    if (!en_echec && !erreur) {
      if (erreurs_morceaux_[rang]) {
        erreur = std::move(erreurs_morceaux_[rang]);
      } else {
        l.unlock();
        hacheur.ajouter(std::span<const unsigned char>(morceaux_.get() + rang * taille_tampon, morceau));
        l.lock();
      }
    }
    erreurs_morceaux_[rang].reset();
    ++morceaux_pris_;
    signal_.notify_all();
    fait += morceau;
  }
}

void ChaineCopie::relire_blocs() {
  std::unique_lock<std::mutex> l(verrou_);
  for (;;) {
    signal_.wait(l, [&] { return arret_ || blocs_vus_ < deposes_; });
    if (blocs_vus_ == deposes_) return;
    // The block's slot is not given again before this thread has gone past it (tampon_libre).
    const std::size_t place = blocs_vus_ % nb_tampons;
    const FichierEcriture* fichier = fichiers_[place];
    const std::uint64_t position = positions_[place];
    const std::size_t taille = tailles_[place];
    // A block without a file is passed at once; this only advances blocs_vus_.
    for (std::size_t fait = 0; fichier && fait < taille;) {
      // Reading stops when all four piece slots hold pieces that are not yet hashed.
      signal_.wait(l, [&] { return arret_ || relus_ - morceaux_pris_ < nb_morceaux; });
      if (arret_) return;
      const std::size_t rang = relus_ % nb_morceaux;
      const std::size_t morceau = std::min(taille - fait, taille_tampon);
      l.unlock();
      unsigned char* tampon = morceaux_.get() + rang * taille_tampon;
      auto erreur = fichier->relire(position + fait, std::span<unsigned char>(tampon, morceau));
      l.lock();
      tailles_morceaux_[rang] = morceau;
      // A failed read is stored with its piece instead of being thrown, so the hashing thread
      // reports it in piece order.
      erreurs_morceaux_[rang] = std::move(erreur);
      ++relus_;
      signal_.notify_all();
      fait += morceau;
    }
    ++blocs_vus_;
    signal_.notify_all();
  }
}
