#include "plateforme/dossier_configuration.h"

#include "socle/utf8.h"

namespace fs = std::filesystem;

std::optional<fs::path> choisir_dossier_configuration(
    bool linux, const std::function<std::optional<std::string>(std::string_view)>& variable,
    const std::optional<fs::path>& maison_utilisateur) {
  auto non_vide = [&](std::string_view nom) -> std::optional<std::string> {
    auto v = variable(nom);
    if (v && !v->empty()) return v;
    return std::nullopt;
  };
  if (!linux) {
    if (auto v = non_vide("APPDATA")) return chemin_utf8(*v);
    if (auto v = non_vide("USERPROFILE")) return chemin_utf8(*v);
    return fs::path(".");
  }
  // A relative value is not a configuration folder: it would depend on the current folder.
  if (auto v = non_vide("XDG_CONFIG_HOME"); v && chemin_utf8(*v).is_absolute()) return chemin_utf8(*v);
  if (auto v = non_vide("HOME"); v && chemin_utf8(*v).is_absolute()) return chemin_utf8(*v) / ".config";
  if (maison_utilisateur && maison_utilisateur->is_absolute()) return *maison_utilisateur / ".config";
  return std::nullopt;
}
