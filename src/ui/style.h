// The toolkit's style built from a palette: colours of the theme and the application's spacing, bars
// and sizes, scaled to the window's content scale.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "ui/palette.h"

// The application's spacing, scroll bars and rounding applied to `style` (sizes in points, unscaled).
ImGuiStyle style_application(ImGuiStyle style);
// The whole style of a palette: the toolkit's default for that appearance, the palette's colours, then
// style_application, scaled by `echelle`.
ImGuiStyle style_theme(const Palette& palette, bool sombre, float echelle);

// How a scroll bar is used: at rest, while its area is used (the pointer over it), while the pointer is on
// the bar or holds it.
enum class UsageBarre : std::uint8_t { Repos, Zone, Barre };
UsageBarre usage_barre(bool zone_survolee, bool sur_la_barre);
// The bar's background and handle for that use: invisible at rest.
struct CouleursBarre {
  ImVec4 fond;
  ImVec4 poignee;
};
CouleursBarre couleurs_barre(const Palette& palette, UsageBarre usage);
