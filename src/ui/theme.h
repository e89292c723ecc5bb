// The theme: where it comes from at start (KVT_THEME, then interface.json), which palette it shows, the
// cycle of the theme button and the rewriting of interface.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "socle/resultat.h"
#include "ui/apparence.h"
#include "ui/palette.h"

// `theme` values: 0 automatic, 1 light ("clair"), 2 dark ("sombre").
inline constexpr std::uint8_t theme_auto = 0;
inline constexpr std::uint8_t theme_clair = 1;
inline constexpr std::uint8_t theme_sombre = 2;

struct ChoixTheme {
  std::uint8_t theme = theme_auto;
  std::optional<std::string> avertissement;  // a line for stderr: interface.json could not be used
};

// KVT_THEME when set ("sombre" gives dark, any other value light); otherwise the text value under "theme"
// of interface.json ("sombre", "clair"; anything else automatic). `contenu` absent: no file. A file that
// does not parse as a JSON object gives automatic and a warning naming `chemin`.
ChoixTheme theme_depart(const std::optional<std::string>& kvt_theme, const std::optional<std::string>& contenu,
                        std::string_view chemin);

// 0 light, 1 dark: the palette a theme shows under the system's preference (none reported: light).
std::uint8_t apparence_voulue(std::uint8_t theme, PreferenceSysteme preference);
const Palette& palette_apparence(std::uint8_t apparence);

// The theme button: next value (0, 1, 2, then 0), its icon, text and value in interface.json.
std::uint8_t theme_suivant(std::uint8_t theme);
struct BoutonTheme {
  const char* icone;
  const char* texte;
  const char* valeur;
};
BoutonTheme bouton_theme(std::uint8_t theme);

// interface.json with "theme" set to `valeur`, every other key kept: keys in byte order, two-space indent,
// no final line break. `contenu` absent: no file yet. A present file that is not a JSON object is refused
// (it is left as it is).
Resultat<std::string> interface_avec_theme(const std::optional<std::string>& contenu, std::string_view valeur);

// Reads interface.json of the data folder and writes it back with the theme, through a file renamed over
// the old one; creates the data folder. The failure text, which the caller may ignore.
Resultat<void> enregistrer_theme(std::uint8_t theme);
// interface.json of the data folder: its text (absent when there is no file, or when the file is refused as
// outside input: a link, a pipe or a device, more than taille_max_interface bytes) and its path.
struct FichierInterface {
  std::optional<std::string> contenu;
  std::string chemin;
  bool illisible = false;  // present but not readable as a file
};
FichierInterface lire_fichier_interface();
