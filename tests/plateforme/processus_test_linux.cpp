/*
 * Exercises the Linux side of the process layer: starting children with or without output pipes
 * and for another user, reading their pipes, polling, waiting, killing and giving them up,
 * searching PATH, listing and ending running programs by name, opening a file for the user, the
 * sleep lock, and exclusive file creation. Each test builds its own fixtures with the support
 * helpers (temporary folders, variables restored when their scope ends, fake programs). It checks
 * through /proc where the layer's own answer is not enough. A record dropped without being given
 * up takes its child down with it, and a collected child then reads as Inconnu.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/bureau.h"
#include "plateforme/fichier_exclusif.h"
#include "plateforme/plateforme.h"
#include "plateforme/processus.h"
#include "support/support.h"

namespace {

using kvt_test::DossierTemporaire;
using kvt_test::VariableTemporaire;

// A zombie still has a /proc entry, so false here also means the process was collected, not only
// that it ended.
bool existe_proc(long pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

}  // namespace

// The order matters: the first poll and the 10 ms read see a sleeping child with no output yet;
// only after the kill and the wait does the pipe report its end, its write side having closed with
// the child.
TEST(Processus, EtatsLectureEtArret) {
  std::vector<std::string> commande{"sleep", "600"};
  auto d = demarrer_processus(commande);
  ASSERT_TRUE(d.processus) << d.echec.texte;
  auto& p = *d.processus;
  std::array<char, 16> tampon;
  EXPECT_EQ(interroger_processus(p).etat, Etat::EnCours);
  EXPECT_EQ(lire_tube(p.sortie, tampon, 10).issue, IssueLecture::Attente);
  EXPECT_TRUE(tuer_arbre_processus(p));
  auto fin = attendre_processus(p);
  EXPECT_EQ(fin.etat, Etat::Termine);
  // 128 + 9: a child ended by signal 9 reports its code shell-style, as 137.
  EXPECT_EQ(fin.code, 128 + 9);
  // A longer wait than before, so the pipe's end has time to be seen after the child's death.
  EXPECT_EQ(lire_tube(p.sortie, tampon, 1000).issue, IssueLecture::Fin);
  // Collected: no longer ours to ask about.
  EXPECT_EQ(interroger_processus(p).etat, Etat::Inconnu);
}

TEST(Processus, UnEnfantAbandonneEstTueEtCollecte) {
  // The pid is kept outside the block so the child can still be looked up once its record is
  // destroyed.
  long pid = 0;
  {
    std::vector<std::string> commande{"sleep", "600"};
    auto d = demarrer_processus(commande);
    ASSERT_TRUE(d.processus);
    pid = d.processus->pid;
    EXPECT_TRUE(existe_proc(pid));
  }
  // Destroying the record both killed the child and collected it; a zombie would still have its
  // /proc entry.
  EXPECT_FALSE(existe_proc(pid));
}

// A child given up is no longer the record's (its end does not kill it) and is collected when it ends.
TEST(Processus, EnfantLaisseAUnFilQuiLeCollecte) {
  // A short sleep, so the child ends on its own soon after it is given up.
  std::vector<std::string> commande{"sleep", "0.3"};
  auto d = demarrer_processus(commande);
  ASSERT_TRUE(d.processus);
  const long pid = d.processus->pid;
  abandonner_processus(*d.processus);
  // Giving up clears the pid to -1, so the record's later destruction no longer reaches the child.
  EXPECT_EQ(d.processus->pid, -1);
  d.processus.reset();
  EXPECT_TRUE(existe_proc(pid));  // running on
  // The /proc entry going away proves something collected the child after its end.
  EXPECT_TRUE(kvt_test::attendre_que([&] { return !existe_proc(pid); }));  // ended and collected: not left as a zombie
}

// One refused start: the command, the errno expected both in code_systeme and in the text's "(os
// error N)" tail, and whether the failure is classed as program not found.
struct DemarrageRefuse {
  std::vector<std::string> commande;
  int code;
  bool introuvable;
};

// Each command is refused by `demarrer`, with its system code and its reason.
template <class Demarrer>
void verifier_refus(const std::vector<DemarrageRefuse>& cas, Demarrer demarrer) {
  for (const auto& c : cas) {
    // Each case is named by its program, or "(vide)" for the empty command, which has no first
    // element to show.
    SCOPED_TRACE(c.commande.empty() ? "(vide)" : c.commande[0]);
    auto d = demarrer(c.commande);
    EXPECT_FALSE(d.processus);
    EXPECT_EQ(d.echec.code_systeme, c.code);
    EXPECT_EQ(d.echec.genre == GenreErreur::ProgrammeIntrouvable, c.introuvable);
    // For example "(os error 2)" for a name not found in PATH.
    EXPECT_TRUE(d.echec.texte.ends_with("(os error " + std::to_string(c.code) + ")")) << d.echec.texte;
  }
}

TEST(Processus, DemarragesRefuses) {
  // 22 is EINVAL (no command, or an argument holding a NUL byte), 2 is ENOENT (a name not in PATH,
  // or the empty name), 13 is EACCES (a directory given as the program).
  verifier_refus(
      {
          {{}, 22, false},
          {{"echo", std::string("a\0b", 3)}, 22, false},
          {{"kvt-absent-de-path"}, 2, true},
          {{""}, 2, true},
          {{"/etc"}, 13, false},
      },
      [](const std::vector<std::string>& commande) { return demarrer_processus(commande); });
}

// Run as root for another user: the child is that user, and what it may not start is refused as for the
// program's user, its reason given.
TEST(Processus, EnfantPourUnAutreUtilisateur) {
  // Changing a child's user takes root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour lancer un programme pour un autre utilisateur";
  DossierTemporaire maison, ferme;
  // The home folder is handed to the child's uid and gid so the child can work in it.
  ASSERT_EQ(::chown(maison.chemin.c_str(), 54321, 54322), 0);
  // The first pair is the uid and gid the child runs as; the folder becomes its HOME and working
  // directory.
  const UtilisateurEnfant marie{{54321, 54322}, maison.chemin};
  kvt_test::ecrire_fichier(ferme / "outil", "#!/bin/sh\nexit 0\n");
  // The script and then its folder are left owner-only for root, so the other user can neither
  // enter the folder nor run the script; this gives the last refusal below.
  std::filesystem::permissions(ferme / "outil", std::filesystem::perms::owner_all);
  std::filesystem::permissions(ferme.chemin, std::filesystem::perms::owner_all);

  // The shell prints its uid, groups, HOME and working directory, then exits with 3 to show that
  // the exit code comes back.
  std::vector<std::string> qui{"sh", "-c", "echo \"$(id -u) $(id -G) $HOME $(pwd)\"; exit 3"};
  auto d = demarrer_processus_pour(marie, qui);
  ASSERT_TRUE(d.processus) << d.echec.texte;
  std::string sortie;
  std::array<char, 256> tampon;
  // Reads until the pipe gives anything but data: its end, a failure or a 10 s wait with nothing.
  for (;;) {
    auto l = lire_tube(d.processus->sortie, tampon, 10000);
    if (l.issue != IssueLecture::Donnees) break;
    sortie.append(tampon.data(), l.octets);
  }
  const auto fin = attendre_processus(*d.processus);
  EXPECT_EQ(fin.code, 3);
  // Only group 54322 is listed, so no groups of root's carried over, and both HOME and the working
  // directory are the home folder.
  EXPECT_EQ(sortie, "54321 54322 " + maison.chemin.string() + " " + maison.chemin.string() + "\n");

  // A child running as another user is still killed through the tree and reports 128 + 9.
  std::vector<std::string> long_{"sleep", "600"};
  auto l = demarrer_processus_pour(marie, long_);
  ASSERT_TRUE(l.processus);
  EXPECT_TRUE(tuer_arbre_processus(*l.processus));
  EXPECT_EQ(attendre_processus(*l.processus).code, 128 + 9);

  // The same refusals as for the program's own user, plus the owner-only script, which the other
  // user may not run.
  verifier_refus(
      {
          {{}, 22, false},
          {{"echo", std::string("a\0b", 3)}, 22, false},
          {{"kvt-absent-de-path"}, 2, true},
          {{"/etc"}, 13, false},
          {{(ferme / "outil").string()}, 13, false},
      },
      [&](const std::vector<std::string>& commande) { return demarrer_processus_pour(marie, commande); });
}

TEST(Processus, SansSortiesLesTubesRestentFermes) {
  std::vector<std::string> commande{"sh", "-c", "echo perdu"};
  // false asks for no output pipes, so the child's echo is not captured.
  auto d = demarrer_processus(commande, false);
  ASSERT_TRUE(d.processus);
  EXPECT_FALSE(d.processus->sortie.ouvert());
  EXPECT_FALSE(d.processus->erreur.ouvert());
  // Waiting still works without pipes and returns the child's exit code.
  EXPECT_EQ(attendre_processus(*d.processus).code, 0);
}

TEST(Processus, CheminDeRecherche) {
  DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "outil", "#!/bin/sh\n");
  std::filesystem::permissions(d / "outil", std::filesystem::perms::owner_all);
  kvt_test::ecrire_fichier(d / "texte", "rien\n");
  std::filesystem::create_directory(d / "dossier");
  // PATH begins with a missing folder, which the search has to step over.
  VariableTemporaire path("PATH", "/kvt/absent:" + d.chemin.string());

  struct Cas {
    std::string nom;
    std::optional<std::filesystem::path> trouve;
  };
  // Only an executable regular file is found: a plain file, a directory, an unknown name or the
  // empty name give nothing; a full path is accepted when it names the executable.
  const std::vector<Cas> cas{
      {"outil", d / "outil"},
      {"texte", std::nullopt},
      {"dossier", std::nullopt},
      {"absent", std::nullopt},
      {"", std::nullopt},
      {(d / "outil").string(), d / "outil"},
      {(d / "texte").string(), std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(chercher_programme(c.nom), c.trouve);
  }
  auto dossiers = dossiers_path();
  ASSERT_TRUE(dossiers);
  EXPECT_EQ(*dossiers, (std::vector<std::filesystem::path>{"/kvt/absent", d.chemin}));
  {
    // An empty entry between two colons is kept as an empty path, not dropped.
    VariableTemporaire vide("PATH", "a::b");
    EXPECT_EQ(*dossiers_path(), (std::vector<std::filesystem::path>{"a", "", "b"}));
  }
  {
    // With PATH unset there is no folder list, yet sh is still found, so the search does not rest
    // on PATH alone.
    VariableTemporaire sans("PATH", std::nullopt);
    EXPECT_FALSE(dossiers_path());
    EXPECT_TRUE(chercher_programme("sh"));
  }
}

TEST(Processus, ProgrammesEnCours) {
  DossierTemporaire d;
  auto dormeur = d / "kvt-dormeur-test";
  // A renamed copy of sleep gives a process name that only this test uses.
  std::filesystem::copy_file("/bin/sleep", dormeur);
  std::filesystem::permissions(dormeur, std::filesystem::perms::owner_all);
  std::vector<std::string> commande{dormeur.string(), "600"};
  auto lance = demarrer_processus(commande);
  ASSERT_TRUE(lance.processus) << lance.echec.texte;
  // The child may still be between spawn and exec for a moment.
  std::vector<std::string> noms;
  // Polls until the new name shows, keeping the last list for the checks that follow.
  EXPECT_TRUE(kvt_test::attendre_que([&] {
    noms = programmes_en_cours();
    return std::find(noms.begin(), noms.end(), "kvt-dormeur-test") != noms.end();
  }));
  // The test program itself must be listed by its executable's file name.
  auto moi = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_NE(std::find(noms.begin(), noms.end(), moi), noms.end()) << moi;
  // No kernel thread.
  EXPECT_EQ(std::count_if(noms.begin(), noms.end(), [](const std::string& n) { return n.starts_with("kworker"); }),
            0);
}

TEST(Processus, TerminerLesProgrammesNommes) {
  DossierTemporaire d;
  struct Cas {
    std::string programme;  // name of the running program
    std::string demande;    // name given to terminer_programmes
    bool termine;
  };
  // Matching ignores case and a ".exe" suffix on either side, but needs the whole name: a prefix
  // or a longer name ends nothing.
  const std::vector<Cas> cas{
      {"kvt-dormeur-a", "kvt-dormeur-a", true},
      {"kvt-dormeur-b", "KVT-Dormeur-B.exe", true},
      {"kvt-dormeur-c.exe", "kvt-dormeur-c", true},
      {"kvt-dormeur-d", "kvt-dormeur", false},
      {"kvt-dormeur-e", "kvt-dormeur-e2.exe", false},
  };
  for (const auto& c : cas) {
    auto dormeur = d / c.programme;
    // Each case runs its own copy of sleep, named as that case's program.
    std::filesystem::copy_file("/bin/sleep", dormeur);
    std::filesystem::permissions(dormeur, std::filesystem::perms::owner_all);
    std::vector<std::string> commande{dormeur.string(), "600"};
    auto lance = demarrer_processus(commande);
    ASSERT_TRUE(lance.processus) << lance.echec.texte;
    // The child may still be between spawn and exec for a moment.
    ASSERT_TRUE(kvt_test::attendre_que([&] {
      auto noms = programmes_en_cours();
      return std::find(noms.begin(), noms.end(), c.programme) != noms.end();
    })) << c.programme;
    const std::vector<std::string> demandes{c.demande};
    // terminer_programmes answers how many programs it ended: 1 or 0 here.
    EXPECT_EQ(terminer_programmes(demandes), c.termine ? 1u : 0u) << c.programme;
    // A program asked to end is waited for (the look that sees it ended collects it); one that was not is
    // looked at once.
    EtatProcessus etat;
    if (c.termine)
      (void)kvt_test::attendre_que([&] {
        etat = interroger_processus(*lance.processus);
        return etat.etat == Etat::Termine;
      });
    else
      etat = interroger_processus(*lance.processus);
    if (c.termine) {
      EXPECT_EQ(etat.etat, Etat::Termine) << c.programme;
      // 128 + SIGTERM: the program was asked to end with SIGTERM, not killed with signal 9.
      EXPECT_EQ(etat.code, 128 + SIGTERM) << c.programme;
    } else {
      EXPECT_EQ(etat.etat, Etat::EnCours) << c.programme;
    }
  }
}

TEST(Processus, OuvrirPourUtilisateur) {
  kvt_test::FauxProgrammes faux;
  struct Cas {
    std::filesystem::path chemin;
    std::string argument;
  };
  // A path with spaces, a semicolon, a quote and "$(x)" reaches the opener as one unchanged
  // argument; a relative name starting with "-" is passed as "./-option" so it cannot be read as
  // an option.
  const std::vector<Cas> cas{
      {"/tmp/Mes documents/a b;c'd $(x).html", "/tmp/Mes documents/a b;c'd $(x).html"},
      {"-option", "./-option"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.chemin);
    // The log is removed first so each case sees only its own call.
    std::filesystem::remove(faux.fichier_journal());
    EXPECT_TRUE(ouvrir_pour_utilisateur(c.chemin).ok());
    // The opener runs on its own; give it time to log.
    std::vector<std::string> appels;
    (void)kvt_test::attendre_que([&] {
      appels = faux.appels();
      return !appels.empty();
    });
    // The fake opener logs its name and its argument joined by "|".
    EXPECT_EQ(appels, std::vector<std::string>{"xdg-open|" + c.argument});
  }
  DossierTemporaire vide;
  // With a PATH holding no opener, the failure names the path and carries ENOENT.
  VariableTemporaire path("PATH", vide.chemin.string());
  auto r = ouvrir_pour_utilisateur("/tmp/x.html");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.texte_erreur(), "Impossible d'ouvrir /tmp/x.html : No such file or directory (os error 2)");
}

TEST(Processus, EveilEtAdministrateur) {
  {
    DossierTemporaire vide;
    // With no inhibitor program in PATH, keeping the computer awake is unavailable and a guard
    // made then stays inactive.
    VariableTemporaire path("PATH", vide.chemin.string());
    auto r = maintenir_eveil(true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.texte_erreur(), texte_non_disponible);
    GardeEveil garde;
    EXPECT_FALSE(garde.actif);
  }
  // The system's answer is saved first so the override can be seen to go away.
  bool systeme = est_administrateur();
  for (bool v : {true, false}) {
    remplacer_administrateur(v);
    EXPECT_EQ(est_administrateur(), v);
  }
  // nullopt removes the override and brings back the system's answer.
  remplacer_administrateur(std::nullopt);
  EXPECT_EQ(est_administrateur(), systeme);
}

// The session's sleep lock is held by one "systemd-inhibit" while any job keeps the computer awake, and let
// go with the last of them.
TEST(Processus, EveilTenuParSystemdInhibit) {
  kvt_test::FauxInhibiteur faux;
  const std::string appel = kvt_test::FauxInhibiteur::appel_attendu();
  {
    GardeEveil capture;
    EXPECT_TRUE(capture.actif);
    // The lock is taken in the background, so the fake is polled with a longer limit until it
    // reports being held.
    ASSERT_TRUE(kvt_test::attendre_que([&] { return faux.tient(); }, 60));
    {
      GardeEveil reception;
      EXPECT_TRUE(reception.actif);
    }
    EXPECT_TRUE(faux.tient()) << "held while a job still runs";
    // The second guard started no call of its own: one inhibitor served both jobs.
    EXPECT_EQ(faux.appels(), appel);
  }
  EXPECT_FALSE(faux.tient()) << "let go with the last job";
  {
    GardeEveil encore;
    // A new guard after the lock was let go starts a second call.
    EXPECT_TRUE(kvt_test::attendre_que([&] { return faux.appels() == appel + appel; }, 60)) << "taken again";
  }
  EXPECT_FALSE(faux.tient());
}

TEST(FichierExclusif, CreeNeufOuRefuse) {
  DossierTemporaire d;
  auto neuf = d / "neuf.ps1";
  // Content with a NUL byte inside is written whole, and the new file is readable and writable by
  // its owner only.
  ASSERT_TRUE(creer_fichier_exclusif(neuf, std::string("a\0b", 3)).ok());
  EXPECT_EQ(kvt_test::lire_fichier(neuf), std::string("a\0b", 3));
  EXPECT_EQ(std::filesystem::status(neuf).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // An existing file keeps its content; a link, even dangling, is not followed.
  auto existant = d / "existant";
  kvt_test::ecrire_fichier(existant, "garde");
  std::filesystem::create_symlink(d / "cible", d / "lien");
  std::filesystem::create_symlink(existant, d / "lien_existant");
  struct Cas {
    std::filesystem::path chemin;
  };
  // Each is refused: an existing file, a dangling link, a link to an existing file, and a path
  // whose folder does not exist.
  for (const auto& c : std::vector<Cas>{{existant}, {d / "lien"}, {d / "lien_existant"}, {d / "absent" / "x"}}) {
    SCOPED_TRACE(c.chemin);
    auto r = creer_fichier_exclusif(c.chemin, "nouveau");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.texte_erreur().starts_with("Écriture impossible (" + c.chemin.string() + ") : ")) << r.texte_erreur();
  }
  // The existing file kept its content, and the dangling link's target was never created through
  // it.
  EXPECT_EQ(kvt_test::lire_fichier(existant), "garde");
  EXPECT_FALSE(std::filesystem::exists(d / "cible"));
}

TEST(Processus, LesTubesNePassentPasAuxAutresEnfants) {
  std::vector<std::string> premier{"sleep", "600"};
  auto p1 = demarrer_processus(premier);
  ASSERT_TRUE(p1.processus);
  std::vector<std::string> tubes;
  // Records the /proc target of each pipe held by the first child's record, a "pipe:[…]" name.
  for (const Tube* t : {&p1.processus->sortie, &p1.processus->erreur})
    tubes.push_back(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(t->poignee)).string());

  // The second child lists the targets of its descriptors.
  std::vector<std::string> second{"sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done; exit 0"};
  auto p2 = demarrer_processus(second);
  ASSERT_TRUE(p2.processus);
  std::string sortie;
  std::array<char, 4096> tampon;
  for (;;) {
    auto l = lire_tube(p2.processus->sortie, tampon, 10000);
    if (l.issue != IssueLecture::Donnees) break;
    sortie.append(tampon.data(), l.octets);
  }
  EXPECT_EQ(attendre_processus(*p2.processus).code, 0);
  // The second child does hold pipes of its own, but none of the first child's, so those
  // descriptors were not inherited.
  EXPECT_NE(sortie.find("pipe:"), std::string::npos) << sortie;
  for (const auto& t : tubes) EXPECT_EQ(sortie.find(t), std::string::npos) << t << "\n" << sortie;
}

TEST(Processus, ChercherDansPath) {
  DossierTemporaire a, b;
  kvt_test::ecrire_fichier(b / "firefox", "#!/bin/sh\n");  // not executable: still found
  std::filesystem::create_directory(a / "librewolf");
  std::filesystem::create_symlink(b / "firefox", a / "lien-firefox");
  struct Cas {
    std::optional<std::string> path;
    std::string nom;
    bool trouve;
  };
  const std::string deux = a.chemin.string() + ":" + b.chemin.string();
  // Unlike chercher_programme, this only asks whether the name is present in a PATH folder: a
  // non-executable file and a link to it count, a directory does not, and nothing is found without
  // PATH.
  std::vector<Cas> cas = {
      {deux, "firefox", true},         {deux, "lien-firefox", true}, {deux, "librewolf", false},
      {deux, "zen", false},            {std::nullopt, "firefox", false}, {a.chemin.string(), "firefox", false},
  };
  for (const auto& c : cas) {
    // PATH is set for each case, nullopt meaning unset, and restored at the end of each pass.
    kvt_test::VariableTemporaire path("PATH", c.path);
    EXPECT_EQ(chercher_dans_path(c.nom), c.trouve) << c.nom << " " << c.path.value_or("(sans PATH)");
  }
}
