// The desktop's light or dark preference for applications. Linux: the desktop portal's setting
// org.freedesktop.appearance color-scheme (through gdbus, else busctl), else GNOME's color-scheme key
// (gsettings). Windows: the AppsUseLightTheme value of the user's theme settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

enum class PreferenceSysteme : std::uint8_t { Aucune, Claire, Sombre };

// Asks the system within `delai` (the portal within half of it); a program that runs out of time is killed.
// Never fails: no answer gives Aucune. May block up to `delai`: call it from a worker.
PreferenceSysteme lire_preference_systeme(std::chrono::milliseconds delai = std::chrono::milliseconds(2000));

// The portal's answer as gdbus ("(<<uint32 1>>,)") or busctl ("v v u 1") prints it: 1 dark, 2 light,
// 0 no preference; absent when the text holds no such number.
std::optional<PreferenceSysteme> preference_portail(std::string_view sortie);
// GNOME's key as gsettings prints it ("'prefer-dark'", "'prefer-light'", "'default'"); absent otherwise.
std::optional<PreferenceSysteme> preference_gnome(std::string_view sortie);
