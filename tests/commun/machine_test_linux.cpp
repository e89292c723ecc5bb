#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "commun/machine.h"
#include "socle/utf8.h"
#include "support/support.h"

// Unset, or not valid text: the host name file, trimmed, else "PC".
TEST(Machine, NomMachineSansVariable) {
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
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", texte_natif_chemin(d / "xdg"));
    kvt_test::VariableTemporaire appdata("APPDATA", texte_natif_chemin(d / "roaming"));
    EXPECT_EQ(dossier_donnees(), d / "xdg" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "xdg"));
    EXPECT_FALSE(std::filesystem::exists(d / "roaming"));
  }
  {
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", std::nullopt);
    kvt_test::VariableTemporaire home("HOME", texte_natif_chemin(d / "maison"));
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "maison"));
  }
  {
    // A relative XDG_CONFIG_HOME is ignored: never under the current folder.
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", "relatif");
    kvt_test::VariableTemporaire home("HOME", texte_natif_chemin(d / "maison"));
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
  }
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
