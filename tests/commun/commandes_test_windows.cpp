#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commun/commandes.h"
#include "commun/executeurs_essai.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace {

using kvt_test::DossierTemporaire;
using kvt_test::executeurs;

// The child program of these tests (tests/faux/windows/faux.cpp).
std::string enfant() { return texte_natif_chemin(kvt_test::dossier_faux() / "kvt-enfant.exe"); }

// The child writing n bytes 'o' on its standard output and m bytes 'e' on its error output, then ending
// with the code (five texts, as executer_sortie takes them).
std::vector<std::string> sorties(std::size_t n, std::size_t m, const std::string& code) {
  return {enfant(), "sorties", std::to_string(n), std::to_string(m), code};
}

}  // namespace

// A child's own exit code of -2 is not a time-out.
TEST(CommandesWindows, CodesEtSortiesDesTroisExecuteurs) {
  struct Cas {
    std::size_t sortie;
    std::size_t erreur;
    std::string code;
    std::int32_t attendu;
  };
  const std::vector<Cas> cas{
      {0, 0, "0", 0}, {3, 0, "3", 3}, {0, 2, "255", 255}, {5, 4, "7", 7}, {1, 1, "4294967294", -2},
  };
  for (const auto& x : executeurs()) {
    for (const auto& c : cas) {
      SCOPED_TRACE(std::string(x.nom) + " : " + c.code);
      const auto r = x.executer(sorties(c.sortie, c.erreur, c.code));
      EXPECT_EQ(r.code, c.attendu);
      const std::string sortie(c.sortie, 'o'), erreur(c.erreur, 'e');
      EXPECT_EQ(r.sortie + r.erreur, sortie + erreur);
      if (std::string(x.nom) != "executer_commande") {
        EXPECT_EQ(r.sortie, sortie);
        EXPECT_EQ(r.erreur, erreur);
      }
    }
  }
}

// Both pipes are drained together: a child filling the error pipe while the standard one is read does not
// wait for ever (each pipe holds 64 KiB).
TEST(CommandesWindows, DeuxMegaoctetsSurChaqueTubeSansBlocage) {
  constexpr std::size_t taille = 2 * 1024 * 1024;
  for (const auto& x : executeurs()) {
    SCOPED_TRACE(x.nom);
    const auto r = x.executer(sorties(taille, taille, "0"));
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.sortie.size() + r.erreur.size(), 2 * taille);
    if (std::string(x.nom) != "executer_commande") {
      EXPECT_EQ(r.sortie, std::string(taille, 'o'));
      EXPECT_EQ(r.erreur, std::string(taille, 'e'));
    }
  }
}

// At the time-out the child and the program it started are ended; code -2 and "délai dépassé". The
// time-out leaves the child ample time to start its own (a loaded machine starts programs slowly).
TEST(CommandesWindows, DelaiDepasseTueLEnfantEtSonPropreEnfant) {
  DossierTemporaire d;
  const auto fichier = d / "petit-enfant.pid";
  const auto debut = std::chrono::steady_clock::now();
  const auto r = executer_avec_delai({enfant(), "petit-enfant", texte_natif_chemin(fichier)}, 10);
  EXPECT_EQ(r.code, -2);
  EXPECT_EQ(r.erreur, "délai dépassé");
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
  const long petit_enfant = kvt_test::lire_nombre_attendu(fichier);
  ASSERT_GT(petit_enfant, 0);
  EXPECT_TRUE(kvt_test::processus_termine(petit_enfant)) << petit_enfant;
}

// A program that the child started and that holds the pipes does not keep the runner waiting once the
// child has ended.
TEST(CommandesWindows, UnDescendantQuiGardeLeTubeNeBloquePas) {
  for (const auto& x : executeurs()) {
    SCOPED_TRACE(x.nom);
    DossierTemporaire d;
    const auto fichier = d / "petit-enfant.pid";
    const auto r = x.executer({enfant(), "laisser", texte_natif_chemin(fichier), "-", "-"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sortie, "fini\n");
    const long petit_enfant = kvt_test::lire_nombre_attendu(fichier);
    ASSERT_GT(petit_enfant, 0);
    const HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(petit_enfant));
    ASSERT_NE(h, nullptr);
    TerminateProcess(h, 0);
    WaitForSingleObject(h, 60'000);
    CloseHandle(h);
  }
}

TEST(CommandesWindows, ProgrammeAbsent) {
  for (const std::string programme : {"kvt-programme-qui-n-existe-pas", "C:\\kvt\\absent\\programme.exe"}) {
    SCOPED_TRACE(programme);
    const auto r = executer_avec_delai({programme, "a"}, 60);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.sortie, "");
    EXPECT_TRUE(r.erreur.ends_with("(os error 2)")) << r.erreur;
    ASSERT_TRUE(r.echec);
    EXPECT_EQ(r.echec->genre, GenreErreur::ProgrammeIntrouvable);
    const auto s = executer_sortie(programme, "a", "b", "c", "d");
    EXPECT_EQ(s.code, -1);
    EXPECT_EQ(s.erreur, r.erreur);
    const auto t = executer_commande({programme, "a"});
    EXPECT_EQ(t.code, 127);
    EXPECT_EQ(t.texte, "introuvable");
  }
}

// Children started together each get their own pipes, and only theirs.
TEST(CommandesWindows, ExecutionsSimultanees) {
  std::vector<std::thread> fils;
  std::vector<ResultatCommande> resultats(6);
  for (std::size_t i = 0; i < resultats.size(); ++i)
    fils.emplace_back([&, i] {
      resultats[i] = executer_avec_delai({enfant(), "sorties", std::to_string(i + 1), std::to_string(i + 2), "0"}, 120);
    });
  for (auto& f : fils) f.join();
  for (std::size_t i = 0; i < resultats.size(); ++i) {
    EXPECT_EQ(resultats[i].code, 0);
    EXPECT_EQ(resultats[i].sortie, std::string(i + 1, 'o'));
    EXPECT_EQ(resultats[i].erreur, std::string(i + 2, 'e'));
  }
}

// Text arguments with spaces, quotes, backslashes and accents reach the child through the runners too.
TEST(CommandesWindows, ArgumentsParLesExecuteurs) {
  const auto r = executer_avec_delai({enfant(), "arguments", "é \"x\"", "fin\\"}, 60);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.sortie, "c3a920227822\n66696e5c\n");
}
