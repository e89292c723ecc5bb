// Hashing of a large file's blocks beside its copy: the caller reads each block into a ring of
// buffers and writes it, or has the system copy it, while a hashing thread hashes the same buffers
// in order. The blocks copied by the system are read back from the written file, a piece at a time,
// by a thread of their own, into a second ring that the hashing thread takes from in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "commun/empreinte.h"
#include "plateforme/flux_fichier.h"

// From the first block this large on, a file's blocks are hashed by the chain's thread while they
// are written (smaller files, one block each, are hashed by the caller's thread).
inline constexpr std::size_t seuil_copie_en_chaine = 256 * 1024;
// The system copies a large regular file this much at a time; each piece is read back from the partial
// file to be hashed on the chain's thread.
inline constexpr std::size_t taille_bloc_noyau = 8 * 1024 * 1024;

class ChaineCopie {
 public:
  // Two buffers: one hashed while the next is read and written, both warm in the cache.
  static constexpr std::size_t nb_tampons = 2;
  static constexpr std::size_t taille_tampon = 1024 * 1024;

  ChaineCopie();
  ~ChaineCopie();  // the chain is idle then (every file ends with terminer)
  ChaineCopie(const ChaineCopie&) = delete;
  ChaineCopie& operator=(const ChaineCopie&) = delete;

  // Start of a file: the hasher stays the caller's; the thread touches it only between deposer and
  // the end of terminer.
  void commencer(HacheurBlake3& hacheur);
  // The buffer for the next block, once the chain's threads are done with it. With nothing handed
  // over, the caller may also hash a block of it itself.
  unsigned char* tampon_libre();
  // Hands over the buffer last given by tampon_libre, holding n bytes, to be hashed. The caller may
  // still read it (to write it), never change it.
  void deposer(std::size_t n);
  // Hands over n bytes already written to `fichier` at `position` (copied there by the system), in the
  // place of the buffer given by tampon_libre: they are read back from the file and hashed. The file
  // stays open until terminer.
  void deposer_ecrits(const FichierEcriture& fichier, std::uint64_t position, std::size_t n);
  // The system copies the next piece of `source` (taille_bloc_noyau at most) to `fichier`, which holds
  // `position` bytes already, once a buffer's place is free; the piece is handed over as deposer_ecrits
  // does. Nothing copied at the start of a file (a file said to hold data that the system sees empty) is
  // `indisponible`, as a file system that cannot copy: the plain reads are to tell the truth.
  CopieNoyau copier_par_le_systeme(FichierEcriture& fichier, SourceOctets& source, std::uint64_t position);
  // Waits until every block handed over is hashed.
  void terminer();
  // After terminer: the failure of a read back, if any (the digest is then not to be used).
  std::optional<ErreurSysteme> erreur_relecture() const { return erreur_; }

 private:
  void hacher_blocs();
  void relire_blocs();
  // Hashes the pieces of a block copied by the system as they are read back (lock held, let go
  // while hashing).
  void hacher_relus(std::unique_lock<std::mutex>& l, HacheurBlake3& hacheur, std::size_t taille, bool en_echec,
                    std::optional<ErreurSysteme>& erreur);

  std::unique_ptr<unsigned char[]> tampons_;
  std::size_t tailles_[nb_tampons] = {};
  // For a block copied by the system: the file to read it back from and its position there.
  const FichierEcriture* fichiers_[nb_tampons] = {};
  std::uint64_t positions_[nb_tampons] = {};
  std::optional<ErreurSysteme> erreur_;
  // The pieces read back: the reading thread keeps ahead of the hashing by at most nb_morceaux.
  static constexpr std::size_t nb_morceaux = 4;
  std::unique_ptr<unsigned char[]> morceaux_;
  std::size_t tailles_morceaux_[nb_morceaux] = {};
  std::optional<ErreurSysteme> erreurs_morceaux_[nb_morceaux];
  std::uint64_t relus_ = 0;        // pieces read back
  std::uint64_t morceaux_pris_ = 0;  // pieces hashed (or passed over after a failure)
  std::uint64_t blocs_vus_ = 0;    // blocks handed over that the reading thread has gone through
  std::mutex verrou_;
  std::condition_variable signal_;
  std::uint64_t deposes_ = 0;
  std::uint64_t haches_ = 0;
  HacheurBlake3* hacheur_ = nullptr;
  bool arret_ = false;
  // Last: started once the fields above exist.
  std::thread fil_;
  std::thread fil_relecture_;
};

// A file going through a chain (none for a file that does not): every way out waits until the chain is
// done with its hasher and buffers. Declared after them, so destroyed first.
struct FichierEnChaine {
  ChaineCopie* chaine = nullptr;
  explicit FichierEnChaine(ChaineCopie* c) : chaine(c) {}
  FichierEnChaine(const FichierEnChaine&) = delete;
  FichierEnChaine& operator=(const FichierEnChaine&) = delete;
  ~FichierEnChaine() {
    if (chaine) chaine->terminer();
  }
};
