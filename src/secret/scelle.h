// Sealed files: a secret encrypted with ChaCha20-Poly1305 (IETF) under a key derived by Argon2id from
// the protection code. Layout: "KVTSEC1", 16-byte salt, 12-byte nonce, ciphertext and its 16-byte tag.
// The witness is a fixed text sealed with the code; it lets a typed code be checked before a restore.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/cle_secrete.h"
#include "socle/resultat.h"

using Octets = std::vector<unsigned char>;

inline constexpr std::string_view magie_scelle = "KVTSEC1";
inline constexpr std::size_t taille_sel = 16;
inline constexpr std::size_t taille_nonce = 12;
inline constexpr std::size_t taille_entete_scelle = 35;  // magic, salt, nonce
inline constexpr std::size_t taille_tag_scelle = 16;
// The largest sealed file a restore reads (site passwords, Wi-Fi profiles: far smaller in practice).
inline constexpr std::size_t taille_max_scelle = 128 * 1024 * 1024;
// Argon2id (version 0x13) with 1 lane: 19456 KiB of memory, 2 passes.
inline constexpr std::size_t memoire_argon2 = 19456 * 1024;
inline constexpr unsigned long long passes_argon2 = 2;

// The key of the normalised code and the salt.
Resultat<CleSecrete> deriver_cle(std::string_view code, std::span<const unsigned char, taille_sel> sel);
// Fresh salt and nonce each call. Errors: the random generator's text, the derivation's text,
// "chiffrement impossible".
Resultat<Octets> sceller(std::string_view code, std::span<const unsigned char> clair);
// Errors: "fichier chiffré invalide" (too short or not the magic), "code de protection incorrect" (kind
// CodeIncorrect: wrong code or altered file), or the derivation's text.
Resultat<Octets> ouvrir_scelle(std::string_view code, std::span<const unsigned char> scelle);

// The fixed 13-byte witness text.
inline constexpr std::string_view texte_temoin = "KVT-TEMOIN-V1";
// The witness of a code, as the Base64 text that manifest.json stores.
Resultat<std::string> sceller_temoin(std::string_view code);
// True exactly when the witness decodes, opens with the code and holds the witness text.
bool verifier_code(std::string_view code, std::string_view temoin);
