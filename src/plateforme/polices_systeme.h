// The system's fonts folder (Windows: the known folder Fonts, usually C:\Windows\Fonts).
#pragma once

#include <filesystem>
#include <optional>

// Absent where the system names none (Linux, where fonts live in several folders of their packages).
std::optional<std::filesystem::path> dossier_polices_systeme();
