#include "plateforme/dossier_configuration.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "plateforme/environnement.h"
#include "plateforme/plateforme.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> maison_base_utilisateurs() {
  long taille = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> tampon(taille > 0 ? static_cast<std::size_t>(taille) : 16384);
  passwd entree{};
  passwd* trouve = nullptr;
  if (::getpwuid_r(::geteuid(), &entree, tampon.data(), tampon.size(), &trouve) != 0 || !trouve ||
      !trouve->pw_dir || !*trouve->pw_dir)
    return std::nullopt;
  return fs::path(trouve->pw_dir);
}

}  // namespace

std::optional<fs::path> dossier_configuration_utilisateur() {
  return choisir_dossier_configuration(sous_linux, variable_environnement,
                                       sous_linux ? maison_base_utilisateurs() : std::nullopt);
}
