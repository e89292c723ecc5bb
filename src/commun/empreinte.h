// BLAKE3 digests (official C implementation, SIMD chosen at run time): incremental hashing, lower-case
// hexadecimal digests of bytes and of files, and key derivation.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <blake3.h>

#include "commun/cle_secrete.h"
#include "socle/resultat.h"

inline constexpr std::size_t taille_empreinte = BLAKE3_OUT_LEN;
using Empreinte = std::array<unsigned char, taille_empreinte>;

// Incremental hasher; its state is zeroed on destruction (in derivation mode it holds key material).
class HacheurBlake3 {
 public:
  HacheurBlake3();
  // Key-derivation mode: the context is a fixed, program-wide text naming the key's use.
  static HacheurBlake3 pour_derivation(std::string_view contexte);
  HacheurBlake3(const HacheurBlake3&) = delete;
  HacheurBlake3& operator=(const HacheurBlake3&) = delete;
  HacheurBlake3(HacheurBlake3&& autre) noexcept;
  ~HacheurBlake3();

  void ajouter(std::span<const unsigned char> octets);
  void ajouter(std::string_view octets);
  // The digest of everything added so far; the hasher may go on.
  Empreinte empreinte() const;
  std::string empreinte_hex() const;
  // Writes the first bytes of the output into `sortie` (any length; BLAKE3 is extendable).
  void empreinte_dans(std::span<unsigned char> sortie) const;

 private:
  blake3_hasher etat_;
};

std::string en_hex(std::span<const unsigned char> octets);
std::string empreinte_hex(std::span<const unsigned char> octets);
std::string empreinte_hex(std::string_view octets);
// Digest of a file read in 1 MiB blocks; "Lecture impossible ({}) : {}" when it cannot be read.
Resultat<std::string> empreinte_fichier(const std::filesystem::path& chemin);
// BLAKE3 derive_key: a 32-byte key for the given context from the key material.
CleSecrete deriver_cle_blake3(std::string_view contexte, std::span<const unsigned char> matiere);
