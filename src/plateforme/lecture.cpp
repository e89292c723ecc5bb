/*
 * Reads a whole file in 64 KiB blocks; a folder or a stream error gives nothing.
 */
#include "plateforme/lecture.h"

#include <fstream>
#include <iterator>

std::optional<std::string> lire_fichier_entier(const std::filesystem::path& chemin) {
  std::ifstream fichier(chemin, std::ios::binary);
  if (!fichier) return std::nullopt;
  // A folder opens on some systems and then reads as empty.
  std::error_code e;
  if (std::filesystem::is_directory(chemin, e)) return std::nullopt;
  std::string texte;
  char tampon[65536];
  // The last, partial block fails the read, but its gcount bytes are still appended.
  while (fichier.read(tampon, sizeof tampon) || fichier.gcount() > 0)
    texte.append(tampon, static_cast<std::size_t>(fichier.gcount()));
  if (fichier.bad()) return std::nullopt;
  return texte;
}
