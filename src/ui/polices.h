// The fonts of the window: three families (text, bold "gras", monospace) baked into the toolkit's atlas
// at every size the screens use, times the window's content scale, with the glyphs French needs.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

enum class Famille : std::uint8_t { Texte, Gras, Mono };

// Sizes in points baked for a family, ascending.
std::span<const float> tailles_famille(Famille famille);
// The baked size nearest to `taille` (the smaller one when two are as near).
float taille_la_plus_proche(Famille famille, float taille);

// Code point ranges of the atlas (pairs, ended by 0), as the toolkit takes them.
const ImWchar* plages_francais();
// Code points the interface's French texts rely on beyond ASCII: é è ê à ç ô û ù ï Œ œ « » — – … • ✘ → −...
std::u32string points_francais_requis();

// Font files, in order: text, bold, monospace. Windows: Segoe UI, Segoe UI Bold and Consolas of the system's
// fonts folder; Linux: DejaVu Sans, Sans Bold and Sans Mono of the Debian package.
struct FichiersPolices {
  std::filesystem::path texte;
  std::filesystem::path gras;
  std::filesystem::path mono;
};
FichiersPolices fichiers_polices();

// The faces built into the program, in the same order (the Windows program: DejaVu Sans, Sans Bold and Sans
// Mono); empty where the program has none.
struct PolicesIntegrees {
  std::span<const unsigned char> texte;
  std::span<const unsigned char> gras;
  std::span<const unsigned char> mono;
};
PolicesIntegrees polices_integrees();

// The fonts baked in an atlas, by family and size, and the scale they were baked for.
struct Polices {
  float echelle = 1.0f;
  std::vector<std::pair<float, ImFont*>> texte;
  std::vector<std::pair<float, ImFont*>> gras;
  std::vector<std::pair<float, ImFont*>> mono;
  bool polices_systeme = false;  // false: the built-in faces, or the toolkit's own font, stand in for all three
  // The font of that family at the nearest baked size; the atlas's first font when none is baked.
  ImFont* police(Famille famille, float taille) const;
};

// Adds every family and size to the atlas. When the text or bold file cannot be read, neither is used: the
// built-in text and bold faces stand in for them, or where there are none the toolkit's own font at each
// size (bold then looks like the text); a missing monospace file falls back to the built-in monospace face,
// else to the text font. Each file is read into the atlas once, whatever the number of sizes.
Polices charger_polices(ImFontAtlas& atlas, float echelle, const FichiersPolices& fichiers = fichiers_polices(),
                        const PolicesIntegrees& integrees = polices_integrees());

// The fonts of the current toolkit context (set by the application through the context's user data); a
// default set over the atlas's first font when none is set.
const Polices& polices_courantes();
// Sizes in points of the toolkit's coordinates (pixels) at the current scale.
float pt(float points);
