#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>

#include "commun/machine.h"
#include "support/support.h"

TEST(Machine, HexAleatoire) {
  struct Cas {
    std::size_t octets;
  };
  for (const auto& c : {Cas{0}, Cas{4}, Cas{6}, Cas{32}}) {
    auto h = hex_aleatoire(c.octets);
    EXPECT_EQ(h.size(), 2 * c.octets);
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](char x) { return (x >= '0' && x <= '9') || (x >= 'a' && x <= 'f'); }))
        << h;
  }
  std::set<std::string> vus;
  for (int i = 0; i < 50; ++i) vus.insert(hex_aleatoire(16));
  EXPECT_EQ(vus.size(), 50u);
  EXPECT_NE(hex_aleatoire(16), std::string(32, '0'));
}

TEST(Machine, NomMachine) {
  {
    kvt_test::VariableTemporaire v("COMPUTERNAME", "PC-ÉLODIE");
    EXPECT_EQ(nom_machine(), "PC-ÉLODIE");
  }
  {
    kvt_test::VariableTemporaire v("COMPUTERNAME", "");
    EXPECT_EQ(nom_machine(), "");
  }
  // Unset, or not valid text: the host name file, trimmed, else "PC".
  for (std::optional<std::string> valeur : {std::optional<std::string>(), std::optional<std::string>("\xff")}) {
    kvt_test::VariableTemporaire v("COMPUTERNAME", valeur);
    std::string attendu = "PC";
    std::ifstream f("/etc/hostname");
    if (f) {
      std::ostringstream s;
      s << f.rdbuf();
      attendu = s.str();
      attendu.erase(0, attendu.find_first_not_of(" \t\r\n"));
      attendu.erase(attendu.find_last_not_of(" \t\r\n") + 1);
    }
    EXPECT_EQ(nom_machine(), attendu);
    EXPECT_EQ(nom_machine().find_first_of(" \n"), std::string::npos);
  }
}

TEST(Machine, DossierDonnees) {
  kvt_test::DossierTemporaire d;
  {
    // The configuration folder of XDG, never APPDATA on Linux; reading the path creates nothing.
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", (d / "xdg").string());
    kvt_test::VariableTemporaire appdata("APPDATA", (d / "roaming").string());
    EXPECT_EQ(dossier_donnees(), d / "xdg" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "xdg"));
    EXPECT_FALSE(std::filesystem::exists(d / "roaming"));
  }
  {
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", std::nullopt);
    kvt_test::VariableTemporaire home("HOME", (d / "maison").string());
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "maison"));
  }
  {
    // A relative XDG_CONFIG_HOME is ignored: never under the current folder.
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", "relatif");
    kvt_test::VariableTemporaire home("HOME", (d / "maison").string());
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
  }
}

TEST(Machine, LireInterface) {
  struct Cas {
    std::optional<std::string> contenu;  // absent: no file
    std::size_t nombre_cles;
  };
  const Cas cas[] = {
      {std::nullopt, 0},
      {R"({"theme": "sombre", "autre": [1, 2]})", 2},
      {"[1, 2, 3]", 0},
      {"\"sombre\"", 0},
      {"{\"theme\": ", 0},
      {"", 0},
  };
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
    if (c.contenu) kvt_test::ecrire_fichier(d / "KorvanetMigration/interface.json", *c.contenu);
    auto m = lire_interface();
    EXPECT_EQ(m.size(), c.nombre_cles) << c.contenu.value_or("(absent)");
    if (c.nombre_cles) {
      EXPECT_EQ(m.at("theme"), "sombre");
    }
  }
  // A folder in place of the file.
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
  std::filesystem::create_directories(d / "KorvanetMigration/interface.json");
  EXPECT_TRUE(lire_interface().empty());
}

// interface.json is outside input: a pipe that nobody writes, a link (to /dev/zero or to a real settings
// file) and a file over the size limit are refused without waiting and read as missing.
TEST(Machine, LireInterfaceRefuseCeQuiNestPasUnPetitFichier) {
  struct Cas {
    const char* nom;
    std::function<void(const std::filesystem::path&, const std::filesystem::path&)> preparer;
  };
  const std::string reglage = R"({"theme": "sombre"})";
  const Cas cas[] = {
      {"tube nommé", [](const auto& f, const auto&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"lien vers /dev/zero", [](const auto& f, const auto&) { std::filesystem::create_symlink("/dev/zero", f); }},
      {"lien vers un vrai réglage",
       [&](const auto& f, const auto& d) {
         kvt_test::ecrire_fichier(d / "ailleurs.json", reglage);
         std::filesystem::create_symlink(d / "ailleurs.json", f);
       }},
      {"fichier trop grand",
       [](const auto& f, const auto&) {
         kvt_test::ecrire_fichier(f, R"({"theme": "sombre", "x": ")" + std::string(taille_max_interface, 'x') + "\"}");
       }},
  };
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
    const auto fichier = d / "KorvanetMigration" / "interface.json";
    std::filesystem::create_directories(fichier.parent_path());
    c.preparer(fichier, d.chemin);
    auto lecture = std::async(std::launch::async, [] { return lire_interface(); });
    const bool fini = lecture.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!fini) {
      // Let a reader stuck on the pipe go: a writer comes and leaves at once.
      const int fd = ::open(fichier.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    ASSERT_TRUE(fini) << c.nom << " : the start waited on interface.json";
    EXPECT_TRUE(lecture.get().empty()) << c.nom;
  }
  // Just under the limit, the file is read.
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
  const std::string juste = R"({"theme": "sombre", "x": ")";
  kvt_test::ecrire_fichier(d / "KorvanetMigration" / "interface.json",
                           juste + std::string(taille_max_interface - juste.size() - 2, 'x') + "\"}");
  EXPECT_EQ(lire_interface().size(), 2u);
}
