#ifdef _WIN32

#include "plateforme/bureau.h"

#include "plateforme/win32.h"

#include <shellapi.h>

#include <fmt/format.h>

#include "plateforme/interne.h"
#include "plateforme/systeme.h"

Resultat<void> ouvrir_pour_utilisateur(const std::filesystem::path& chemin) {
  // Above 32: the shell took the request.
  const auto r = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", chemin.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (r <= 32)
    return Erreur{fmt::format("Impossible d'ouvrir {} : {}", texte_chemin(chemin), erreur_systeme(static_cast<int>(r)))};
  return succes();
}

Resultat<void> maintenir_eveil(bool actif) {
  const EXECUTION_STATE etat = actif ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS;
  if (SetThreadExecutionState(etat) == 0) return Erreur{texte_derniere_erreur()};
  return succes();
}

bool administrateur_systeme() {
  HANDLE jeton = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton)) return false;
  Poignee garde(jeton);
  TOKEN_ELEVATION elevation{};
  DWORD taille = 0;
  if (!GetTokenInformation(jeton, TokenElevation, &elevation, sizeof elevation, &taille)) return false;
  return elevation.TokenIsElevated != 0;
}

std::optional<std::uint16_t> langue_interface_utilisateur() { return GetUserDefaultUILanguage(); }

#endif
