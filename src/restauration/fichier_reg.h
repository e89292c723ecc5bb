// Registry files (.reg) exported by the capture: decoding, the keys they name, moving the old profile's
// path to the new one, and the UTF-16 form written for "reg import".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of a .reg file: UTF-16 little-endian after the bytes FF FE (an odd last byte dropped, invalid
// code units as U+FFFD), else UTF-8 with invalid sequences as U+FFFD; leading byte-order marks removed.
std::string decoder_fichier_reg(std::string_view octets);
// The bytes FF FE, then the text in UTF-16 little-endian.
std::string encoder_fichier_reg(std::string_view texte);

// The key of every header line ("[key]" or "[-key]"; Unicode white space, byte-order marks and U+FFFD
// before '[' allowed), in order. Lines end at CR, LF or NUL.
std::vector<std::string> cles_fichier_reg(std::string_view texte);
// True when the key is HKEY_CURRENT_USER or lies under it (letter case ignored).
bool cle_utilisateur_courant(std::string_view cle);
// The first key of the text that does not lie under HKEY_CURRENT_USER; none when all do.
std::optional<std::string> cle_hors_utilisateur(std::string_view texte);

// What a registry file of the application folder `nom` may not write: the pair's key `cle` itself when it
// is not the one the capture exports for that folder ("HKCU\Software\" and the name, a folder the capture
// never gives a key excluded), else the first header that does not lie under it; nothing when all do.
std::optional<std::string> cle_hors_application(std::string_view texte, std::string_view cle, std::string_view nom);

// Every occurrence of the old profile path with each '\' doubled becomes the new one written the same
// way, then every occurrence as written; letter case ignored. An empty old path changes nothing.
std::string deplacer_profil_reg(std::string_view texte, std::string_view ancien, std::string_view nouveau);
