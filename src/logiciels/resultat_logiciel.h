// The outcome of one software install, filled by the Windows and the Linux restore jobs and shown by the
// restore result screen and the migration report.
#pragma once

#include <cstdint>
#include <string>

struct ResultatLogiciel {
  std::string nom;
  std::string id;
  std::string version;
  std::string source;  // "winget", "msstore", empty; "apt", "dnf", "pacman", "zypper", "?" or "flatpak" on Linux
  std::uint8_t statut = 0;  // 0 installed, 1 already installed, 2 failure
  std::string detail;
  friend bool operator==(const ResultatLogiciel&, const ResultatLogiciel&) = default;
};
