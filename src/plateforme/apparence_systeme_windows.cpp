#include "plateforme/apparence_systeme.h"

#ifdef _WIN32

#include <windows.h>

PreferenceSysteme lire_preference_systeme(std::chrono::milliseconds) {
  DWORD valeur = 0;
  DWORD taille = sizeof(valeur);
  const LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                 L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &valeur, &taille);
  if (s != ERROR_SUCCESS) return PreferenceSysteme::Aucune;
  return valeur == 0 ? PreferenceSysteme::Sombre : PreferenceSysteme::Claire;
}

#endif
