#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commun/commandes.h"
#include "commun/executeurs_essai.h"
#include "plateforme/arret_programme.h"
#include "support/support.h"

namespace {

using kvt_test::DossierTemporaire;
using kvt_test::executeurs;

// A shell script as five texts (what executer_sortie takes): $1 is `argument`.
std::vector<std::string> sh(const std::string& script, const std::string& argument = "-") {
  return {"sh", "-c", script, "sh", argument};
}

// Fields of /proc/<pid>/stat after the command name.
std::vector<std::string> champs_stat(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string ligne;
  if (!std::getline(f, ligne)) return {};
  auto fin_nom = ligne.rfind(')');
  if (fin_nom == std::string::npos) return {};
  std::vector<std::string> champs;
  std::istringstream s(ligne.substr(fin_nom + 1));
  for (std::string c; s >> c;) champs.push_back(c);
  return champs;
}

// Gone, or dead and waiting to be collected by whoever adopted it.
bool processus_mort(long pid) {
  return kvt_test::attendre_que([&] {
    auto champs = champs_stat(pid);
    return champs.empty() || champs[0] == "Z" || champs[0] == "X";
  });
}

// The pid a script wrote to the file; waits for it unless `attendre` is false.
long lire_pid(const std::filesystem::path& fichier, bool attendre = true) {
  long pid = 0;
  auto lu = [&] {
    std::ifstream f(fichier);
    return f >> pid && pid > 0;
  };
  if (attendre ? kvt_test::attendre_que(lu) : lu()) return pid;
  return 0;
}

}  // namespace

TEST(Commandes, CodesEtSortiesDesTroisExecuteurs) {
  struct Cas {
    std::string script;
    std::int32_t code;
    std::string sortie;
    std::string erreur;
  };
  const std::vector<Cas> cas{
      {"exit 0", 0, "", ""},
      {"exit 3", 3, "", ""},
      {"exit 255", 255, "", ""},
      {"echo a; echo b >&2", 0, "a\n", "b\n"},
      {"echo b >&2; echo a; exit 7", 7, "a\n", "b\n"},
      // Death by a signal: 128 + the signal number.
      {"kill -KILL $$", 137, "", ""},
      {"kill -TERM $$", 143, "", ""},
      // Standard input is the null device: nothing to read.
      {"if read l; then echo lu; else echo vide; fi", 0, "vide\n", ""},
      // UTF-8 output is kept as it is.
      {"printf 'caf\\303\\251'", 0, "café", ""},
  };
  for (const auto& x : executeurs()) {
    for (const auto& c : cas) {
      SCOPED_TRACE(std::string(x.nom) + " : " + c.script);
      auto r = x.executer(sh(c.script));
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.sortie + r.erreur, c.sortie + c.erreur);
      if (std::string(x.nom) != "executer_commande") {
        EXPECT_EQ(r.sortie, c.sortie);
        EXPECT_EQ(r.erreur, c.erreur);
      }
    }
  }
}

TEST(Commandes, ChaqueTexteArriveCommeUnArgument) {
  const std::vector<std::string> arguments{"a b", "", "\"guillemets\" et 'apostrophes'", "$HOME;ls|*", "é\\n"};
  std::vector<std::string> commande{"printf", "[%s]\\n"};
  std::string attendu;
  for (const auto& a : arguments) {
    commande.push_back(a);
    attendu += "[" + a + "]\n";
  }
  auto r = executer_avec_delai(commande, 60);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.sortie, attendu);
  auto r2 = executer_avec_delai({"printf", "[%s]", "un deux"}, 60);
  EXPECT_EQ(r2.sortie, "[un deux]");
}

TEST(Commandes, LEnfantMeneSonPropreGroupe) {
  // Field 3 after the name is the process group.
  auto r = executer_avec_delai({"sh", "-c", "echo $$; cut -d' ' -f5 /proc/$$/stat"}, 60);
  ASSERT_EQ(r.code, 0);
  std::istringstream s(r.sortie);
  std::string pid, groupe;
  s >> pid >> groupe;
  EXPECT_FALSE(pid.empty());
  EXPECT_EQ(pid, groupe);
}

TEST(Commandes, DixMegaoctetsSurChaqueTubeSansBlocage) {
  constexpr std::size_t taille = 10 * 1024 * 1024;
  // Error output first, then standard output: reading one pipe after the other would block.
  auto commande = sh("head -c 10485760 /dev/zero | tr '\\0' e >&2; head -c 10485760 /dev/zero | tr '\\0' s");
  for (const auto& x : executeurs()) {
    SCOPED_TRACE(x.nom);
    auto r = x.executer(commande);
    EXPECT_EQ(r.code, 0);
    std::string tout = r.sortie + r.erreur;
    ASSERT_EQ(tout.size(), 2 * taille);
    if (std::string(x.nom) == "executer_commande") {
      EXPECT_EQ(tout, std::string(taille, 's') + std::string(taille, 'e'));
    } else {
      EXPECT_EQ(r.sortie, std::string(taille, 's'));
      EXPECT_EQ(r.erreur, std::string(taille, 'e'));
    }
  }
}

TEST(Commandes, DelaiDepasseTueLEnfantEtSesDescendants) {
  struct Cas {
    std::uint64_t delai;
  };
  for (const auto& c : std::vector<Cas>{{1}, {0}}) {
    SCOPED_TRACE(c.delai);
    DossierTemporaire d;
    auto fichier_pid = d / "petit-enfant.pid";
    auto r = executer_avec_delai(
        sh("sleep 600 & echo $! > \"$1\"; echo avant; echo trace >&2; wait", fichier_pid.string()), c.delai);
    EXPECT_EQ(r.code, -2);
    EXPECT_TRUE(r.erreur.ends_with("délai dépassé")) << r.erreur;
    if (c.delai > 0) {
      // What it printed before is kept.
      EXPECT_EQ(r.sortie, "avant\n");
      EXPECT_EQ(r.erreur, "trace\ndélai dépassé");
    }
    // With no time at all the script may have been killed before it started the sleeper.
    long petit_enfant = lire_pid(fichier_pid, c.delai > 0);
    if (c.delai > 0) {
      ASSERT_GT(petit_enfant, 0);
    }
    if (petit_enfant > 0) {
      EXPECT_TRUE(processus_mort(petit_enfant)) << petit_enfant;
    }
  }
}

// Raised while the child waits, the stop kills it and its descendants long before the time-out; what it
// printed is kept.
TEST(Commandes, ArretTueLEnfantEtSesDescendants) {
  DossierTemporaire d;
  const auto fichier_pid = d / "petit-enfant.pid";
  std::atomic<bool> arret{false};
  std::thread arreter([&] {
    (void)lire_pid(fichier_pid);
    arret.store(true);
  });
  const auto r = executer_avec_arret(
      sh("echo avant; echo trace >&2; sleep 600 & echo $! > \"$1\"; wait", fichier_pid.string()), 3600, arret);
  arreter.join();
  EXPECT_EQ(r.code, -2);
  EXPECT_EQ(r.sortie, "avant\n");
  EXPECT_EQ(r.erreur, "trace\narrêté");
  const long petit_enfant = lire_pid(fichier_pid, false);
  ASSERT_GT(petit_enfant, 0);
  EXPECT_TRUE(processus_mort(petit_enfant)) << petit_enfant;
}

// A command run through pkexec runs as root, out of the runner's reach: its own time-out, run inside it,
// ends it at the runner's time-out (the fake pkexec puts it out of reach of the runner's signals).
TEST(Commandes, DelaiDUneCommandePrivilegiee) {
  kvt_test::FauxProgrammes faux;
  DossierTemporaire sorties, d;
  kvt_test::VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::ecrire_fichier(sorties / "pkexec.hors_atteinte", "");
  const auto fichier_pid = d / "privilegie.pid";
  const std::string script = "echo $$ > \"$1\"; echo avant; sleep 30; echo fini";
  auto r = executer_avec_delai({"pkexec", "/bin/sh", "-c", script, "sh", fichier_pid.string()}, 1);
  EXPECT_EQ(r.code, -2);
  EXPECT_EQ(r.sortie, "avant\n");
  EXPECT_TRUE(r.erreur.ends_with("délai dépassé")) << r.erreur;
  EXPECT_EQ(faux.appels(), std::vector<std::string>{"pkexec|/usr/bin/timeout|--kill-after=10|1|/bin/sh|-c|" + script + "|sh|" +
                                                    fichier_pid.string()});
  const long privilegie = lire_pid(fichier_pid);
  ASSERT_GT(privilegie, 0);
  EXPECT_TRUE(processus_mort(privilegie)) << privilegie;
  if (!processus_mort(privilegie)) executer_commande({"kill", "-9", std::to_string(privilegie)});
}

TEST(Commandes, UnDescendantQuiGardeLeTubeNeBloquePas) {
  for (const auto& x : executeurs()) {
    SCOPED_TRACE(x.nom);
    DossierTemporaire d;
    auto fichier_pid = d / "petit-enfant.pid";
    auto debut = std::chrono::steady_clock::now();
    auto r = x.executer(sh("sleep 600 & echo $! > \"$1\"; echo fini", fichier_pid.string()));
    auto duree = std::chrono::steady_clock::now() - debut;
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sortie, "fini\n");
    // The sleeper holds both pipes for ten minutes; the runner gives up a few seconds after the child.
    EXPECT_LT(duree, std::chrono::seconds(60));
    long petit_enfant = lire_pid(fichier_pid);
    ASSERT_GT(petit_enfant, 0);
    executer_commande({"kill", "-9", std::to_string(petit_enfant)});
  }
}

TEST(Commandes, ProgrammeAbsentOuNonExecutable) {
  DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "texte.sh", "#!/bin/sh\necho non\n");
  std::filesystem::permissions(d / "texte.sh", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Cas {
    std::string programme;
    std::string erreur_fin;  // end of the system's message
    std::int32_t code_commande;
    std::string texte_commande;
  };
  const std::vector<Cas> cas{
      {"kvt-programme-qui-n-existe-pas", "(os error 2)", 127, "introuvable"},
      {"/kvt/dossier/absent/programme", "(os error 2)", 127, "introuvable"},
      {"/etc/hostname/programme", "(os error 20)", 127, "introuvable"},
      {(d / "texte.sh").string(), "(os error 13)", 1, ""},
      {d.chemin.string(), "(os error 13)", 1, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.programme);
    auto r = executer_avec_delai({c.programme, "a"}, 60);
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.sortie, "");
    EXPECT_TRUE(r.erreur.ends_with(c.erreur_fin)) << r.erreur;
    auto s = executer_sortie(c.programme, "a", "b", "c", "d");
    EXPECT_EQ(s.code, -1);
    EXPECT_EQ(s.sortie, "");
    EXPECT_EQ(s.erreur, r.erreur);
    auto t = executer_commande({c.programme, "a"});
    EXPECT_EQ(t.code, c.code_commande);
    if (c.code_commande == 127) {
      EXPECT_EQ(t.texte, c.texte_commande);
    } else {
      EXPECT_EQ(t.texte, r.erreur);
    }
  }
}

TEST(Commandes, DecodageDeLaSortieSelonLExecuteur) {
  // A lone byte E9 is not UTF-8: console decoding goes through code page 850, executer_commande
  // replaces it with U+FFFD.
  auto commande = sh("printf 'caf\\351'");
  auto r = executer_avec_delai(commande, 60);
  EXPECT_EQ(r.sortie, "cafÚ");
  auto t = executer_commande(commande);
  EXPECT_EQ(t.texte, "caf\xEF\xBF\xBD");
}

TEST(Commandes, ExecutionsSimultanees) {
  std::vector<std::thread> fils;
  std::vector<ResultatCommande> resultats(4);
  for (std::size_t i = 0; i < resultats.size(); ++i)
    fils.emplace_back([&, i] {
      resultats[i] = executer_avec_delai({"sh", "-c", "echo $1; echo e$1 >&2", "sh", std::to_string(i)}, 60);
    });
  for (auto& f : fils) f.join();
  for (std::size_t i = 0; i < resultats.size(); ++i) {
    EXPECT_EQ(resultats[i].code, 0);
    EXPECT_EQ(resultats[i].sortie, std::to_string(i) + "\n");
    EXPECT_EQ(resultats[i].erreur, "e" + std::to_string(i) + "\n");
  }
}

namespace {

// The end of the program under way for as long as the object lives.
struct FinCommencee {
  FinCommencee() { marquer_fin_programme(true); }
  ~FinCommencee() { marquer_fin_programme(false); }
};

bool script_powershell_dans(const std::filesystem::path& dossier) {
  for (const auto& e : std::filesystem::directory_iterator(dossier))
    if (e.path().extension() == ".ps1") return true;
  return false;
}

}  // namespace

// While the program is being ended no runner starts a command, nor writes a PowerShell script: the caller
// waits (here until the end is called off, which only a test does).
TEST(Commandes, AucuneCommandePendantLaFinDuProgramme) {
  DossierTemporaire d;
  std::filesystem::create_directories(d / "tmp");
  kvt_test::DossierTemporaireSysteme temporaire(d / "tmp");
  const auto marque = d / "marque";
  const std::string touche = "touch \"$1\"";
  struct Cas {
    const char* nom;
    std::function<void()> lancer;
    bool marque;  // the command runs once the end is called off
  };
  const std::vector<Cas> cas{
      {"executer_commande", [&] { executer_commande(sh(touche, marque.string())); }, true},
      {"executer_sortie", [&] { executer_sortie("sh", "-c", touche, "sh", marque.string()); }, true},
      {"executer_avec_delai", [&] { executer_avec_delai(sh(touche, marque.string()), 60); }, true},
      {"lancer_powershell", [&] { lancer_powershell("exit 0", 60); }, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    std::filesystem::remove(marque);
    std::atomic<bool> revenu{false};
    std::optional<FinCommencee> fin(std::in_place);
    std::thread fil([&] {
      c.lancer();
      revenu = true;
    });
    EXPECT_TRUE(kvt_test::attendre_que([] { return fils_retenus_fin_programme() == 1; }));
    EXPECT_FALSE(std::filesystem::exists(marque));
    EXPECT_FALSE(script_powershell_dans(d / "tmp"));
    EXPECT_FALSE(revenu.load());
    fin.reset();
    fil.join();
    EXPECT_EQ(std::filesystem::exists(marque), c.marque);
    EXPECT_EQ(fils_retenus_fin_programme(), 0u);
  }
}

// A command that ends while the program is being ended (a shutdown ends its children too) gives its caller
// nothing to go on with: what it exported stays where the guard erases it.
TEST(Commandes, UneCommandeQuiFinitPendantLaFinDuProgrammeNeRendRien) {
  DossierTemporaire d;
  const auto partie = d / "partie";
  const auto attente = d / "attente";
  kvt_test::ecrire_fichier(attente, "");
  const std::string script = "touch \"$1/partie\"; while [ -e \"$1/attente\" ]; do sleep 0.01; done; echo fini";
  std::atomic<bool> revenu{false};
  SortieCommande sortie;
  std::thread fil([&] {
    sortie = executer_commande(sh(script, d.chemin.string()));
    revenu = true;
  });
  const bool partie_lancee = kvt_test::attendre_que([&] { return std::filesystem::exists(partie); });
  EXPECT_TRUE(partie_lancee);
  {
    FinCommencee fin;
    std::filesystem::remove(attente);
    EXPECT_TRUE(kvt_test::attendre_que([] { return fils_retenus_fin_programme() == 1; }));
    EXPECT_FALSE(revenu.load());
  }
  fil.join();
  EXPECT_EQ(sortie.code, 0);
  EXPECT_EQ(sortie.texte, "fini\n");
}
