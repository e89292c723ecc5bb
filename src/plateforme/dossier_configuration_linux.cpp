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

std::optional<fs::path> choisir_dossier_configuration(
    bool linux, const std::function<std::optional<std::string>(std::string_view)>& variable,
    const std::optional<fs::path>& maison_utilisateur) {
  auto non_vide = [&](std::string_view nom) -> std::optional<std::string> {
    auto v = variable(nom);
    if (v && !v->empty()) return v;
    return std::nullopt;
  };
  if (!linux) {
    if (auto v = non_vide("APPDATA")) return fs::path(*v);
    if (auto v = non_vide("USERPROFILE")) return fs::path(*v);
    return fs::path(".");
  }
  // A relative value is not a configuration folder: it would depend on the current folder.
  if (auto v = non_vide("XDG_CONFIG_HOME"); v && fs::path(*v).is_absolute()) return fs::path(*v);
  if (auto v = non_vide("HOME"); v && fs::path(*v).is_absolute()) return fs::path(*v) / ".config";
  if (maison_utilisateur && maison_utilisateur->is_absolute()) return *maison_utilisateur / ".config";
  return std::nullopt;
}

std::optional<fs::path> dossier_configuration_utilisateur() {
  return choisir_dossier_configuration(sous_linux, variable_environnement,
                                       sous_linux ? maison_base_utilisateurs() : std::nullopt);
}
