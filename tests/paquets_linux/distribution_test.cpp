/*
 * Tests the detection of the Linux distribution and the name checks used to build package plans.
 * os-release text is turned into a display name and a package family, its raw key/value pairs are
 * read, and distribution ids are mapped to families. The flatpak flag is found on PATH, the
 * running machine's own answer is checked, and native package names and Flatpak ids are tested for
 * validity.
 */
#include <gtest/gtest.h>

#include <set>

#include "paquets_linux/plan.h"
#include "support/support.h"

namespace {

// The name comes from PRETTY_NAME, else from NAME, else it is "Linux"; a PRETTY_NAME that is
// present but empty still wins. The family comes from ID whatever its case, else from the first
// ID_LIKE word that maps ("inconnu2" is skipped). Single or double quotes, even stacked, are
// stripped; spaces around '=', CRLF line ends and '#' lines are allowed for.
TEST(Distribution, TexteOsRelease) {
  struct Cas {
    std::string texte;
    std::string nom;
    std::string famille;
  };
  const Cas cas[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)", "debian"},
      {"PRETTY_NAME=\"Linux Mint 21.3\"\nNAME=\"Linux Mint\"\nID=linuxmint\nID_LIKE=\"ubuntu debian\"\n",
       "Linux Mint 21.3", "debian"},
      {"PRETTY_NAME=\nNAME=Fedora\nID=Fedora\n", "", "fedora"},
      {"NAME='Fedora Linux'\nID = 'fedora'\n", "Fedora Linux", "fedora"},
      {"ID=monsysteme\nID_LIKE=debian\n", "Linux", "debian"},
      {"ID=rocky-like\nID_LIKE=\"rhel centos fedora\"\n", "Linux", "fedora"},
      {"ID=inconnu\nID_LIKE=\"inconnu2 arch\"\n", "Linux", "arch"},
      {"ID=opensuse-tumbleweed\r\nPRETTY_NAME=\"openSUSE Tumbleweed\"\r\n", "openSUSE Tumbleweed", "suse"},
      {"ID=nixos\n", "Linux", ""},
      {"# ID=debian\nNAME=Solus\nID=solus\n", "Solus", ""},
      {"ID=\"\"\"arch\"'\n", "Linux", "arch"},
      {"", "Linux", ""},
      {"n'importe quoi\n=sans cle\n", "Linux", ""},
  };
  for (const auto& c : cas) {
    // The second argument is the flatpak flag, copied into the result as it is.
    auto d = distribution_os_release(c.texte, true);
    EXPECT_EQ(d.nom, c.nom) << c.texte;
    EXPECT_EQ(d.famille, c.famille) << c.texte;
    EXPECT_TRUE(d.flatpak);
  }
}

TEST(Distribution, PairesDansLOrdreDesLignes) {
  // Keys are trimmed and upper-cased, values trimmed and unquoted, and only the first '=' splits,
  // so "A=B" stays whole. Blank lines, '#' lines and lines without '=' are dropped, and repeated
  // keys are kept in line order.
  auto p = paires_os_release("  name = \"A=B\" \n\n#x=y\nsans_egal\nId=deb\nNAME=second\n");
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], (std::pair<std::string, std::string>{"NAME", "A=B"}));
  EXPECT_EQ(p[1], (std::pair<std::string, std::string>{"ID", "deb"}));
  EXPECT_EQ(p[2], (std::pair<std::string, std::string>{"NAME", "second"}));
}

TEST(Distribution, FamillesDeLaTable) {
  struct Cas {
    const char* id;
    const char* famille;
  };
  const Cas cas[] = {{"ubuntu", "debian"}, {"pop", "debian"},         {"lubuntu", "debian"},
                     {"nobara", "fedora"}, {"silverblue", "fedora"},  {"cachyos", "arch"},
                     {"sles", "suse"},     {"opensuse-leap", "suse"}, {"opensuse-", ""},
                     {"Ubuntu", ""},       {"", ""}};
  // The lookup is exact and case-sensitive: "Ubuntu", "opensuse-" and "" map to no family.
  for (const auto& c : cas) EXPECT_EQ(famille_systeme(c.id), c.famille) << c.id;
}

// The flag is set only when PATH holds a regular file named flatpak. A folder of that name, a
// missing PATH entry and an empty PATH do not set it.
TEST(Distribution, FlatpakSurLeChemin) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "avec/flatpak", "");
  std::filesystem::create_directories(d / "dossier/flatpak");
  struct Cas {
    std::string path;
    bool flatpak;
  };
  const Cas cas[] = {
      {(d / "vide").string() + ":" + (d / "avec").string(), true},
      {(d / "dossier").string(), false},  // a folder of that name is not the program
      {"", false},
  };
  for (const auto& c : cas) {
    kvt_test::VariableTemporaire path("PATH", c.path);
    EXPECT_EQ(detecter_distribution().flatpak, c.flatpak) << c.path;
  }
}

TEST(Distribution, CeSysteme) {
  // Read-only: this machine's own file gives a name and a family of the table, or an empty family.
  auto d = detecter_distribution();
  // The name is never empty, even on a system without os-release, because the fallback name is
  // "Linux".
  EXPECT_FALSE(d.nom.empty());
  const std::set<std::string> familles{"", "debian", "fedora", "arch", "suse"};
  EXPECT_TRUE(familles.count(d.famille)) << d.famille;
}

// A valid name begins with an ASCII letter or digit, then holds only letters, digits and + - . _
// characters. A leading '-' or '.' is refused, as are spaces, ';', '/', '$' and non-ASCII letters.
// The NUL case is built with an explicit length of 3 so the string is not cut at the NUL.
TEST(NomPaquet, ReglesDeValidite) {
  struct Cas {
    std::string nom;
    bool valide;
  };
  const Cas cas[] = {
      {"libreoffice-draw", true}, {"p7zip", true},   {"g++", true},     {"HandBrake-gui", true},
      {"python3.11", true},       {"0ad", true},     {"a_b", true},     {"", false},
      {"vlc player", false},      {"vlc;rm", false}, {"éditeur", false}, {"-y", false},
      {"--help", false},          {".cache", false}, {"+x", false},     {"_x", false},
      {"a/b", false},             {"a$b", false},    {std::string("a\0b", 3), false},
  };
  for (const auto& c : cas) EXPECT_EQ(nom_paquet_valide(c.nom), c.valide) << c.nom;
}

// An id needs at least three dot-separated parts, none empty, each starting with a letter
// ("org.3d.app" fails). A '-' is accepted only in the last part ("org.ex-ample.app" fails), '_' is
// accepted, and an overlong id (264 characters here) is refused.
TEST(NomPaquet, IdentifiantsFlatpak) {
  struct Cas {
    std::string id;
    bool valide;
  };
  const Cas cas[] = {
      {"org.onlyoffice.desktopeditors", true},
      {"net.lutris.Lutris", true},
      {"com.github.Some_App", true},
      {"org.example.app-name", true},
      {"org.gimp", false},
      {"--user.a.b", false},
      {"org.-x.app", false},
      {"org.ex-ample.app", false},
      {"org.3d.app", false},
      {"org..app", false},
      {"org.example.", false},
      {"org.example.app;x", false},
      {"org.example.app x", false},
      {"", false},
      {"a.b." + std::string(260, 'c'), false},
  };
  for (const auto& c : cas) EXPECT_EQ(id_flatpak_valide(c.id), c.valide) << c.id;
}

}  // namespace
