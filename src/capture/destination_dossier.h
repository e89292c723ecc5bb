// The folder destination: writes a migration folder on a disk through partial files ".kvtpart" hashed
// as they are written; files already there (same size, time less than 2 s away) are not written again.
#pragma once

#include <blake3.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "capture/destination.h"

inline constexpr std::string_view extension_partielle = ".kvtpart";
inline constexpr std::size_t taille_bloc_copie = 1024 * 1024;
// Blocks this large are hashed on a second thread while they are written.
inline constexpr std::size_t seuil_hachage_parallele = 256 * 1024;

// A thread that hashes one block at a time for its caller; the caller waits for it before it touches
// the hasher or the block again.
class HacheurParallele {
 public:
  HacheurParallele();
  ~HacheurParallele();
  HacheurParallele(const HacheurParallele&) = delete;
  HacheurParallele& operator=(const HacheurParallele&) = delete;
  void commencer(blake3_hasher& hacheur, std::span<const unsigned char> bloc);
  void attendre();

 private:
  void boucle();
  std::mutex verrou_;
  std::condition_variable signal_;
  blake3_hasher* hacheur_ = nullptr;
  std::span<const unsigned char> bloc_;
  bool en_cours_ = false;
  bool arret_ = false;
  std::thread fil_;  // last: started once the fields above exist
};

class DestinationDossier final : public DestinationCapture {
 public:
  // The folder exists already (its creator made it).
  explicit DestinationDossier(std::filesystem::path dossier_) : dossier(std::move(dossier_)) {}

  ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille, double mtime,
                                Progression& progression) override;
  Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) override;
  Resultat<std::vector<std::string>> terminer_envoi() override;
  std::optional<std::string> empreinte_existante(std::string_view rel, std::uint64_t taille, double mtime) override;

  std::filesystem::path dossier;

 private:
  // One block buffer for every file of the job (taken at the first file).
  std::unique_ptr<unsigned char[]> tampon_;
  unsigned char* tampon();
  std::filesystem::path dernier_parent_;  // the folder made for the previous file
  std::unique_ptr<HacheurParallele> parallele_;
  HacheurParallele& hacheur_parallele();
};
