/*
 * Linux names no single fonts folder, so the answer is always absent.
 */
#include "plateforme/polices_systeme.h"

std::optional<std::filesystem::path> dossier_polices_systeme() { return std::nullopt; }
