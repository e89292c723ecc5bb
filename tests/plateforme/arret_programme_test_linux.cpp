#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plateforme/arret_programme.h"
#include "plateforme/processus.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// A folder of secrets with one file, and a second name for that file's bytes outside it.
void preparer(const fs::path& dossier, const fs::path& temoin, const std::string& contenu) {
  kvt_test::ecrire_fichier(dossier / "sous/secret.csv", contenu);
  fs::create_hard_link(dossier / "sous/secret.csv", temoin);
}

}  // namespace

// A signal that ends the program from outside first erases the registered folders, then ends it as the signal
// asks; a folder no longer registered is left alone.
TEST(ArretProgramme, UnSignalEffaceLesSecretsInscritsPuisTermine) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string contenu = "name,url,username,password\nx,https://x,moi,secret\n";
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    kvt_test::DossierTemporaire d;
    preparer(d / "inscrit", d / "temoin-inscrit", contenu);
    preparer(d / "retire", d / "temoin-retire", contenu);
    EXPECT_EXIT(
        {
          if (!installer_garde_arret().ok()) std::_Exit(2);
          InscriptionSecret inscrit = inscrire_dossier_secret(d / "inscrit");
          { InscriptionSecret retire = inscrire_dossier_secret(d / "retire"); }
          // From outside: to the process, not to this thread.
          ::kill(::getpid(), signal);
          for (;;) ::pause();
        },
        ::testing::KilledBySignal(signal), "");
    EXPECT_FALSE(fs::exists(d / "inscrit"));
    EXPECT_EQ(kvt_test::lire_fichier(d / "temoin-inscrit"), std::string(contenu.size(), '\0'));
    EXPECT_EQ(kvt_test::lire_fichier(d / "retire/sous/secret.csv"), contenu);
  }
}

// The program's own ways out erase what a worker still holds; an inscription moved keeps its folder registered.
TEST(ArretProgramme, EffacerLesSecretsInscrits) {
  kvt_test::DossierTemporaire d;
  const std::string contenu = "cle";
  preparer(d / "a", d / "temoin-a", contenu);
  preparer(d / "b", d / "temoin-b", contenu);
  InscriptionSecret a = inscrire_dossier_secret(d / "a");
  InscriptionSecret deplacee;
  {
    InscriptionSecret b = inscrire_dossier_secret(d / "b");
    deplacee = std::move(b);
  }
  effacer_secrets_inscrits();
  EXPECT_FALSE(fs::exists(d / "a"));
  EXPECT_FALSE(fs::exists(d / "b"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin-a"), std::string(3, '\0'));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin-b"), std::string(3, '\0'));
}

// Started by a program that ignores the end of its children: their exit codes are still read.
TEST(ArretProgramme, CodeDesEnfantsLuQuandLeLanceurLesIgnorait) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::vector<std::string> commande{"sh", "-c", "exit 7"};
  EXPECT_EXIT(
      {
        ::signal(SIGCHLD, SIG_IGN);
        if (!installer_garde_arret().ok()) std::_Exit(2);
        auto d = demarrer_processus(commande, false);
        if (!d.processus) std::_Exit(3);
        const EtatProcessus e = attendre_processus(*d.processus);
        std::_Exit(e.etat == Etat::Termine && e.code == 7 ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}
