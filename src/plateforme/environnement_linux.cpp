#include "plateforme/environnement.h"

#include "plateforme/lecture.h"

#include <unistd.h>

#include <cstdlib>

std::optional<std::string> variable_environnement(std::string_view nom) {
  const char* v = std::getenv(std::string(nom).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::filesystem::path dossier_temporaire() {
  auto tmp = variable_environnement("TMPDIR");
  if (tmp && !tmp->empty()) return std::filesystem::path(*tmp);
  return std::filesystem::path("/tmp");
}

unsigned long identifiant_processus() { return static_cast<unsigned long>(::getpid()); }

std::optional<std::string> lire_fichier_systeme(const std::filesystem::path& chemin) {
  return lire_fichier_entier(chemin);
}
