/*
 * Maps Windows personal folders into a Linux home, shows paths relative to the home, sets the
 * wallpaper of the running desktop and pulls one element's text out of XML. dossier_xdg looks the
 * label up in a fixed table, reads the home's user-dirs.dirs through paires_cle_valeur_xdg, and
 * falls back to the table's default folder name; any other label goes under "Migration Windows".
 * appliquer_fond_linux picks a desktop tool from XDG_CURRENT_DESKTOP and runs it with a limit of
 * 20, as the given user when there is one. texte_balise_xml compiles one PCRE2 pattern per call
 * and decodes the five XML entities of the first non-blank match.
 */
#include "vers_linux/maison.h"

// pcre2.h requires this before it is included; 8 selects the 8-bit functions, which fit the UTF-8
// texts handled here.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/texte.h"
#include "plateforme/environnement.h"
#include "plateforme/lecture.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

// One Windows label, the user-dirs.dirs key that may move its folder, and the folder name under
// the home used otherwise.
struct DossierPersonnel {
  std::string_view label;
  std::string_view cle_xdg;
  std::string_view defaut;
};

constexpr std::array<DossierPersonnel, 6> dossiers_personnels = {{
    {"Bureau", "XDG_DESKTOP_DIR", "Desktop"},
    {"Documents", "XDG_DOCUMENTS_DIR", "Documents"},
    {"Images", "XDG_PICTURES_DIR", "Pictures"},
    {"Musique", "XDG_MUSIC_DIR", "Music"},
    {"Vidéos", "XDG_VIDEOS_DIR", "Videos"},
    {"Téléchargements", "XDG_DOWNLOAD_DIR", "Downloads"},
}};

// A user-dirs file holds a few lines.
constexpr std::uintmax_t taille_max_user_dirs = 1024 * 1024;

// pos steps past the inserted text, so text that `par` brings in is never searched again:
// "$HOME/x" with "$HOME" -> "/home/a" gives "/home/a/x".
std::string remplacer_tout(std::string texte, std::string_view cherche, std::string_view par) {
  std::size_t pos = 0;
  while ((pos = texte.find(cherche, pos)) != std::string::npos) {
    texte.replace(pos, cherche.size(), par);
    pos += par.size();
  }
  return texte;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> paires_cle_valeur_xdg(std::string_view texte) {
  std::vector<std::pair<std::string, std::string>> paires;
  std::size_t debut = 0;
  // The `<=` lets a last line without a line feed be read; an empty text gives one empty line,
  // which has no '=' and is skipped.
  while (debut <= texte.size()) {
    std::size_t fin = texte.find('\n', debut);
    if (fin == std::string_view::npos) fin = texte.size();
    const auto ligne = rogner(texte.substr(debut, fin - debut));
    // When no feed was found, fin is the size and debut goes one past it, which ends the loop.
    debut = fin + 1;
    if (ligne.starts_with('#')) continue;
    const auto egal = ligne.find('=');
    if (egal == std::string_view::npos) continue;
    // Quotes are stripped repeatedly from both ends: XDG_MUSIC_DIR="$HOME/Musique" gives the pair
    // (XDG_MUSIC_DIR, $HOME/Musique). Duplicate keys are all kept, in order.
    auto valeur = rogner(ligne.substr(egal + 1));
    while (!valeur.empty() && (valeur.front() == '"' || valeur.front() == '\'')) valeur.remove_prefix(1);
    while (!valeur.empty() && (valeur.back() == '"' || valeur.back() == '\'')) valeur.remove_suffix(1);
    paires.emplace_back(std::string(rogner(ligne.substr(0, egal))), std::string(valeur));
  }
  return paires;
}

fs::path dossier_xdg(const fs::path& maison, std::string_view label) {
  const DossierPersonnel* d = nullptr;
  // The labels of the table differ, so at most one entry matches.
  for (const auto& candidat : dossiers_personnels)
    if (candidat.label == label) d = &candidat;
  if (!d) {
    // The label comes from a migration folder: joined by the refusing join, never above the base folder.
    const fs::path base = maison / "Migration Windows";
    auto dossier = joindre_chemin_relatif(base, label);
    // A label that the join refuses gets the fixed name "dossier" instead.
    return dossier ? *dossier : base / "dossier";
  }

  // Only a regular file of a sensible size, links followed (dotfile managers link it): a pipe would hold
  // the restore for ever, a link to a device would be read without end.
  const fs::path fichier = maison / ".config" / "user-dirs.dirs";
  std::error_code e;
  // One error_code serves both calls; a failed is_regular_file stops the test before file_size,
  // and any error leaves the text empty, which leads to the default folder.
  const bool lisible = fs::is_regular_file(fichier, e) && fs::file_size(fichier, e) <= taille_max_user_dirs && !e;
  const std::string texte = lisible ? lire_fichier_entier(fichier).value_or("") : std::string();
  // Only the first line with the label's key decides: it either returns or breaks to the default.
  for (const auto& [cle, valeur] : paires_cle_valeur_xdg(texte)) {
    if (cle != d->cle_xdg) continue;
    std::string_view sans_barre = valeur;
    while (!sans_barre.empty() && sans_barre.back() == '/') sans_barre.remove_suffix(1);
    // Trailing slashes are dropped first, so "$HOME/" also counts as the home itself and is not
    // used.
    if (sans_barre == "$HOME" || valeur.empty()) break;
    // A value neither under "$HOME" nor absolute ("Musique", "~/Musique") would lead into the program's
    // working folder: the default then.
    if (!valeur.starts_with("$HOME") && !valeur.starts_with('/')) break;
    // The home's own bytes: a name that is not UTF-8 stays the same folder.
    return chemin_utf8(remplacer_tout(valeur, "$HOME", texte_natif_chemin(maison)));
  }
  // Without a usable value, the table's name under the home: "Musique" gives home/Music.
  return maison / chemin_utf8(d->defaut);
}

// Paths are compared component by component, so "/home/ab/x" is not taken as under "/home/a".
std::string afficher_chemin_maison(const fs::path& maison, const fs::path& chemin) {
  auto composants = [](const fs::path& p) {
    std::vector<fs::path> c;
    // Empty components, such as the one a trailing '/' yields, are skipped so "/home/a/" and
    // "/home/a" compare equal.
    for (const auto& morceau : p)
      if (!morceau.empty()) c.push_back(morceau);
    return c;
  };
  const auto m = composants(maison);
  const auto c = composants(chemin);
  // An empty home gives the whole path back; a path equal to the home gives "~/".
  if (m.empty() || c.size() < m.size()) return texte_chemin(chemin);
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i] != c[i]) return texte_chemin(chemin);
  std::string reste;
  for (std::size_t i = m.size(); i < c.size(); ++i) {
    if (!reste.empty()) reste += '/';
    reste += texte_chemin(c[i]);
  }
  return "~/" + reste;
}

bool appliquer_fond_linux(const fs::path& image, const std::optional<UtilisateurEnfant>& utilisateur) {
  auto executer = [&](std::initializer_list<std::string_view> commande) {
    return executer_avec_delai(commande, 20, utilisateur);
  };
  auto accepte = [&](std::initializer_list<std::string_view> commande) { return executer(commande).code == 0; };
  // Tested by substring, in a fixed order: a value that lists several desktops, or an unset one,
  // still falls through to the GNOME commands at the end.
  const std::string bureau = minuscules(variable_environnement("XDG_CURRENT_DESKTOP").value_or(""));
  const std::string chemin = texte_chemin(image);
  const std::string adresse = "file://" + chemin;
  if (bureau.find("kde") != std::string::npos) return accepte({"plasma-apply-wallpaperimage", chemin});
  if (bureau.find("cinnamon") != std::string::npos)
    return accepte({"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", adresse});
  if (bureau.find("mate") != std::string::npos)
    return accepte({"gsettings", "set", "org.mate.background", "picture-filename", chemin});
  if (bureau.find("xfce") != std::string::npos) {
    // Xfce keeps one "/last-image" property per screen and workspace: every one listed is set, and
    // the first refusal returns false.
    const auto liste = executer({"xfconf-query", "-c", "xfce4-desktop", "-l"});
    std::vector<std::string> proprietes;
    std::size_t debut = 0;
    while (debut < liste.sortie.size()) {
      std::size_t fin = liste.sortie.find('\n', debut);
      if (fin == std::string::npos) fin = liste.sortie.size();
      std::string ligne = liste.sortie.substr(debut, fin - debut);
      // A carriage return is dropped so the ends_with test still matches.
      if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
      if (ligne.ends_with("/last-image")) proprietes.push_back(std::move(ligne));
      debut = fin + 1;
    }
    if (proprietes.empty()) return false;
    for (const auto& p : proprietes)
      if (!accepte({"xfconf-query", "-c", "xfce4-desktop", "-p", p, "-s", chemin})) return false;
    return true;
  }
  const bool ok = accepte({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", adresse});
  (void)accepte({"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", adresse});
  return ok;
}

std::optional<std::string> texte_balise_xml(std::string_view texte, std::string_view balise) {
  // For "Key": <(?:\w+:)?Key>([^<]*)</(?:\w+:)?Key>, which also matches "<ns:Key>abc</Key>", since
  // the two prefixes need not agree.
  const std::string motif = fmt::format("<(?:\\w+:)?{0}>([^<]*)</(?:\\w+:)?{0}>", balise);
  int code = 0;
  PCRE2_SIZE position = 0;
  std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> regex(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(motif.data()), motif.size(), PCRE2_UTF | PCRE2_MATCH_INVALID_UTF,
                    &code, &position, nullptr),
      &pcre2_code_free);
  // A pattern that does not compile gives no value, as does no match at all.
  if (!regex) return std::nullopt;
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> donnees(
      pcre2_match_data_create_from_pattern(regex.get(), nullptr), &pcre2_match_data_free);
  if (!donnees) return std::nullopt;
  const auto* sujet = reinterpret_cast<PCRE2_SPTR>(texte.data());
  PCRE2_SIZE depart = 0;
  while (depart <= texte.size()) {
    const int n = pcre2_match(regex.get(), sujet, texte.size(), depart, 0, donnees.get(), nullptr);
    // Below 2 means no match or a match without its group, so there is no value either way.
    if (n < 2) return std::nullopt;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(donnees.get());
    // A blank element is passed over; the one found keeps its text whole (a key may begin or end with a space).
    const auto valeur = texte.substr(v[2], v[3] - v[2]);
    if (!rogner(valeur).empty()) {
      std::string r(valeur);
      r = remplacer_tout(std::move(r), "&lt;", "<");
      r = remplacer_tout(std::move(r), "&gt;", ">");
      r = remplacer_tout(std::move(r), "&quot;", "\"");
      r = remplacer_tout(std::move(r), "&apos;", "'");
      // &amp; is decoded last so "&amp;lt;" becomes "&lt;", not "<".
      r = remplacer_tout(std::move(r), "&amp;", "&");
      return r;
    }
    // The search resumes at the end of the blank match; a zero-length match would move one byte on
    // instead of looping.
    depart = v[1] > v[0] ? v[1] : v[1] + 1;
  }
  return std::nullopt;
}
