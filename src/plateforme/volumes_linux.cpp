/*
 * Answers the free-space query with statvfs and lists no drives.
 */
#include "plateforme/volumes.h"

#include <sys/statvfs.h>

#include <fmt/format.h>

#include "plateforme/interne.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

Resultat<std::uint64_t> espace_libre_systeme(const std::filesystem::path& chemin) {
  struct statvfs s {};
  if (::statvfs(chemin.c_str(), &s) != 0)
    return Erreur{fmt::format("Espace libre illisible ({}) : {}", texte_chemin(chemin), texte_derniere_erreur())};
  // Blocks free to unprivileged users times the fragment size; for example, 1000 blocks of 4096
  // bytes give 4096000 bytes.
  return static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize);
}

// No drive letters on this system.
std::vector<Lecteur> lecteurs_systeme() { return {}; }
