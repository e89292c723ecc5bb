// The copy of a large file as a chain: the caller reads each block into a ring of buffers, a writer
// thread writes the blocks in order and a hashing thread hashes the same buffers in order.
#pragma once

#include <blake3.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "commun/progression.h"
#include "plateforme/flux_fichier.h"

class ChaineCopie {
 public:
  static constexpr std::size_t nb_tampons = 8;
  static constexpr std::size_t taille_tampon = 1024 * 1024;

  ChaineCopie();
  ~ChaineCopie();  // the chain is idle then (every file ends with terminer)
  ChaineCopie(const ChaineCopie&) = delete;
  ChaineCopie& operator=(const ChaineCopie&) = delete;

  // Start of a file: where the blocks go. Both stay the caller's; they are touched by the threads
  // only between deposer and the end of terminer.
  void commencer(FichierEcriture& fichier, blake3_hasher& hacheur, Progression& progression);
  // The buffer for the next block, once the writer and the hasher are done with it; null when a
  // write failed (the caller stops reading). With nothing handed over, the caller may also use it
  // for a block that it handles itself.
  unsigned char* tampon_libre();
  // Hands over the buffer last given by tampon_libre, holding n bytes; once written, n is added to
  // `fait` when `compter` says so.
  void deposer(std::size_t n, bool compter);
  // Waits until every block handed over is written and hashed; the first write failure, if any.
  std::optional<ErreurSysteme> terminer();

 private:
  struct Bloc {
    std::size_t taille = 0;
    bool compter = false;
  };
  void ecrire_blocs();
  void hacher_blocs();
  bool libre() const { return deposes_ - std::min(ecrits_, haches_) < nb_tampons; }

  std::unique_ptr<unsigned char[]> tampons_;
  Bloc blocs_[nb_tampons];
  std::mutex verrou_;
  std::condition_variable signal_;
  std::uint64_t deposes_ = 0;
  std::uint64_t ecrits_ = 0;
  std::uint64_t haches_ = 0;
  FichierEcriture* fichier_ = nullptr;
  blake3_hasher* hacheur_ = nullptr;
  Progression* progression_ = nullptr;
  std::optional<ErreurSysteme> erreur_;
  bool arret_ = false;
  std::thread ecrivain_;  // last: started once the fields above exist
  std::thread hacheur_fil_;
};
