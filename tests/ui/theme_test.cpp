#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "commun/machine.h"
#include "support/support.h"
#include "ui/palette.h"
#include "ui/theme.h"

namespace fs = std::filesystem;

TEST(Palette, ValeursClairesEtSombres) {
  struct Cas {
    IndexPalette index;
    std::uint32_t claire;
    std::uint32_t sombre;
  };
  const Cas cas[] = {
      {FondPage, 0xF4F6FA, 0x13171D},      {FondProfond, 0xECEFF5, 0x0E1116},  {FondCarte, 0xFFFFFF, 0x1B2129},
      {FondEncadre, 0xF7F9FC, 0x1F262F},   {FondSaisie, 0xFFFFFF, 0x161B22},   {Bordure, 0xE1E6EE, 0x2A323D},
      {BordureForte, 0xC9D1DD, 0x3A4452},  {FondSurvol, 0xF0F3F8, 0x232B35},   {FondAttenue, 0xE2E7F0, 0x1C222B},
      {FondSelection, 0xDDE9FB, 0x1B2C44}, {Texte, 0x15202E, 0xE7ECF2},        {TexteSecondaire, 0x596577, 0xA3ADBA},
      {TexteFaible, 0x8B95A5, 0x717C8B},   {Accent, 0x1F6FD1, 0x4B91EF},       {FondAccent, 0xE7F0FC, 0x1A2A40},
      {BordureAccent, 0x9DBBE4, 0x2D4D78}, {TexteAccent, 0x1559AD, 0x8DBBF7},  {Succes, 0x1C8048, 0x4CC27F},
      {Avertissement, 0xA85F00, 0xF2A93B}, {FondAvertissement, 0xFFF2DC, 0x3A2C14}, {Separateur, 0xE3E8F0, 0x2A323D},
  };
  ASSERT_EQ(std::size(cas), palette_claire().couleurs.size());
  for (const auto& c : cas) {
    EXPECT_EQ(rgba32(palette_claire()[c.index]), (c.claire << 8) | 0xFF) << c.index;
    EXPECT_EQ(rgba32(palette_sombre()[c.index]), (c.sombre << 8) | 0xFF) << c.index;
  }
}

TEST(Theme, Depart) {
  struct Cas {
    std::optional<std::string> kvt_theme;
    std::optional<std::string> fichier;
    std::uint8_t attendu;
    bool avertissement;
  };
  const Cas cas[] = {
      {"sombre", R"({"theme": "clair"})", theme_sombre, false},
      {"clair", R"({"theme": "sombre"})", theme_clair, false},  // a set KVT_THEME hides the file
      {"autre", std::nullopt, theme_clair, false},
      {"", R"({"theme": "sombre"})", theme_clair, false},
      {std::nullopt, R"({"theme": "sombre"})", theme_sombre, false},
      {std::nullopt, R"({"theme": "clair", "autre": 1})", theme_clair, false},
      {std::nullopt, R"({"theme": "auto"})", theme_auto, false},
      {std::nullopt, R"({"theme": 1})", theme_auto, false},
      {std::nullopt, R"({"couleur": "sombre"})", theme_auto, false},
      {std::nullopt, std::nullopt, theme_auto, false},
      {std::nullopt, R"([1, 2])", theme_auto, true},
      {std::nullopt, R"({"theme": )", theme_auto, true},
      {std::nullopt, "", theme_auto, true},
  };
  for (const auto& c : cas) {
    ChoixTheme t = theme_depart(c.kvt_theme, c.fichier, "/conf/interface.json");
    EXPECT_EQ(t.theme, c.attendu) << c.kvt_theme.value_or("-") << " " << c.fichier.value_or("-");
    EXPECT_EQ(t.avertissement.has_value(), c.avertissement) << c.fichier.value_or("-");
    if (t.avertissement) {
      EXPECT_EQ(t.avertissement->rfind("/conf/interface.json illisible (", 0), 0u) << *t.avertissement;
      EXPECT_NE(t.avertissement->find("thème automatique"), std::string::npos) << *t.avertissement;
    }
  }
}

TEST(Theme, ApparenceEtCycleDuBouton) {
  struct Cas {
    std::uint8_t theme;
    PreferenceSysteme preference;
    std::uint8_t apparence;
  };
  const Cas cas[] = {
      {theme_auto, PreferenceSysteme::Aucune, 0}, {theme_auto, PreferenceSysteme::Claire, 0},
      {theme_auto, PreferenceSysteme::Sombre, 1}, {theme_clair, PreferenceSysteme::Sombre, 0},
      {theme_sombre, PreferenceSysteme::Claire, 1},
  };
  for (const auto& c : cas) EXPECT_EQ(apparence_voulue(c.theme, c.preference), c.apparence) << int(c.theme);
  EXPECT_EQ(palette_apparence(0), palette_claire());
  EXPECT_EQ(palette_apparence(1), palette_sombre());

  // Three presses from automatic: light, dark, automatic again.
  std::uint8_t t = theme_auto;
  const char* attendus[][3] = {{"soleil", "Thème : clair", "clair"},
                               {"lune", "Thème : sombre", "sombre"},
                               {"auto", "Thème : automatique", "auto"}};
  for (const auto& a : attendus) {
    t = theme_suivant(t);
    BoutonTheme b = bouton_theme(t);
    EXPECT_STREQ(b.icone, a[0]);
    EXPECT_STREQ(b.texte, a[1]);
    EXPECT_STREQ(b.valeur, a[2]);
  }
  EXPECT_EQ(t, theme_auto);
}

TEST(Theme, TexteInterface) {
  struct Cas {
    std::optional<std::string> avant;
    std::string valeur;
    std::optional<std::string> attendu;  // absent: refused
  };
  const Cas cas[] = {
      {std::nullopt, "sombre", "{\n  \"theme\": \"sombre\"\n}"},
      // Other keys kept with their values, keys in byte order, nested values as they were.
      {R"({"zeta": [1, {"b": 2, "a": 1}], "theme": "clair", "Alpha": true, "étoile": null})", "auto",
       "{\n  \"Alpha\": true,\n  \"theme\": \"auto\",\n  \"zeta\": [\n    1,\n    {\n      \"b\": 2,\n"
       "      \"a\": 1\n    }\n  ],\n  \"étoile\": null\n}"},
      {"{}", "clair", "{\n  \"theme\": \"clair\"\n}"},
      {"[1]", "clair", std::nullopt},
      {"{\"theme\": ", "clair", std::nullopt},
      {"", "clair", std::nullopt},
  };
  for (const auto& c : cas) {
    auto r = interface_avec_theme(c.avant, c.valeur);
    ASSERT_EQ(r.ok(), c.attendu.has_value()) << c.avant.value_or("-");
    if (r.ok()) {
      EXPECT_EQ(*r, *c.attendu);
      EXPECT_NE(r->back(), '\n');
    }
  }
}

TEST(Theme, EnregistrementDansLeDossierDeDonnees) {
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", (d / "conf").string());
  const fs::path fichier = d / "conf" / "KorvanetMigration" / "interface.json";

  // Reading does not create the folder; writing does.
  EXPECT_FALSE(lire_fichier_interface().contenu.has_value());
  EXPECT_FALSE(fs::exists(d / "conf"));
  ASSERT_TRUE(enregistrer_theme(theme_sombre).ok());
  EXPECT_EQ(kvt_test::lire_fichier(fichier), "{\n  \"theme\": \"sombre\"\n}");

  kvt_test::ecrire_fichier(fichier, R"({"fenetre": {"x": 3}, "theme": "sombre"})");
  ASSERT_TRUE(enregistrer_theme(theme_auto).ok());
  EXPECT_EQ(kvt_test::lire_fichier(fichier),
            "{\n  \"fenetre\": {\n    \"x\": 3\n  },\n  \"theme\": \"auto\"\n}");
  EXPECT_EQ(std::distance(fs::directory_iterator(fichier.parent_path()), fs::directory_iterator()), 1);

  // A file that does not parse is left as it is.
  kvt_test::ecrire_fichier(fichier, "{ pas du json");
  auto r = enregistrer_theme(theme_clair);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.texte_erreur().find("interface.json illisible"), std::string::npos) << r.texte_erreur();
  EXPECT_EQ(kvt_test::lire_fichier(fichier), "{ pas du json");
}

// Run as root with another user's home (sudo keeping HOME): the data folder made there and interface.json are
// that user's, who changes the theme later as themself.
TEST(Theme, EnregistrementDansLaMaisonDUnAutreUtilisateur) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour écrire dans la maison d'un autre";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54322;
  kvt_test::DossierTemporaire d;
  const fs::path maison = d / "marie";
  fs::create_directories(maison);
  ASSERT_EQ(::chown(maison.c_str(), marie, groupe), 0);
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", (maison / ".config").string());
  const fs::path fichier = maison / ".config" / "KorvanetMigration" / "interface.json";
  for (const std::uint8_t theme : {theme_sombre, theme_clair}) {
    ASSERT_TRUE(enregistrer_theme(theme).ok());
    for (const fs::path& p : {fichier.parent_path().parent_path(), fichier.parent_path(), fichier}) {
      struct stat s {};
      ASSERT_EQ(::lstat(p.c_str(), &s), 0) << p;
      EXPECT_EQ(s.st_uid, marie) << p;
      EXPECT_EQ(s.st_gid, groupe) << p;
    }
  }
  EXPECT_EQ(kvt_test::lire_fichier(fichier), "{\n  \"theme\": \"clair\"\n}");
}

// interface.json is read as outside input at start: a pipe nobody writes (which used to hang the start), a
// link and a file over the size limit read as no file, and the theme button leaves them as they are.
TEST(Theme, InterfaceRefuseeCommeAbsente) {
  struct Cas {
    const char* nom;
    std::function<void(const fs::path&, const fs::path&)> preparer;
  };
  const Cas cas[] = {
      {"tube nommé", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"lien", [](const fs::path& f, const fs::path& d) {
         kvt_test::ecrire_fichier(d / "ailleurs.json", R"({"theme": "sombre"})");
         fs::create_symlink(d / "ailleurs.json", f);
       }},
      {"trop grand", [](const fs::path& f, const fs::path&) {
         kvt_test::ecrire_fichier(f, R"({"theme": "sombre", "x": ")" + std::string(taille_max_interface, 'x') + "\"}");
       }},
  };
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", (d / "conf").string());
    const fs::path fichier = d / "conf" / "KorvanetMigration" / "interface.json";
    fs::create_directories(fichier.parent_path());
    c.preparer(fichier, d.chemin);
    auto lecture = std::async(std::launch::async, [] { return lire_fichier_interface(); });
    const bool fini = lecture.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!fini) {
      const int fd = ::open(fichier.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    ASSERT_TRUE(fini) << c.nom << " : the start waited on interface.json";
    const FichierInterface f = lecture.get();
    EXPECT_FALSE(f.contenu.has_value()) << c.nom;
    EXPECT_TRUE(f.illisible) << c.nom;
    EXPECT_EQ(theme_depart(std::nullopt, f.contenu, f.chemin).theme, theme_auto) << c.nom;
    EXPECT_FALSE(enregistrer_theme(theme_clair).ok()) << c.nom << " : left as it is";
    EXPECT_TRUE(fs::exists(fs::symlink_status(fichier))) << c.nom;
  }
}
