// The application that the window shell runs: its creator sets up the fonts and style and
// builds the state that is drawn each frame.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "ui/fenetre_app.h"

std::unique_ptr<ApplicationFenetre> creer_application(ContexteCreation& contexte);

// Text font of the interface, in order of preference: Segoe UI of the Windows fonts folder on
// Windows, DejaVu Sans on Linux. The first file that exists is used; none gives the toolkit's own.
std::span<const std::filesystem::path> polices_interface();
std::optional<std::filesystem::path> premiere_police_presente(std::span<const std::filesystem::path> candidates);
