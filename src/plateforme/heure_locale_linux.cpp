#include "plateforme/heure_locale.h"

#include <ctime>

std::string heure_locale(const char* format) {
  const std::time_t maintenant = std::time(nullptr);
  std::tm local{};
  if (maintenant == static_cast<std::time_t>(-1) || !localtime_r(&maintenant, &local)) return {};
  char tampon[128];
  const std::size_t n = std::strftime(tampon, sizeof tampon, format, &local);
  return std::string(tampon, n);
}
