#include "socle/utf8.h"

#include <string>

std::filesystem::path chemin_utf8(std::string_view texte) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(texte.data()), texte.size()));
}
