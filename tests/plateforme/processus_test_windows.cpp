/*
 * Exercises the Windows side of the process layer against a real child program built with the
 * tests, whose first argument picks what it does: print its arguments in hex, exit with a code,
 * sleep, or start a grandchild. It checks that arguments reach the child byte for byte and that
 * exit codes come back as signed 32-bit values. It checks how starts are refused and which folders
 * a bare name is searched in. It then checks that polling, waiting, killing the tree, dropping or
 * giving up a record, and ending programs by name behave as the Linux tests expect, apart from the
 * killed child's code.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/processus.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

using kvt_test::DossierTemporaire;
using kvt_test::VariableTemporaire;

// The child program of these tests (tests/faux/windows/faux.cpp).
fs::path chemin_enfant() { return kvt_test::dossier_faux() / "kvt-enfant.exe"; }
// The child's path as the native text the process layer takes in a command.
std::string enfant() { return texte_natif_chemin(chemin_enfant()); }

// Everything the pipe gives until its end.
std::string lire_tout(Tube& tube) {
  std::string octets;
  std::array<char, 4096> tampon;
  for (;;) {
    // Waits up to 60 s per read; a timeout with nothing simply loops, so only the pipe's end or a
    // failure stops it.
    const Lecture l = lire_tube(tube, tampon, 60'000);
    if (l.issue == IssueLecture::Donnees) octets.append(tampon.data(), l.octets);
    if (l.issue == IssueLecture::Fin || l.issue == IssueLecture::Echec) break;
  }
  return octets;
}

// Two hex digits per byte, e.g. "é" in UTF-8 gives "c3a9", so a mismatch shows exactly which bytes
// arrived.
std::string hexa(std::string_view texte) {
  std::string r;
  for (unsigned char c : texte) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", c);
    r += h;
  }
  return r;
}

}  // namespace

// Each text reaches a real child as one argument, byte for byte, whatever it holds.
TEST(ProcessusWindows, ChaqueTexteArriveTelQuel) {
  // Cases where quoting is hard: quotes, backslashes before a quote or at the end, an empty or
  // all-space argument, tabs, newlines and non-ASCII text.
  const std::vector<std::string> arguments{
      "simple",
      "avec espace",
      "",
      "\"",
      "a\"b",
      "\"entre guillemets\"",
      "a\\\"b",
      "a\\\\\"b",
      "barre finale\\",
      "deux barres finales\\\\",
      "C:\\Program Files\\dossier\\",
      "\\\\serveur\\partage",
      "tab\tulation",
      "ligne\nsuivante",
      "é à ç",
      "\xF0\x9F\x98\x80 émoji",
      " ",
      "a b\\ c\\\"",
  };
  std::vector<std::string> commande{enfant(), "arguments"};
  commande.insert(commande.end(), arguments.begin(), arguments.end());
  auto d = demarrer_processus(commande);
  ASSERT_TRUE(d.processus) << d.echec.texte;
  const std::string sortie = lire_tout(d.processus->sortie);
  EXPECT_EQ(attendre_processus(*d.processus).code, 0);
  std::string attendu;
  // The child is expected to print one hex line per argument, in order.
  for (const auto& a : arguments) attendu += hexa(a) + "\n";
  EXPECT_EQ(sortie, attendu);
}

TEST(ProcessusWindows, CodesDeSortie) {
  struct Cas {
    std::string code;
    std::int32_t attendu;
  };
  // Codes are read as signed 32-bit: 4294967295 is 2^32 - 1 and reads as -1; 3221225477 -
  // 4294967296 gives -1073741819.
  const std::vector<Cas> cas{{"0", 0}, {"3", 3}, {"255", 255}, {"4294967295", -1}, {"3221225477", -1073741819}};
  for (const auto& c : cas) {
    std::vector<std::string> commande{enfant(), "code", c.code};
    auto d = demarrer_processus(commande);
    ASSERT_TRUE(d.processus) << d.echec.texte;
    const auto fin = attendre_processus(*d.processus);
    EXPECT_EQ(fin.etat, Etat::Termine);
    EXPECT_EQ(fin.code, c.attendu) << c.code;
    // Collected: no longer asked about.
    EXPECT_EQ(interroger_processus(*d.processus).etat, Etat::Inconnu);
  }
}

TEST(ProcessusWindows, DemarragesRefuses) {
  DossierTemporaire d;
  // A folder named "dossier.exe" must not pass for the program "dossier".
  fs::create_directory(d / "dossier.exe");
  struct Cas {
    std::vector<std::string> commande;
    int code;
    bool introuvable;
  };
  // ERROR_INVALID_PARAMETER for no command or an argument holding a NUL byte;
  // ERROR_FILE_NOT_FOUND, classed as not found, for an unknown name, the empty name, a missing
  // full path, and a name whose only ".exe" match is a folder.
  const std::vector<Cas> cas{
      {{}, ERROR_INVALID_PARAMETER, false},
      {{enfant(), std::string("a\0b", 3)}, ERROR_INVALID_PARAMETER, false},
      {{"kvt-absent-de-path"}, ERROR_FILE_NOT_FOUND, true},
      {{""}, ERROR_FILE_NOT_FOUND, true},
      {{"C:\\kvt\\absent\\programme.exe"}, ERROR_FILE_NOT_FOUND, true},
      {{texte_natif_chemin(d / "dossier")}, ERROR_FILE_NOT_FOUND, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.commande.empty() ? "(vide)" : c.commande[0]);
    auto r = demarrer_processus(c.commande);
    EXPECT_FALSE(r.processus);
    EXPECT_EQ(r.echec.code_systeme, c.code);
    EXPECT_EQ(r.echec.genre == GenreErreur::ProgrammeIntrouvable, c.introuvable);
    EXPECT_TRUE(r.echec.texte.ends_with("(os error " + std::to_string(c.code) + ")")) << r.echec.texte;
  }
}

// A bare name: the folders before PATH (the system's, or a test's), then PATH, ".exe" added to a name
// without extension; a name holding a folder is taken as it is.
TEST(ProcessusWindows, RechercheDuProgramme) {
  DossierTemporaire premier, path;
  fs::copy_file(chemin_enfant(), premier / "outil.exe");
  fs::copy_file(chemin_enfant(), path / "outil.exe");
  fs::copy_file(chemin_enfant(), path / "autre.exe");
  kvt_test::ecrire_fichier(path / "script.bat", "@echo off\r\n");
  kvt_test::ecrire_fichier(path / "texte", "rien");
  fs::create_directory(path / "dossier.exe");
  // The empty entry between the two semicolons must be kept as an empty path, as the folder list
  // checked below shows.
  VariableTemporaire variable("PATH", "C:\\kvt\\absent;;" + texte_natif_chemin(path.chemin));
  // The returned guard keeps the test's folder ahead of PATH while it lives.
  auto garde = fixer_dossiers_programmes({premier.chemin});
  struct Cas {
    std::string nom;
    std::optional<fs::path> trouve;
  };
  // "outil" is found in the first folder though PATH holds one too; a name that already has an
  // extension gets no ".exe", so "script" does not find script.bat, and a full path without
  // extension gets ".exe" added.
  const std::vector<Cas> cas{
      {"outil", premier / "outil.exe"},
      {"OUTIL.exe", premier / "OUTIL.exe"},
      {"autre", path / "autre.exe"},
      {"script.bat", path / "script.bat"},
      {"script", std::nullopt},
      {"texte", std::nullopt},
      {"dossier", std::nullopt},
      {"absent", std::nullopt},
      {"", std::nullopt},
      {texte_natif_chemin(path / "autre"), path / "autre.exe"},
      {texte_natif_chemin(path / "texte"), std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto trouve = chercher_programme(c.nom);
    ASSERT_EQ(trouve.has_value(), c.trouve.has_value());
    if (trouve) {
      EXPECT_EQ(texte_chemin(*trouve), texte_chemin(*c.trouve));
    }
  }
  auto dossiers = dossiers_path();
  ASSERT_TRUE(dossiers);
  EXPECT_EQ(*dossiers, (std::vector<fs::path>{"C:\\kvt\\absent", "", path.chemin}));
}

TEST(ProcessusWindows, DossiersDuSystemeAvantPath) {
  const auto dossiers = dossiers_programmes();
  // Exactly two folders: the system folder first, then the Windows folder.
  ASSERT_EQ(dossiers.size(), 2u);
  wchar_t systeme[MAX_PATH], windows[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(systeme, MAX_PATH), 0u);
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  EXPECT_EQ(dossiers[0], fs::path(systeme));
  EXPECT_EQ(dossiers[1], fs::path(windows));
  // A program of the system folder is found there first, whatever PATH says.
  DossierTemporaire d;
  // A copy named cmd.exe in PATH must lose to the system's own cmd.
  fs::copy_file(chemin_enfant(), d / "cmd.exe");
  VariableTemporaire variable("PATH", texte_natif_chemin(d.chemin));
  const auto cmd = chercher_programme("cmd");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(texte_chemin(*cmd), texte_chemin(fs::path(systeme) / "cmd.exe"));
}

TEST(ProcessusWindows, EtatsLectureEtArret) {
  std::vector<std::string> commande{enfant(), "dormir", "600"};
  auto d = demarrer_processus(commande);
  ASSERT_TRUE(d.processus) << d.echec.texte;
  auto& p = *d.processus;
  EXPECT_GT(p.pid, 0);
  std::array<char, 16> tampon;
  EXPECT_EQ(interroger_processus(p).etat, Etat::EnCours);
  EXPECT_EQ(lire_tube(p.sortie, tampon, 10).issue, IssueLecture::Attente);
  EXPECT_TRUE(tuer_arbre_processus(p));
  const auto fin = attendre_processus(p);
  EXPECT_EQ(fin.etat, Etat::Termine);
  // A child whose tree was killed reports exit code 1 here, not a signal-based code.
  EXPECT_EQ(fin.code, 1);
  // The pipe's end may take a while to show after the kill, hence the 60 s limit.
  EXPECT_EQ(lire_tube(p.sortie, tampon, 60'000).issue, IssueLecture::Fin);
  EXPECT_EQ(interroger_processus(p).etat, Etat::Inconnu);
}

// Killing the child's tree ends what the child started too.
TEST(ProcessusWindows, ArretDeLEnfantEtDeSonPropreEnfant) {
  DossierTemporaire d;
  const auto fichier = d / "petit-enfant.pid";
  // The child starts a grandchild and writes its pid to the file, which the test then waits to
  // read.
  std::vector<std::string> commande{enfant(), "petit-enfant", texte_natif_chemin(fichier)};
  auto lance = demarrer_processus(commande);
  ASSERT_TRUE(lance.processus) << lance.echec.texte;
  const long petit_enfant = kvt_test::lire_nombre_attendu(fichier);
  ASSERT_GT(petit_enfant, 0);
  EXPECT_TRUE(tuer_arbre_processus(*lance.processus));
  EXPECT_EQ(attendre_processus(*lance.processus).etat, Etat::Termine);
  // The grandchild is gone too, so the kill reached the whole tree and not only the child.
  EXPECT_TRUE(kvt_test::processus_termine(petit_enfant)) << petit_enfant;
}

TEST(ProcessusWindows, UnEnfantAbandonneParSonEnregistrementEstTue) {
  DossierTemporaire d;
  const auto fichier = d / "petit-enfant.pid";
  long pid = 0;
  long petit_enfant = 0;
  {
    std::vector<std::string> commande{enfant(), "petit-enfant", texte_natif_chemin(fichier)};
    auto lance = demarrer_processus(commande);
    ASSERT_TRUE(lance.processus) << lance.echec.texte;
    pid = lance.processus->pid;
    petit_enfant = kvt_test::lire_nombre_attendu(fichier);
  }
  // Dropping the record ended the child and, below, its grandchild as well.
  EXPECT_TRUE(kvt_test::processus_termine(pid));
  ASSERT_GT(petit_enfant, 0);
  EXPECT_TRUE(kvt_test::processus_termine(petit_enfant));
}

// A child given up runs on (the record no longer holds it).
TEST(ProcessusWindows, EnfantLaisse) {
  std::vector<std::string> commande{enfant(), "dormir", "600"};
  // Started without pipes; giving up sets the pid to -1, and destroying the record afterwards
  // leaves the child running.
  auto d = demarrer_processus(commande, false);
  ASSERT_TRUE(d.processus);
  EXPECT_FALSE(d.processus->sortie.ouvert());
  const long pid = d.processus->pid;
  abandonner_processus(*d.processus);
  EXPECT_EQ(d.processus->pid, -1);
  d.processus.reset();
  // The child is reopened by its pid: a zero wait that times out proves it still runs, and the
  // test then ends it itself.
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WaitForSingleObject(h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  TerminateProcess(h, 0);
  CloseHandle(h);
}

TEST(ProcessusWindows, ProgrammesEnCoursEtTerminer) {
  DossierTemporaire d;
  // The variable names the role the fake program takes, kept as the child's though the copies
  // below are renamed.
  VariableTemporaire role("KVT_FAUX_ROLE", "kvt-enfant");
  struct Cas {
    std::string programme;  // file name of the running program
    std::string demande;    // name given to terminer_programmes
    bool termine;
  };
  // The same matching as on Linux: case and a ".exe" suffix are ignored, and a prefix matches
  // nothing.
  const std::vector<Cas> cas{
      {"kvt-dormeur-a.exe", "kvt-dormeur-a", true},
      {"kvt-dormeur-b.exe", "KVT-Dormeur-B.exe", true},
      {"kvt-dormeur-d.exe", "kvt-dormeur", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.programme);
    fs::copy_file(chemin_enfant(), d / c.programme);
    std::vector<std::string> commande{texte_natif_chemin(d / c.programme), "dormir", "600"};
    auto lance = demarrer_processus(commande);
    ASSERT_TRUE(lance.processus) << lance.echec.texte;
    // Listed right after the start, with no polling as on Linux.
    const auto noms = programmes_en_cours();
    EXPECT_NE(std::find(noms.begin(), noms.end(), c.programme), noms.end());
    const std::vector<std::string> demandes{c.demande};
    EXPECT_EQ(terminer_programmes(demandes), c.termine ? 1u : 0u);
    if (c.termine) {
      // An ended program is waited for to its end; one not matched must still be running.
      EXPECT_EQ(attendre_processus(*lance.processus).etat, Etat::Termine);
    } else {
      EXPECT_EQ(interroger_processus(*lance.processus).etat, Etat::EnCours);
    }
  }
}
