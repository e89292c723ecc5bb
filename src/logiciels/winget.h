// winget, the Windows package manager: where it is, whether it answers, and making it available on a fresh
// Windows (registering App Installer, then installing it through Microsoft's PowerShell module).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "socle/resultat.h"

using RappelProgression = std::function<void(const std::string&)>;
using PauseActivation = std::function<void()>;

// The first "winget.exe" file of a PATH folder, else the application alias under LOCALAPPDATA.
std::optional<std::filesystem::path> chemin_winget();
// winget found and "winget --version" answers 'v' and its version within 20 s, with exit code 0.
bool winget_disponible();
// Success when winget is usable at the end, else the French failure message. Each step's text goes to
// `rappel`, on the calling thread. `pause` runs between two tests (one second by default).
Resultat<void> activer_winget(const RappelProgression& rappel);
Resultat<void> activer_winget(const RappelProgression& rappel, const PauseActivation& pause);
// The pause between two tests of `activer_winget`: one second.
void pause_entre_tests_winget();
// The failure message built from the output of the install script.
std::string message_echec_winget(std::string_view sortie_script);
