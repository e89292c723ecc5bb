#include "reglages/reglages.h"

std::optional<std::string> json_entre_marqueurs(std::string_view texte) {
  const auto debut = texte.find("<<<J");
  if (debut == std::string_view::npos) return std::nullopt;
  const auto fin = texte.find("J>>>");
  if (fin == std::string_view::npos || fin < debut + 4) return std::nullopt;
  std::string_view milieu = texte.substr(debut + 4, fin - debut - 4);
  const char* blancs = " \t\r\n\v\f";
  const auto a = milieu.find_first_not_of(blancs);
  if (a == std::string_view::npos) return std::string();
  const auto b = milieu.find_last_not_of(blancs);
  return std::string(milieu.substr(a, b - a + 1));
}

Resultat<ReglagesCaptures> capturer_reglages(std::string_view, const std::filesystem::path&,
                                             const std::filesystem::path&, bool,
                                             const std::optional<std::string>&) {
  return ReglagesCaptures{};
}
