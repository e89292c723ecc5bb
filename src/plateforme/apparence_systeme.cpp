#include "plateforme/apparence_systeme.h"

#include <cctype>

namespace {

std::string_view rogner_blancs(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

}  // namespace

std::optional<PreferenceSysteme> preference_portail(std::string_view sortie) {
  // The last number of the text is the value, whatever the wrapping around it.
  const std::size_t fin = sortie.find_last_of("0123456789");
  if (fin == std::string_view::npos) return std::nullopt;
  std::size_t debut = fin;
  while (debut > 0 && std::isdigit(static_cast<unsigned char>(sortie[debut - 1]))) --debut;
  const std::string_view nombre = sortie.substr(debut, fin - debut + 1);
  const bool seul = (debut == 0 || !std::isalnum(static_cast<unsigned char>(sortie[debut - 1]))) &&
                    (fin + 1 == sortie.size() || !std::isalnum(static_cast<unsigned char>(sortie[fin + 1])));
  if (!seul) return std::nullopt;
  if (nombre == "0") return PreferenceSysteme::Aucune;
  if (nombre == "1") return PreferenceSysteme::Sombre;
  if (nombre == "2") return PreferenceSysteme::Claire;
  return std::nullopt;
}

std::optional<PreferenceSysteme> preference_gnome(std::string_view sortie) {
  const std::string_view t = rogner_blancs(sortie);
  if (t == "'prefer-dark'") return PreferenceSysteme::Sombre;
  if (t == "'prefer-light'") return PreferenceSysteme::Claire;
  if (t == "'default'") return PreferenceSysteme::Aucune;
  return std::nullopt;
}
