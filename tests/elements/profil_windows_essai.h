// The catalogue tests' old PC: a small profile with Windows names and three drive roots, the environment
// they are read in, and what a catalogue says of each element.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <blake3.h>
#include <fmt/format.h>

#include "elements/catalogue.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace kvt_test {

// First 10 hex digits of the BLAKE3 digest of the lower-cased (ASCII here) path text.
inline std::string hash_attendu(const std::filesystem::path& dossier) {
  // Lower-cases byte by byte with std::tolower in the C locale, so only ASCII letters change and
  // the expected value fits ASCII paths only.
  std::string texte = texte_chemin(dossier);
  for (auto& c : texte) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, texte.data(), texte.size());
  // Asking finalize for 5 bytes gives the first 5 bytes of the digest, which become 10 hex digits.
  std::array<unsigned char, 5> o{};
  blake3_hasher_finalize(&h, o.data(), o.size());
  std::string hex;
  // Each byte becomes two lower-case digits, e.g. 0x0a gives "0a".
  for (auto b : o) hex += fmt::format("{:02x}", b);
  return hex;
}

// An old PC's profile with Windows names, plus three drive roots.
struct ProfilWindows {
  // Declared first because members are built in declaration order, and the paths below are derived
  // from it.
  DossierTemporaire t;
  std::filesystem::path profil = t / "Users/bob";
  std::filesystem::path local = profil / "AppData/Local";
  std::filesystem::path roaming = profil / "AppData/Roaming";

  // Lays out a varied old profile: user folders with small files, a desktop.ini, OneDrive copies
  // of Desktop and Documents, unknown and dot folders, an empty folder, and files such as
  // ntuser.dat. File contents are short texts, so measured sizes are byte counts, e.g. lettre.odt
  // is 10 bytes.
  ProfilWindows() {
    ecrire_fichier(profil / "Desktop/photo.jpg", "jpeg");
    ecrire_fichier(profil / "Documents/lettre.odt", "1234567890");
    ecrire_fichier(profil / "Documents/desktop.ini", "[.ShellClassInfo]");
    ecrire_fichier(profil / "Documents/Fichiers Outlook/ancien.pst", "ANCIEN!");
    // Pictures exists but holds no file, which tests an element with zero files.
    std::filesystem::create_directories(profil / "Pictures");
    ecrire_fichier(profil / "Downloads/setup.txt", "s");
    ecrire_fichier(profil / "OneDrive/Desktop/od1.txt", "od1");
    ecrire_fichier(profil / "OneDrive/Documents/od2.txt", "od2");
    ecrire_fichier(profil / "Outils/bin/x.EXE", "MZ");
    ecrire_fichier(profil / "Mes Projets/plan.txt", "plan");
    ecrire_fichier(profil / ".config/reglage", "x");
    std::filesystem::create_directories(profil / "Vide");
    ecrire_fichier(profil / "Links/l.url", "x");
    ecrire_fichier(profil / "ntuser.dat", "x");

    // Browser data is mixed with cache folders, inside Default and at the top of User Data, so a
    // catalogue line shows which of them were counted.
    const std::filesystem::path chrome = local / "Google/Chrome/User Data";
    ecrire_fichier(chrome / "Default/Bookmarks", "signets");
    ecrire_fichier(chrome / "Default/Cache/data_0", "cache cache");
    ecrire_fichier(chrome / "Default/Service Worker/CacheStorage/cs", "cs");
    ecrire_fichier(chrome / "Service Worker/CacheStorage/haut", "exclu");
    ecrire_fichier(local / "Microsoft/Edge/User Data/Default/History", "h");
    ecrire_fichier(roaming / "Opera Software/Opera Stable/Bookmarks", "o");
    ecrire_fichier(roaming / "Mozilla/Firefox/profiles.ini", "[Profile0]");
    ecrire_fichier(roaming / "Mozilla/Firefox/Profiles/abcd.default-release/prefs.js", "user_pref(\"a\", 1);");
    ecrire_fichier(roaming / "Mozilla/Firefox/Profiles/abcd.default-release/cache2/entries/e", "exclu");

    // Outlook data in several forms: a .pst, an .ost, and two RoamCache streams of which only one
    // is an autocomplete stream.
    ecrire_fichier(local / "Microsoft/Outlook/archive.pst", "PST-DATA");
    ecrire_fichier(local / "Microsoft/Outlook/bob@exemple.ost", "OST");
    ecrire_fichier(local / "Microsoft/Outlook/RoamCache/Stream_Autocomplete_0_AB.dat", "ac");
    ecrire_fichier(local / "Microsoft/Outlook/RoamCache/Stream_Autres_0.dat", "x");
    ecrire_fichier(roaming / "Microsoft/Signatures/sig.htm", "<p>Bob</p>");
    ecrire_fichier(local / "Packages/Microsoft.MicrosoftStickyNotes_8wekyb3d8bbwe/LocalState/plum.sqlite", "notes");
    ecrire_fichier(local / "Microsoft/Windows/Fonts/police.ttf", "ttf");
    ecrire_fichier(roaming / "Microsoft/Windows/Themes/TranscodedWallpaper", "img");

    // Application folders under Roaming and Local, a dot-named folder, and Temp.
    ecrire_fichier(roaming / "Notepad++/config.xml", "<c/>");
    ecrire_fichier(roaming / "zotero/prefs.js", "z");
    ecrire_fichier(roaming / ".cache-x/y", "y");
    ecrire_fichier(local / "Notepad++/session.xml", "<s/>");
    ecrire_fichier(local / "Temp/t", "t");

    // Drive roots C, D and E are folders beside Users under the temporary root. D also holds
    // Windows and Users folders of its own.
    ecrire_fichier(t / "C/Data/d", "c");
    ecrire_fichier(t / "D/Photos/p.jpg", "p");
    ecrire_fichier(t / "D/Windows/x", "x");
    ecrire_fichier(t / "D/Users/y", "y");
    ecrire_fichier(t / "E/Stuff/s", "s");
  }
};

// Gives the three OneDrive variables no value and SystemDrive the value C:, so a catalogue run
// does not rest on the host's settings.
struct Environnement {
  VariableTemporaire a{"OneDrive", std::nullopt};
  VariableTemporaire b{"OneDriveConsumer", std::nullopt};
  VariableTemporaire c{"OneDriveCommercial", std::nullopt};
  VariableTemporaire d{"SystemDrive", "C:"};
};

// What the catalogue of an old disk's profile says of each element, measured: one line per element.
inline std::vector<std::string> catalogue_mesure(const std::filesystem::path& profil) {
  std::vector<std::string> lignes;
  // Catalogues the profile as an old disk's. Each element is a copy, which mesurer_element then
  // fills with its counts.
  for (auto e : catalogue_elements(profil, OrigineProfil::AncienDisque)) {
    mesurer_element(e, nullptr);
    // Counts still unset print as 0 through value_or, e.g. "0 fichier(s), 0 o |".
    std::string l = fmt::format("{} | {} | {} | {} | {} fichier(s), {} o |", e.id, e.cat, e.nom, e.note,
                                e.fichiers.value_or(0), e.taille.value_or(0));
    // Each source adds its path and prefix, so the line also shows where the element's files come
    // from.
    for (const auto& s : e.sources) l += " " + texte_chemin(s.chemin) + " -> " + s.prefixe;
    lignes.push_back(l);
  }
  return lignes;
}

}  // namespace kvt_test
