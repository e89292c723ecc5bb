/*
 * Linux side of setting the wallpaper: nothing is done, and the answer is false.
 */
#include "plateforme/fond_ecran.h"

bool fixer_fond_ecran_windows(const std::filesystem::path&) { return false; }
