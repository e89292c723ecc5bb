/*
 * Converts bytes to and from standard padded Base64 through libsodium. Decoding fails when the
 * library stops before the end of the text.
 */
#include "commun/base64.h"

#include <sodium.h>

std::string en_base64(std::span<const unsigned char> octets) {
  const std::size_t taille = sodium_base64_encoded_len(octets.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string texte(taille, '\0');  // the length counts the final zero
  sodium_bin2base64(texte.data(), taille, octets.data(), octets.size(), sodium_base64_VARIANT_ORIGINAL);
  texte.pop_back();
  return texte;
}

std::optional<std::vector<unsigned char>> depuis_base64(std::string_view texte) {
  // Four characters give at most three bytes, so 8 characters need 6; the 3 extra bytes cover a
  // last group that is cut short.
  std::vector<unsigned char> octets(texte.size() / 4 * 3 + 3);
  std::size_t taille = 0;
  const char* fin = nullptr;
  if (sodium_base642bin(octets.data(), octets.size(), texte.data(), texte.size(), nullptr, &taille, &fin,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      fin != texte.data() + texte.size())
    return std::nullopt;
  octets.resize(taille);
  return octets;
}
