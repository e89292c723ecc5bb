/*
 * Linux local time through localtime_r, which fills a local struct instead of a shared one; a
 * failed clock gives nothing.
 */
#include "plateforme/heure_locale.h"

#include "plateforme/interne.h"

std::optional<std::tm> temps_local_maintenant() {
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  if (maintenant == static_cast<std::time_t>(-1) || !localtime_r(&maintenant, &local)) return std::nullopt;
  return local;
}
