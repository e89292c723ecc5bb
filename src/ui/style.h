// The toolkit's style built from a palette: colours of the theme and the application's spacing, bars
// and sizes, scaled to the window's content scale.
#pragma once

#include <imgui.h>

#include "ui/palette.h"

// The application's spacing, scroll bars and rounding applied to `style` (sizes in points, unscaled).
ImGuiStyle style_application(ImGuiStyle style);
// The whole style of a palette: the toolkit's default for that appearance, the palette's colours, then
// style_application, scaled by `echelle`.
ImGuiStyle style_theme(const Palette& palette, bool sombre, float echelle);
