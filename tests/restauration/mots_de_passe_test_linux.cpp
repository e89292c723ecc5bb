/*
 * Linux-only checks of the decrypted password files: their permission bits, and their erasure when
 * a stop signal arrives. The second test runs the decryption in a death-test child after
 * installer_garde_arret. The child hard-links the decrypted file to a witness outside the
 * temporary folder, then signals itself. The parent reads the witness to confirm that the bytes
 * were overwritten, not just unlinked.
 */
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

const std::string code_linux = "ABCD-2345";

// Keeps only the permission bits. If stat fails, the zeroed struct makes the result 0, which fails
// the checks below.
mode_t mode_de(const fs::path& p) {
  struct stat s {};
  ::stat(p.c_str(), &s);
  return s.st_mode & 0777;
}

}  // namespace

// The decrypted files and their folder are this user's alone.
TEST(MotsDePasse, FichiersDechiffresAuSeulUtilisateur) {
  kvt_test::MigrationEssai m;
  m.scelle("secrets/motsdepasse/firefox.csv.chiffre", code_linux, "url,username,password\n");
  m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code_linux, "name,url,username,password\n");
  kvt_test::DossierTemporaire tmp;
  // TMPDIR sends the private folder into a test folder that the assertions can inspect.
  kvt_test::VariableTemporaire var("TMPDIR", tmp.chemin.string());
  Progression p;
  auto r = dechiffrer_mots_de_passe(m.dossier.chemin, {"firefox", "chrome"}, code_linux, p);
  ASSERT_EQ(r.fichiers.size(), 2u);
  for (const auto& f : r.fichiers) {
    EXPECT_EQ(mode_de(f.chemin), 0600u);
    EXPECT_EQ(mode_de(f.chemin.parent_path()), 0700u);
  }
}

// A logout or a shutdown while the decrypted files wait for their import (SIGTERM, SIGHUP, or SIGINT from a
// console) erases them, bytes first, before the program ends.
TEST(MotsDePasse, UnSignalDArretEffaceLesFichiersDechiffres) {
  // The fast style forks and runs the statement directly in the child, so the sealed test files
  // made just above are the ones it reads.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string csv = "name,url,username,password\nbanque,https://b.example,marie,s3cret\n";
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    kvt_test::MigrationEssai m;
    m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code_linux, csv);
    kvt_test::DossierTemporaire tmp, temoins;
    kvt_test::VariableTemporaire var("TMPDIR", tmp.chemin.string());
    // The exit codes 2 and 3 mark a failed setup. Only death by the same signal passes, so the
    // guard must erase the files and then end the process with that signal.
    EXPECT_EXIT(
        {
          if (!installer_garde_arret().ok()) std::_Exit(2);
          Progression p;
          auto r = dechiffrer_mots_de_passe(m.dossier.chemin, {"chrome"}, code_linux, p);
          if (r.fichiers.size() != 1) std::_Exit(3);
          fs::create_hard_link(r.fichiers[0].chemin, temoins / "temoin.csv");
          ::kill(::getpid(), signal);
          for (;;) ::pause();
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_TRUE(fs::is_empty(tmp.chemin)) << "the private folder is gone";
    // A hard link shares the file's data. The witness therefore outlives the unlinking and shows
    // csv.size() zero bytes in place of the passwords.
    EXPECT_EQ(kvt_test::lire_fichier(temoins / "temoin.csv"), std::string(csv.size(), '\0'));
  }
}
