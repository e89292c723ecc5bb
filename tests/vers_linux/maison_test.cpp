/*
 * Checks how a Linux home's folders are found and set up. `dossier_xdg` maps a folder label to a
 * path, reading .config/user-dirs.dirs through `paires_cle_valeur_xdg`. It falls back to English
 * default names, or for labels outside its table to a folder under "Migration Windows". The file
 * also covers how `afficher_chemin_maison` shortens paths, how `texte_balise_xml` extracts one
 * element, and how `appliquer_fond_linux` picks a wallpaper command from XDG_CURRENT_DESKTOP, with
 * calls recorded by `FauxProgrammes`. The last two tests cover a home whose name is not UTF-8 and
 * a user-dirs file that is a FIFO.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "plateforme/processus.h"
#include "support/support.h"
#include "vers_linux/maison.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;

TEST(Maison, DossierXdg) {
  struct Cas {
    const char* nom;
    std::optional<std::string> user_dirs;  // absent: no file
    std::string label;
    std::string attendu;  // relative to the home, or absolute when it begins with '/'
  };
  const std::string dirs =
      "# Fichier de test\n"
      "#XDG_MUSIC_DIR=\"$HOME/Commentée\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
      "ligne sans égal\n"
      "  XDG_PICTURES_DIR = '/srv/photos/'  \n"
      "XDG_DESKTOP_DIR=\"\"\n"
      "XDG_VIDEOS_DIR=\"$HOME\"\n"
      "XDG_VIDEOS_DIR=\"$HOME/Deuxième\"\n";
  // Neither "$HOME/..." nor absolute: no folder of this home.
  const std::string relatifs =
      "XDG_MUSIC_DIR=\"Musique\"\n"
      "XDG_VIDEOS_DIR=\"${HOME}/Films\"\n"
      "XDG_DESKTOP_DIR=\"~/Bureau\"\n";
  std::vector<Cas> cas = {
      {"valeur guillemetée", dirs, "Documents", "Dokumente"},
      {"$HOME/ seul", dirs, "Téléchargements", "Downloads"},
      {"commentaire", dirs, "Musique", "Music"},
      {"absolu, barre finale gardée", dirs, "Images", "/srv/photos/"},
      {"valeur vide", dirs, "Bureau", "Desktop"},
      {"seule la première paire compte", dirs, "Vidéos", "Videos"},
      {"fichier absent", std::nullopt, "Images", "Pictures"},
      {"valeur relative", relatifs, "Musique", "Music"},
      {"${HOME}", relatifs, "Vidéos", "Videos"},
      {"~/", relatifs, "Bureau", "Desktop"},
      {"hors table", dirs, "Favoris", "Migration Windows/Favoris"},
      {"hors table, remonte", dirs, "../../.ssh", "Migration Windows/dossier"},
  };
  for (const auto& c : cas) {
    DossierTemporaire maison;
    if (c.user_dirs) ecrire_fichier(maison / ".config/user-dirs.dirs", *c.user_dirs);
    // `u8path` reads the accented expectations as UTF-8.
    const fs::path attendu = c.attendu.starts_with('/') ? fs::u8path(c.attendu) : maison.chemin / fs::u8path(c.attendu);
    EXPECT_EQ(dossier_xdg(maison.chemin, c.label), attendu) << c.nom;
  }
}

TEST(Maison, PairesXdg) {
  // Lines starting with '#' and lines without '=' are dropped, and a trailing '\r' is removed.
  // Quotes of both kinds come off "'x=y'". The split is at the first '=', and an empty key is
  // kept.
  auto paires = paires_cle_valeur_xdg("A=1\n# B=2\nC = \"'x=y'\"\r\nsans\n=vide\n");
  EXPECT_EQ(paires, (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"C", "x=y"}, {"", "vide"}}));
}

TEST(Maison, AfficherCheminMaison) {
  struct Cas {
    std::string maison, chemin, attendu;
  };
  std::vector<Cas> cas = {
      {"/home/léa", "/home/léa/Migration Windows/Outlook", "~/Migration Windows/Outlook"},
      {"/home/léa/", "/home/léa/Documents", "~/Documents"},
      {"/home/léa", "/home/léanne/Documents", "/home/léanne/Documents"},
      {"/home/léa", "/srv/x", "/srv/x"},
      {"/home/léa", "/home/léa", "~/"},
  };
  for (const auto& c : cas) EXPECT_EQ(afficher_chemin_maison(c.maison, c.chemin), c.attendu) << c.chemin;
}

TEST(Maison, TexteBaliseXml) {
  struct Cas {
    std::string texte, balise;
    std::optional<std::string> attendu;
  };
  std::vector<Cas> cas = {
      {"<WLANProfile><name>Maison</name></WLANProfile>", "name", "Maison"},
      {"<ns:name>Maison</ns:name>", "name", "Maison"},
      {"<name></name><name>  </name><name>Bureau</name>", "name", "Bureau"},
      {"<name>   </name>", "name", std::nullopt},
      // Only a blank element is passed over: the one found keeps its text whole.
      {"<keyMaterial>  mot de passe </keyMaterial>", "keyMaterial", "  mot de passe "},
      {"<name> </name><name>Salon </name>", "name", "Salon "},
      {"<keyMaterial>a&amp;lt;b&lt;&gt;&quot;&apos;</keyMaterial>", "keyMaterial", "a&lt;b<>\"'"},
      {"<name>Maison</name>", "(", std::nullopt},
      {"rien", "name", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(texte_balise_xml(c.texte, c.balise), c.attendu) << c.texte;
}

TEST(Maison, FondDEcran) {
  struct Cas {
    std::optional<std::string> bureau;
    std::string liste_xfce;
    std::string refus_xfce;
    std::string code_gsettings;
    bool accepte;
    std::vector<std::string> appels;
  };
  const std::string img = "/home/léa/Images/fond.jpg";
  std::vector<Cas> cas = {
      {"ubuntu:GNOME", "", "", "0", true,
       {"gsettings|set|org.gnome.desktop.background|picture-uri|file://" + img,
        "gsettings|set|org.gnome.desktop.background|picture-uri-dark|file://" + img}},
      {std::nullopt, "", "", "1", false,
       {"gsettings|set|org.gnome.desktop.background|picture-uri|file://" + img,
        "gsettings|set|org.gnome.desktop.background|picture-uri-dark|file://" + img}},
      {"X-Cinnamon", "", "", "0", true, {"gsettings|set|org.cinnamon.desktop.background|picture-uri|file://" + img}},
      {"MATE", "", "", "0", true, {"gsettings|set|org.mate.background|picture-filename|" + img}},
      {"KDE", "", "", "0", true, {"plasma-apply-wallpaperimage|" + img}},
      {"XFCE", "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/x/color\n/backdrop/s1/last-image\n", "",
       "0", true,
       {"xfconf-query|-c|xfce4-desktop|-l",
        "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitor0/workspace0/last-image|-s|" + img,
        "xfconf-query|-c|xfce4-desktop|-p|/backdrop/s1/last-image|-s|" + img}},
      {"XFCE", "/backdrop/a/last-image\n/backdrop/b/last-image\n", "/backdrop/a/last-image\n", "0", false,
       {"xfconf-query|-c|xfce4-desktop|-l", "xfconf-query|-c|xfce4-desktop|-p|/backdrop/a/last-image|-s|" + img}},
      {"XFCE", "/backdrop/x/color\n", "", "0", false, {"xfconf-query|-c|xfce4-desktop|-l"}},
  };
  for (const auto& c : cas) {
    kvt_test::FauxProgrammes faux;
    DossierTemporaire sorties;
    kvt_test::VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
    kvt_test::VariableTemporaire bureau("XDG_CURRENT_DESKTOP", c.bureau);
    // The fake reads its replies from these files: the listing printed by `-l`, the properties it
    // refuses, and the gsettings exit code.
    ecrire_fichier(sorties / "xfconf-query.liste", c.liste_xfce);
    ecrire_fichier(sorties / "xfconf-query.refus", c.refus_xfce);
    ecrire_fichier(sorties / "gsettings.code", c.code_gsettings);
    EXPECT_EQ(appliquer_fond_linux(fs::u8path(img)), c.accepte) << c.bureau.value_or("(non défini)");
    EXPECT_EQ(faux.appels(), c.appels) << c.bureau.value_or("(non défini)");
  }
}

// A home whose name is not UTF-8 (made in a Latin-1 locale): its user folders are its own, never a
// folder of another name beside it.
TEST(Maison, DossierXdgDUneMaisonAuNomNonUtf8) {
  DossierTemporaire racine;
  // The home's name holds raw bytes that are not UTF-8, and every resulting path must stay inside
  // it.
  const fs::path maison = racine / std::string("j\xE9r\xF4me");
  ecrire_fichier(maison / ".config/user-dirs.dirs",
                 "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_PICTURES_DIR=\"$HOME/Images/\"\n");
  EXPECT_EQ(dossier_xdg(maison, "Bureau"), maison / "Bureau");
  EXPECT_EQ(dossier_xdg(maison, "Images"), maison / "Images/");
}

// A user-dirs file that is no regular file (here a pipe) is not read: the restore never waits on it; the
// default folders then.
TEST(Maison, DossierXdgDUnFichierQuiNEnEstPasUn) {
  DossierTemporaire maison;
  const fs::path dirs = maison / ".config/user-dirs.dirs";
  fs::create_directories(dirs.parent_path());
  // A FIFO in place of the user-dirs file; opening it to read would wait until a writer appears.
  ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
  // Runs on another thread so that a hang shows up as a timeout rather than a stuck test.
  auto lu = std::async(std::launch::async, [&] { return dossier_xdg(maison.chemin, "Documents"); });
  const bool fini = lu.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // The future returned by `std::async` waits for its task in its destructor, so a hung read would
  // block the test's end.
  if (!fini) {
    // Lets the reader go: a writer that closes at once.
    const int fd = ::open(dirs.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_TRUE(fini);
  // The unread file leaves the default "Documents".
  EXPECT_EQ(lu.get(), maison / "Documents");
}
