// The screenshot and automation mode (KVT_CAPTURE...) and the start page (KVT_CAPTURE_PAGE), as plain
// decisions over the variables' values, and the writing of the screenshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "socle/resultat.h"
#include "ui/image.h"

// A KVT_ variable; absent when unset or not valid UTF-8.
std::optional<std::string> variable_kvt(std::string_view nom);

// KVT_CAPTURE_IMAGE: an unsigned decimal number with an optional leading "+"; 70 when unset, empty, not made
// of digits or beyond 2^64 - 1.
std::uint64_t trame_de_capture(const std::optional<std::string>& valeur);
inline constexpr std::uint64_t trame_capture_defaut = 70;
inline constexpr std::uint64_t trame_automatisation = 25;
inline constexpr std::uint64_t trame_a_propos = 40;

// What the screenshot's extension (any letter case) asks for: PNG (png, apng), BMP (bmp), an empty file
// (another image format, such as jpg), or nothing at all (no extension, or one of no image format).
enum class FormatCapture : std::uint8_t { Png, Bmp, FichierVide, Aucun };
FormatCapture format_capture(const std::filesystem::path& chemin);

// Writes the window's pixels (straight alpha) in the format of the path. A failure is returned for the
// caller to ignore; FichierVide creates an empty file, Aucun writes nothing.
Resultat<void> ecrire_capture(const std::filesystem::path& chemin, const ImageRgba& image);

// KVT_AUTO at frame 25.
enum class Automatisation : std::uint8_t { Aucune, Capture, Restauration };
Automatisation automatisation(const std::optional<std::string>& kvt_auto);

// KVT_CAPTURE_PAGE: the first screen of a screenshot or automated run.
enum class PageDepart : std::uint8_t { Accueil, Attente, Elements, Nettoyage, Restaurer, Destination };
PageDepart page_depart(const std::optional<std::string>& valeur);
