/*
 * Linux environment queries: getenv for variables, TMPDIR or /tmp for the temporary folder, getpid
 * for the process id.
 */
#include "plateforme/environnement.h"

#include <unistd.h>

#include <cstdlib>

std::optional<std::string> variable_environnement(std::string_view nom) {
  const char* v = std::getenv(std::string(nom).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::filesystem::path dossier_temporaire() {
  auto tmp = variable_environnement("TMPDIR");
  // An empty TMPDIR falls back to /tmp, just like an unset one.
  if (tmp && !tmp->empty()) return std::filesystem::path(*tmp);  // the bytes as they are
  return std::filesystem::path("/tmp");
}

unsigned long identifiant_processus() { return static_cast<unsigned long>(::getpid()); }
