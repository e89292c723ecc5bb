#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "plateforme/arret_programme.h"
#include "restauration/mots_de_passe.h"
#include "support/migration_essai.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string code = "ABCD-2345";

mode_t mode_de(const fs::path& p) {
  struct stat s {};
  ::stat(p.c_str(), &s);
  return s.st_mode & 0777;
}

}  // namespace

TEST(MotsDePasse, Dechiffrement) {
  struct Cas {
    const char* nom;
    std::vector<std::string> cles;
    std::optional<std::string> code;
    bool temporaire_utilisable;
    std::size_t fichiers;
    bool a_faire;
    std::size_t journal;
  };
  const std::vector<Cas> cas = {
      {"rien à faire", {}, std::nullopt, true, 0, false, 0},
      {"sans code", {"firefox"}, std::nullopt, true, 0, true, 0},
      {"bon code", {"firefox", "chrome"}, code, true, 2, false, 0},
      {"mauvais code", {"firefox"}, std::string("ZZZZ-2222"), true, 0, false, 1},
      {"fichier absent", {"edge"}, code, true, 0, false, 1},
      {"dossier privé impossible", {"firefox"}, code, false, 0, true, 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    kvt_test::MigrationEssai m;
    m.scelle("secrets/motsdepasse/firefox.csv.chiffre", code, "url,username,password\n");
    m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code, "name,url,username,password\n");
    kvt_test::DossierTemporaire tmp;
    kvt_test::VariableTemporaire var("TMPDIR", c.temporaire_utilisable ? tmp.chemin.string()
                                                                       : (tmp / "absent/plus/loin").string());
    Progression p;
    auto r = dechiffrer_mots_de_passe(m.dossier.chemin, c.cles, c.code, p);
    EXPECT_EQ(r.fichiers.size(), c.fichiers);
    EXPECT_EQ(r.a_faire.has_value(), c.a_faire);
    EXPECT_EQ(p.journal.lire().size(), c.journal);
    for (const auto& f : r.fichiers) {
      EXPECT_EQ(mode_de(f.chemin), 0600u);
      EXPECT_EQ(mode_de(f.chemin.parent_path()), 0700u);
    }
    // Nothing decrypted leaves no folder behind.
    if (r.fichiers.empty() && c.temporaire_utilisable) {
      EXPECT_TRUE(fs::is_empty(tmp.chemin));
    }
  }
}

// A logout or a shutdown while the decrypted files wait for their import (SIGTERM, SIGHUP, or SIGINT from a
// console) erases them, bytes first, before the program ends.
TEST(MotsDePasse, UnSignalDArretEffaceLesFichiersDechiffres) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string csv = "name,url,username,password\nbanque,https://b.example,marie,s3cret\n";
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    kvt_test::MigrationEssai m;
    m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code, csv);
    kvt_test::DossierTemporaire tmp, temoins;
    kvt_test::VariableTemporaire var("TMPDIR", tmp.chemin.string());
    EXPECT_EXIT(
        {
          if (!installer_garde_arret().ok()) std::_Exit(2);
          Progression p;
          auto r = dechiffrer_mots_de_passe(m.dossier.chemin, {"chrome"}, code, p);
          if (r.fichiers.size() != 1) std::_Exit(3);
          fs::create_hard_link(r.fichiers[0].chemin, temoins / "temoin.csv");
          ::kill(::getpid(), signal);
          for (;;) ::pause();
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_TRUE(fs::is_empty(tmp.chemin)) << "the private folder is gone";
    EXPECT_EQ(kvt_test::lire_fichier(temoins / "temoin.csv"), std::string(csv.size(), '\0'));
  }
}
