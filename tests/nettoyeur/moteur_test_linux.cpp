// The cleaning engine on Linux: links, bind mounts, file modes, the shell and the process list.
#include "nettoyeur/moteur.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>

#include "nettoyeur/categories_windows.h"
#include "nettoyeur/moteur_cas.h"
#include "nettoyeur/selection.h"
#include "plateforme/bureau.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::VariableTemporaire;
using namespace kvt_test;

namespace {

// Runs `corps` in a child process inside a private mount namespace where `source` is bound onto
// `point`; gives back what `corps` returned, or the reason the namespace could not be made.
struct RapportMontage {
  // Set only when the child exits with code 3. The child uses that code when unshare or either
  // mount call fails, so callers skip the test instead of failing it.
  bool impossible = false;  // the namespace or the bind mount could not be made
  // Set only when the child exits with code 0, meaning corps ran to its end. A pipe or fork
  // failure leaves both flags false, so a caller asserting on fini fails and shows the step name
  // in texte.
  bool fini = false;        // the child ended normally
  // Everything the child wrote to the pipe: either corps's result or the failing call's message
  // with strerror.
  std::string texte;
};
// Runs corps in a forked child and reports back as a string rather than through gtest assertions,
// because failures recorded in the child process would never reach the parent's results. The
// parent compares the returned text instead.
RapportMontage dans_montage_lie(const fs::path& source, const fs::path& point,
                                const std::function<std::string()>& corps) {
  // The parent keeps tube[0], the read end. The child keeps tube[1], the write end. Each side
  // closes the end it does not use.
  int tube[2];
  if (::pipe(tube) != 0) return {false, false, "pipe"};
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(tube[0]);
    ::close(tube[1]);
    return {false, false, "fork"};
  }
  if (pid == 0) {
    ::close(tube[0]);
    std::string texte;
    // Exit code 0 means corps ran and 3 means the private namespace could not be made. The child
    // leaves with _exit, so it runs no atexit handlers or static destructors inherited from the
    // parent.
    int code = 0;
    // unshare gives the child its own copy of the mount table. / is then remounted recursively
    // private so the bind mount cannot propagate back to the parent's namespace. The bind
    // disappears with the child.
    if (::unshare(CLONE_NEWNS) != 0) {
      texte = std::string("unshare(CLONE_NEWNS) : ") + std::strerror(errno);
      code = 3;
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
               ::mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      texte = std::string("mount : ") + std::strerror(errno);
      code = 3;
    } else {
      // Reached only with the bind mount in place, so corps sees source's contents at point.
      texte = corps();
    }
    // write may send only part of the text, so the loop resumes from ecrit until everything is
    // sent. On an error it stops, and the parent then gets a truncated text.
    for (std::size_t ecrit = 0; ecrit < texte.size();) {
      auto n = ::write(tube[1], texte.data() + ecrit, texte.size() - ecrit);
      if (n <= 0) break;
      ecrit += static_cast<std::size_t>(n);
    }
    ::_exit(code);
  }
  ::close(tube[1]);
  std::string texte;
  char tampon[256];
  // The write end was closed above, so read returns end-of-file once the child exits. Reading
  // everything before waitpid keeps a long text from filling the pipe and blocking the child
  // forever.
  for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) texte.append(tampon, static_cast<std::size_t>(n));
  ::close(tube[0]);
  int etat = 0;
  ::waitpid(pid, &etat, 0);
  // A child killed by a signal did not exit normally, so it counts as neither impossible nor fini.
  const bool sorti = WIFEXITED(etat);
  return {sorti && WEXITSTATUS(etat) == 3, sorti && WEXITSTATUS(etat) == 0, texte};
}

}  // namespace

// The whole fixture before and after: only the selected files of the target go, nothing outside it,
// nothing reached through a link, nothing in a folder swapped for a link after the selection.
TEST(Moteur, NettoyageSupprimeExactementLesFichiersChoisis) {
  DossierTemporaire d;
  const fs::path f = d.chemin;
  // Each file gets a distinct size so totals show which files counted: a 10, lecture_seule 20,
  // verrouille 30, refuse 40, b 50, c 60, d 70, e 80.
  ecrire_fichier(f / "cible/a.tmp", std::string(10, 'a'));
  ecrire_fichier(f / "cible/lecture_seule.tmp", std::string(20, 'l'));
  fs::permissions(f / "cible/lecture_seule.tmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ecrire_fichier(f / "cible/verrouille.tmp", std::string(30, 'v'));
  ecrire_fichier(f / "cible/refuse.tmp", std::string(40, 'r'));
  ecrire_fichier(f / "cible/sous/b.tmp", std::string(50, 'b'));
  fs::create_directories(f / "cible/vide/plus_bas");
  ecrire_fichier(f / "cible/echange/c.tmp", std::string(60, 'c'));
  ecrire_fichier(f / "cible/echange/d.tmp", std::string(70, 'd'));
  ecrire_fichier(f / "cible/.cache/e.tmp", std::string(80, 'e'));
  ecrire_fichier(f / "dehors/precieux.txt", "precieux");
  ecrire_fichier(f / "dehors/f.tmp", "f");
  ecrire_fichier(f / "dehors2/c.tmp", "autre c");
  ecrire_fichier(f / "dehors2/d.tmp", "autre d");
  // Links inside the target lead outside it. Nothing in dehors may be counted or removed through
  // them.
  fs::create_directory_symlink(f / "dehors", f / "cible/lien_dossier");
  fs::create_symlink(f / "dehors/precieux.txt", f / "cible/lien_fichier");
  ecrire_fichier(f / "protege/x.tmp", "x");
  ecrire_fichier(f / "parent/enfant_protege/y.tmp", "y");
  ecrire_fichier(f / "parent/z.tmp", "z");
  fs::create_directory_symlink(f / "protege", f / "lien_protege");
  fs::create_directory_symlink(f / "dehors", f / "lien_dehors");
  // protege is protected directly, while parent holds a protected child, enfant_protege.
  GardeNettoyage garde = construire_garde({f / "protege", f / "parent/enfant_protege"});

  // The targets mix ordinary folders with protected ones: the protected folder itself, a parent of
  // a protected folder, links to a protected and to an outside folder, and a named file that is
  // itself a link.
  auto categorie = fichiers("fixture", {cible(f / "cible"), cible(f / "protege"), cible(f / "parent"),
                                        cible(f / "lien_protege"), cible(f / "lien_dehors"),
                                        EmplacementFichier{f / "cible/lien_fichier"}});
  // inventaire lists every entry under f. The expected entries below show folders ending in '/'
  // and links in '@'.
  const auto avant = inventaire(f);

  // The analysis removes nothing.
  {
    Evenements ev;
    // 360 = 10+20+30+40+50+60+70+80, the eight files inside cible. Nothing from protege, parent,
    // dehors or the links counts, so parent/z.tmp is left out too.
    EXPECT_EQ(executer_nettoyage(ModeNettoyage::Analyse, {categorie}, ev.rappel(), InviteAdministrateur::Interdite, contexte_test(garde)), 360u);
    ASSERT_EQ(ev.resultats.size(), 1u);
    EXPECT_EQ(ev.resultats[0].texte, "À nettoyer");
    EXPECT_EQ(ev.resultats[0].elements, 8u);
    EXPECT_EQ(inventaire(f), avant);
  }

  // The engine may clear the read-only state and try again, which the replaced removal below needs
  // for lecture_seule.tmp.
  ContexteNettoyage ctx = contexte_test(garde);
  // The second try after clearing the read-only state, as on Windows.
  ctx.retirer_lecture_seule = retirer_lecture_seule_dans;
  bool echange_fait = false;
  std::vector<std::string> tentes;
  // This replaces the real removal and is called only after the selection. Its first call swaps
  // echange for a link, so every later attempt meets the swapped tree.
  ctx.supprimer_fichier = [&](const DossierOuvert& dossier, const std::string& nom, const fs::path& chemin) {
    if (!echange_fait) {
      // After the selection, the folder "echange" becomes a link to a folder outside the target.
      fs::rename(f / "cible/echange", f / "cible/echange_deplace");
      fs::create_directory_symlink(f / "dehors2", f / "cible/echange");
      echange_fait = true;
    }
    // Records each attempted path relative to f, for the later check that nothing went through
    // echange.
    tentes.push_back(chemin.lexically_relative(f).generic_string());
    // verrouille.tmp is reported in use and refuse.tmp is refused with error 13. Both stay on
    // disk.
    if (nom == "verrouille.tmp") return IssueEntree{EchecEntree::EnUtilisation, 0};
    if (nom == "refuse.tmp") return IssueEntree{EchecEntree::Autre, 13};
    // A read-only file is refused until its read-only state is cleared.
    auto infos = fs::symlink_status(chemin);
    // symlink_status reads the entry's own mode. The file is refused while it has no owner write
    // bit, so only the retry after clearing read-only succeeds.
    if ((infos.permissions() & fs::perms::owner_write) == fs::perms::none) return IssueEntree{EchecEntree::Autre, 13};
    return supprimer_fichier_dans(dossier, nom);
  };
  Evenements ev;
  // 160 = 10 (a) + 20 (lecture_seule, after its retry) + 50 (sous/b) + 80 (.cache/e). The
  // four-element count below is these same four files.
  EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, {categorie}, ev.rappel(), InviteAdministrateur::Permise, ctx), 160u);
  ASSERT_EQ(ev.resultats.size(), 1u);
  const auto& r = ev.resultats[0];
  // The text counts one file in use, verrouille.tmp, and three refusals, one of which is
  // refuse.tmp.
  EXPECT_EQ(r.texte, "Nettoyé — 1 en cours d'utilisation, 3 accès refusés");
  EXPECT_EQ(r.statut, StatutNettoyage::Avertissement);
  EXPECT_EQ(r.elements, 4u);
  EXPECT_EQ(r.octets, 160u);
  EXPECT_EQ(r.id, "fixture");
  // Nothing was attempted through the swapped folder.
  for (auto& t : tentes) EXPECT_EQ(t.find("echange"), std::string::npos) << t;

  // attendu starts from the inventory taken before. It drops what went and adds what the swap
  // created, so everything else, including parent/z.tmp and all of dehors, must be unchanged.
  std::set<std::string> attendu = avant;
  // Asserting that each erase removes exactly one entry keeps a misspelled path from silently
  // matching nothing.
  for (auto* parti : {"cible/a.tmp", "cible/lecture_seule.tmp", "cible/sous/b.tmp", "cible/sous/", "cible/.cache/e.tmp",
                      "cible/.cache/", "cible/vide/", "cible/vide/plus_bas/", "cible/echange/", "cible/echange/c.tmp",
                      "cible/echange/d.tmp"})
    ASSERT_EQ(attendu.erase(parti), 1u) << parti;
  // The swap's own results: echange is now a link, and its old files sit untouched under
  // echange_deplace.
  for (auto* venu : {"cible/echange@", "cible/echange_deplace/", "cible/echange_deplace/c.tmp",
                     "cible/echange_deplace/d.tmp"})
    attendu.insert(venu);
  EXPECT_EQ(inventaire(f), attendu);
  // The folder the swapped link leads to keeps its files named like the ones selected.
  EXPECT_EQ(kvt_test::lire_fichier(f / "dehors2/c.tmp"), "autre c");
  EXPECT_EQ(kvt_test::lire_fichier(f / "dehors/precieux.txt"), "precieux");
}

// The empty sub-folders go from the target opened for the files, never from what its path names
// once a folder above it was swapped for a link.
TEST(Moteur, DossiersVidesRetiresDepuisLaCibleOuverte) {
  DossierTemporaire d;
  ecrire_fichier(d / "parent/cible/f.tmp", "f");
  fs::create_directories(d / "parent/cible/vide/plus_bas");
  // After the swap, a_garder sits at parent/cible/a_garder. It is empty yet must survive the
  // empty-folder pass.
  fs::create_directories(d / "ailleurs/cible/a_garder");
  GardeNettoyage garde;
  ContexteNettoyage ctx = contexte_test(garde);
  bool fait = false;
  // The first removal renames parent and puts a link to ailleurs in its place before any file is
  // deleted.
  ctx.supprimer_fichier = [&](const DossierOuvert& dos, const std::string& nom, const fs::path&) {
    if (!fait) {
      fs::rename(d / "parent", d / "parent_vieux");
      fs::create_directory_symlink(d / "ailleurs", d / "parent");
      fait = true;
    }
    return supprimer_fichier_dans(dos, nom);
  };
  Evenements ev;
  // The total of 1 is f.tmp, still removed through the folder opened before the swap, which now
  // lives under parent_vieux.
  EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, {fichiers("f", {cible(d / "parent/cible")})}, ev.rappel(), InviteAdministrateur::Permise, ctx), 1u);
  EXPECT_TRUE(fait);
  EXPECT_TRUE(fs::exists(d / "ailleurs/cible/a_garder"));
  EXPECT_TRUE(fs::exists(d / "parent_vieux/cible"));
  EXPECT_FALSE(fs::exists(d / "parent_vieux/cible/f.tmp"));
  // The empty chain vide/plus_bas also went from the opened target, not from the path's new
  // meaning.
  EXPECT_FALSE(fs::exists(d / "parent_vieux/cible/vide"));
}

// On Linux the permission to remove belongs to the folder: a refused removal is not retried and the
// file keeps its mode.
TEST(Moteur, SuppressionRefuseeGardeLeModeDuFichier) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/lecture_seule.tmp", "l");
  const auto mode = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(d / "c/lecture_seule.tmp", mode);
  GardeNettoyage garde;
  ContexteNettoyage ctx = contexte_test(garde);
  int appels = 0;
  // Every removal is refused with EACCES, and the calls are counted.
  ctx.supprimer_fichier = [&](const DossierOuvert&, const std::string&, const fs::path&) {
    ++appels;
    return IssueEntree{EchecEntree::Autre, EACCES};
  };
  Evenements ev;
  EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, {fichiers("f", {cible(d / "c")})}, ev.rappel(), InviteAdministrateur::Permise, ctx), 0u);
  EXPECT_EQ(ev.resultats.at(0).texte, "Rien supprimé — 1 accès refusé");
  // Exactly one call: on Linux no second try follows a refusal.
  EXPECT_EQ(appels, 1);
  // The read-only mode set above is unchanged.
  EXPECT_EQ(fs::status(d / "c/lecture_seule.tmp").permissions(), mode);
}

// One folder named by two targets through two paths is counted and cleaned once.
TEST(Moteur, DossierAtteintParDeuxCheminsCompteUneFois) {
  DossierTemporaire d;
  ecrire_fichier(d / "vrai/cible/a.tmp", std::string(10, 'a'));
  ecrire_fichier(d / "vrai/cible/s/b.tmp", std::string(5, 'b'));
  fs::create_directory_symlink(d / "vrai", d / "lien");
  GardeNettoyage garde;
  // All four entries reach the same two files: the real folder, the same folder through lien with
  // a pattern, its sub-folder s, and a.tmp named through lien.
  auto c = fichiers("f", {cible(d / "vrai/cible"), cible(d / "lien/cible", "*.tmp"), cible(d / "lien/cible/s"),
                          EmplacementFichier{d / "lien/cible/a.tmp"}});
  for (bool nettoyer : {false, true}) {
    Evenements ev;
    // 15 = 10 + 5, each file counted once in both the analysis and the cleaning. The two elements
    // below agree.
    EXPECT_EQ(executer_nettoyage(mode_de(nettoyer), {c}, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde)), 15u);
    EXPECT_EQ(ev.resultats.at(0).elements, 2u);
    EXPECT_EQ(ev.resultats.at(0).texte, nettoyer ? "Nettoyé" : "À nettoyer");
  }
  EXPECT_FALSE(fs::exists(d / "vrai/cible/a.tmp"));
}

// A browser profile reached through a link (a profile moved elsewhere): its named files are those of the
// profile the link leads to; the link itself and the profile's other files stay.
TEST(Moteur, FichiersNommesDansUnProfilQuiEstUnLien) {
  DossierTemporaire d;
  const fs::path base = d / "User Data";
  ecrire_fichier(d / "ailleurs/Default/History", std::string(6, 'h'));
  ecrire_fichier(d / "ailleurs/Default/Bookmarks", "favoris");
  fs::create_directories(base);
  // Default is a link to a profile kept outside User Data.
  fs::create_directory_symlink(d / "ailleurs/Default", base / "Default");
  const auto cats = categories_navigateur_chromium("Google Chrome", {base}, "chrome.exe", false);
  ASSERT_EQ(cats.size(), 3u);
  // The test relies on the history category being the third of the three returned.
  const CategorieNettoyage& historique = cats[2];
  ASSERT_EQ(historique.id, "google_chrome_history");
  ASSERT_TRUE(historique.present);
  GardeNettoyage garde;
  for (bool nettoyer : {false, true}) {
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(mode_de(nettoyer), {historique}, ev.rappel(), InviteAdministrateur::Permise,
                                 contexte_test(garde)),
              6u);
    EXPECT_EQ(ev.resultats.at(0).texte, nettoyer ? "Nettoyé" : "À nettoyer");
    EXPECT_EQ(ev.resultats.at(0).elements, 1u);
  }
  EXPECT_FALSE(fs::exists(d / "ailleurs/Default/History"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "ailleurs/Default/Bookmarks"), "favoris");
  // The link itself stays.
  EXPECT_TRUE(fs::is_symlink(base / "Default"));
}

// A protected folder bound inside a target on the same file system: the walk never enters the bind
// mount, its point is never a target, and nothing of the protected folder goes, in either mode.
TEST(Moteur, MontageLieDansUneCible) {
  DossierTemporaire d;
  ecrire_fichier(d / "protege/precieux.txt", std::string(9, 'p'));
  fs::create_directories(d / "protege/vide");
  ecrire_fichier(d / "cible/a.tmp", "aa");
  // This empty folder becomes the bind mount point inside the child.
  fs::create_directories(d / "cible/mnt");
  GardeNettoyage garde = construire_garde({d / "protege"});
  // cible/mnt lies inside the first target and is also named as a target itself.
  auto c = fichiers("f", {cible(d / "cible"), cible(d / "cible/mnt")});
  // The lambda runs in the child, where cible/mnt shows protege's contents.
  auto rapport = dans_montage_lie(d / "protege", d / "cible/mnt", [&] {
    std::string r = dossier_nettoyable(d / "cible/mnt", garde) ? "cible" : "refusé";
    // The size of cible is 2, a.tmp alone. The nine bytes of precieux.txt seen through the mount
    // are not counted.
    r += fmt::format("|taille {}", taille_chemins({d / "cible"}));
    for (bool nettoyer : {false, true}) {
      Evenements ev;
      auto total = executer_nettoyage(mode_de(nettoyer), {c}, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde));
      r += fmt::format("|{} {} {}", ev.resultats.at(0).texte, ev.resultats.at(0).elements.value_or(0), total);
    }
    return r;
  });
  // Without the right to make a private mount namespace the test is skipped, not failed.
  if (rapport.impossible) GTEST_SKIP() << "espace de montage privé impossible : " << rapport.texte;
  ASSERT_TRUE(rapport.fini) << rapport.texte;
  // The parts are: the mount point refused as a target, size 2, then the analysis and the cleaning
  // each finding 1 element of 2 bytes.
  EXPECT_EQ(rapport.texte, "refusé|taille 2|À nettoyer 1 2|Nettoyé 1 2");
  EXPECT_EQ(kvt_test::lire_fichier(d / "protege/precieux.txt"), std::string(9, 'p'));
  // The empty folder protege/vide was not removed through the mount either.
  EXPECT_TRUE(fs::is_directory(d / "protege/vide"));
  EXPECT_FALSE(fs::exists(d / "cible/a.tmp"));
  // cible/mnt stays; the bind mount went away with the child's namespace.
  EXPECT_TRUE(fs::is_directory(d / "cible/mnt"));
}

TEST(Moteur, Flatpak) {
  DossierTemporaire sorties;
  FauxProgrammes faux;
  // As the cases show, each fake program's printed output and exit code are read from <name>.txt
  // and <name>.code in the folder this variable names.
  VariableTemporaire var("KVT_FAUX_SORTIES", sorties.chemin.string());
  GardeNettoyage garde;
  auto c = nouvelle_categorie("flatpak", "Système", "Environnements Flatpak inutilisés", true);
  c.genre = GenreNettoyage::Flatpak;
  struct Cas {
    std::optional<std::string> sortie;
    std::optional<std::string> code;
    std::string texte;
    StatutNettoyage statut;
  };
  // Without any output, whatever the code, there is nothing to remove. An output naming an
  // uninstall gives a failure with code 1 and success with code 0.
  std::vector<Cas> cas = {
      {std::nullopt, std::nullopt, "Rien à retirer", StatutNettoyage::RienAFaire},
      {std::nullopt, "1", "Rien à retirer", StatutNettoyage::RienAFaire},
      {"Rien à désinstaller\n", "0", "Rien à retirer", StatutNettoyage::RienAFaire},
      {"Uninstalling org.gnome.Platform\n", "1", "Échec", StatutNettoyage::Avertissement},
      {"Uninstalling org.gnome.Platform\n", "0", "Terminé", StatutNettoyage::Fait},
  };
  for (auto& k : cas) {
    // Both files are removed each round so a case never inherits the previous one's output or
    // code.
    fs::remove(sorties / "flatpak.txt");
    fs::remove(sorties / "flatpak.code");
    if (k.sortie) ecrire_fichier(sorties / "flatpak.txt", *k.sortie);
    if (k.code) ecrire_fichier(sorties / "flatpak.code", *k.code);
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, {c}, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde)), 0u);
    const auto& r = ev.resultats.at(0);
    EXPECT_EQ(r.texte, k.texte);
    EXPECT_EQ(r.statut, k.statut);
    EXPECT_FALSE(r.elements);
    EXPECT_EQ(r.octets, 0u);  // no volume listed: no growth
  }
  auto appels = faux.appels();
  ASSERT_EQ(appels.size(), cas.size());
  // The recorded arguments are joined with '|'. They show the unused runtimes removed without any
  // question asked.
  EXPECT_EQ(appels[0], "flatpak|uninstall|--unused|-y|--noninteractive");
  Evenements analyse;
  executer_nettoyage(ModeNettoyage::Analyse, {c}, analyse.rappel(), InviteAdministrateur::Interdite, contexte_test(garde));
  EXPECT_EQ(analyse.resultats.at(0).texte, "Vérifié au nettoyage");
  EXPECT_FALSE(analyse.resultats.at(0).octets);
  EXPECT_EQ(faux.appels().size(), cas.size());  // the analysis runs nothing
}

TEST(Moteur, CommandesAdministrateur) {
  DossierTemporaire d, sorties;
  FauxProgrammes faux;
  VariableTemporaire var("KVT_FAUX_SORTIES", sorties.chemin.string());
  GardeNettoyage garde;
  // A 100-byte file, so a MesureChemins estimate over Windows.old gives 100.
  ecrire_fichier(d / "Windows.old/Windows/f.dll", std::string(100, 'w'));
  auto c = nouvelle_categorie("admin", "G", "Admin", false);
  c.genre = GenreNettoyage::CommandesAdmin;
  // Two commands run in order. Only Dism.exe's exit code is ever set below.
  c.commandes = {{"takeown", "/F", "x"}, {"Dism.exe", "/Online"}};
  struct Cas {
    bool nettoyer, admin;
    MesureNettoyage estimation;
    MesureReste reste;
    std::optional<std::string> code_dism;
    std::string texte;
    StatutNettoyage statut;
    std::optional<std::uint64_t> octets;
  };
  const std::vector<fs::path> ancien = {d / "Windows.old"};
  // The analysis cases cover no estimate, a missing path (0 bytes) and Windows.old's 100 bytes,
  // with and without rights. The cleaning cases cover being skipped without rights, a plain run,
  // Dism failing with code 2, and Windows.old still present afterwards, since the fake commands
  // remove nothing.
  std::vector<Cas> cas = {
      {false, true, MesureAucune{}, MesureAucune{}, {}, "Mesuré au nettoyage", StatutNettoyage::RienAFaire, std::nullopt},
      {false, true, MesureChemins{{d / "manquant"}}, MesureAucune{}, {}, "Déjà propre", StatutNettoyage::RienAFaire, 0},
      {false, true, MesureChemins{ancien}, MesureAucune{}, {}, "À nettoyer", StatutNettoyage::ANettoyer, 100},
      {false, false, MesureChemins{ancien}, MesureAucune{}, {}, "Admin requis", StatutNettoyage::ANettoyer, 100},
      {true, false, MesureAucune{}, MesureAucune{}, {}, "Ignoré — droits administrateur requis", StatutNettoyage::Avertissement, 0},
      {true, true, MesureAucune{}, MesureAucune{}, {}, "Nettoyé", StatutNettoyage::Fait, 0},
      {true, true, MesureAucune{}, MesureAucune{}, "2", "Terminé avec avertissements", StatutNettoyage::Avertissement, 0},
      {true, true, MesureAucune{}, MesureChemins{ancien}, {}, "Terminé avec avertissements", StatutNettoyage::Avertissement, 0},
  };
  for (auto& k : cas) {
    fs::remove(sorties / "Dism.exe.code");
    if (k.code_dism) ecrire_fichier(sorties / "Dism.exe.code", *k.code_dism);
    c.estimation = k.estimation;
    c.reste = k.reste;
    Evenements ev;
    // The second argument to contexte_test decides whether the process counts as administrator.
    executer_nettoyage(mode_de(k.nettoyer), {c}, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde, k.admin));
    const auto& r = ev.resultats.at(0);
    EXPECT_EQ(r.texte, k.texte);
    EXPECT_EQ(r.statut, k.statut);
    EXPECT_EQ(r.octets, k.octets) << k.texte;
    EXPECT_FALSE(r.elements);
  }
  // Three cleanings with administrator rights ran both commands, in order.
  auto appels = faux.appels();
  // 6 = two commands for each of the three cleaning cases run with rights.
  ASSERT_EQ(appels.size(), 6u);
  EXPECT_EQ(appels[0], "takeown|/F|x");
  EXPECT_EQ(appels[1], "Dism.exe|/Online");
}

TEST(Moteur, EstimationCachesPaquetsEtJournald) {
  DossierTemporaire racine;
  FauxProgrammes faux;
  GardeNettoyage garde;
  ecrire_fichier(racine / "var/cache/pacman/pkg/vieux.pkg.tar.zst", std::string(500, 'p'));
  ecrire_fichier(racine / "var/cache/apt/archives/a.deb", std::string(100, 'a'));
  ecrire_fichier(racine / "var/cache/apt/archives/lock", "l");
  ecrire_fichier(racine / "var/cache/dnf/x/b.RPM", std::string(30, 'b'));
  // Ten days old, so these journal files count as old.
  auto vieux = fs::file_time_type::clock::now() - std::chrono::hours(24 * 10);
  for (auto* nom : {"system@0001.journal", "user-1000.journal~", "system.journal", "notes@.txt"}) {
    ecrire_fichier(racine / "var/log/journal/machine" / nom, std::string(1000, 'j'));
    fs::last_write_time(racine / "var/log/journal/machine" / nom, vieux);
  }
  // A recent archive of 7 bytes, which must not count.
  ecrire_fichier(racine / "var/log/journal/machine/system@0002.journal", std::string(7, 'n'));  // recent

  auto paquets = nouvelle_categorie("paquets", "Système", "Caches de paquets", true);
  paquets.genre = GenreNettoyage::LotPrivilegie;
  paquets.estimation = MesureCachesPaquets{};
  auto journaux = nouvelle_categorie("journaux", "Système", "Journaux", true);
  journaux.genre = GenreNettoyage::LotPrivilegie;
  journaux.estimation = MesureJournald{};

  // racine_systeme makes the engine look for var/cache and var/log under the temporary folder.
  ContexteNettoyage ctx = contexte_test(garde, true);
  ctx.racine_systeme = racine.chemin;
  Evenements ev;
  // The grand total is the sum of both categories' estimates, given just below.
  EXPECT_EQ(executer_nettoyage(ModeNettoyage::Analyse, {paquets, journaux}, ev.rappel(), InviteAdministrateur::Interdite, ctx),
            13107200u + 2048u + 130u + 2000u);
  EXPECT_EQ(ev.resultats.at(0).texte, "À nettoyer");
  // 130 is the .deb's 100 bytes plus the .RPM's 30, without the 1-byte lock. The other two terms
  // come from the pacman cache measured through paccache.
  EXPECT_EQ(ev.resultats.at(0).octets, 13107200u + 2048u + 130u);
  EXPECT_EQ(ev.resultats.at(1).texte, "À nettoyer");
  // 2000 is two of the four old 1000-byte files. The recent 7-byte archive adds nothing.
  EXPECT_EQ(ev.resultats.at(1).octets, 2000u);
  // Both paccache calls use -d, its dry run, so the analysis removes nothing.
  EXPECT_EQ(faux.appels(), (std::vector<std::string>{"paccache|-dk1", "paccache|-duk0"}));

  // Without paccache the pacman cache's size is an upper bound; without journal folders, journalctl's.
  VariableTemporaire path("PATH", (racine / "sans_outils").string());
  fs::remove_all(racine / "var/log");
  ctx.administrateur = [] { return false; };
  Evenements sans;
  executer_nettoyage(ModeNettoyage::Analyse, {paquets, journaux}, sans.rappel(), InviteAdministrateur::Interdite, ctx);
  EXPECT_EQ(sans.resultats.at(0).texte, "Admin requis (au plus)");
  // 630 = 500 + 100 + 30, the whole pacman package plus the same 130 as before.
  EXPECT_EQ(sans.resultats.at(0).octets, 630u);
  EXPECT_EQ(sans.resultats.at(1).texte, "Déjà propre");
  EXPECT_EQ(sans.resultats.at(1).octets, 0u);
}

TEST(Moteur, LotPrivilegie) {
  DossierTemporaire d, sorties;
  FauxProgrammes faux;
  VariableTemporaire var("KVT_FAUX_SORTIES", sorties.chemin.string());
  GardeNettoyage garde;
  auto lot = [&](const std::string& id) {
    auto c = nouvelle_categorie(id, "Système", id, true);
    c.genre = GenreNettoyage::LotPrivilegie;
    // The variable is left unexpanded in the line, so the shell expands it. Each category empties
    // only its own folder.
    c.ligne_shell = "rm -f \"$KVT_ESSAI_LOT\"/" + id + "/*";
    // What is left in the folder after the batch gives the freed bytes, 10 and 20 below.
    c.reste = MesureChemins{{d / id}};
    return c;
  };
  VariableTemporaire lieu("KVT_ESSAI_LOT", d.chemin.string());
  std::vector<CategorieNettoyage> cats = {lot("un"), lot("deux")};
  // Each case refills both folders, since a successful case empties them.
  auto remplir = [&] {
    ecrire_fichier(d / "un/f", std::string(10, '1'));
    ecrire_fichier(d / "deux/g", std::string(20, '2'));
  };
  struct Cas {
    bool admin, invite;
    std::optional<std::string> code_pkexec;
    bool pkexec_present;
    std::string texte;
    StatutNettoyage statut;
    std::uint64_t total;
  };
  // With rights the shell runs directly, and without them it goes through pkexec. pkexec's code
  // 126 means cancelled with nothing freed, and another failing code means warnings. A missing
  // pkexec, or not being allowed to ask, skips the batch.
  std::vector<Cas> cas = {
      {true, false, {}, true, "Nettoyé", StatutNettoyage::Fait, 30},
      {false, true, {}, true, "Nettoyé", StatutNettoyage::Fait, 30},
      {false, true, "126", true, "Annulé (mot de passe non fourni)", StatutNettoyage::Avertissement, 0},
      {false, true, "5", true, "Terminé avec avertissements", StatutNettoyage::Avertissement, 0},
      {false, true, {}, false, "pkexec introuvable", StatutNettoyage::Avertissement, 0},
      {false, false, {}, true, "Ignoré — lancez avec sudo pour cet élément", StatutNettoyage::Avertissement, 0},
  };
  for (auto& k : cas) {
    remplir();
    fs::remove(sorties / "pkexec.code");
    if (k.code_pkexec) ecrire_fichier(sorties / "pkexec.code", *k.code_pkexec);
    std::optional<VariableTemporaire> sans_pkexec;
    // Replaces PATH with two system folders only, under which this case expects pkexec not to be
    // found.
    if (!k.pkexec_present) sans_pkexec.emplace("PATH", "/usr/bin:/bin");
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, cats, ev.rappel(), invite_de(k.invite), contexte_test(garde, k.admin)), k.total)
        << k.texte;
    // Both categories get one result each, with the same text and status.
    ASSERT_EQ(ev.resultats.size(), 2u);
    for (auto& r : ev.resultats) {
      EXPECT_EQ(r.texte, k.texte);
      EXPECT_EQ(r.statut, k.statut);
      EXPECT_FALSE(r.elements);
    }
    if (k.total) {
      EXPECT_EQ(ev.resultats[0].octets, 10u);
      EXPECT_EQ(ev.resultats[1].octets, 20u);
    }
  }
  std::vector<std::string> pkexec;
  for (auto& a : faux.appels())
    if (a.rfind("pkexec|", 0) == 0) pkexec.push_back(a);
  // One pkexec call per case covers both categories. Only the three cases allowed to ask, without
  // rights and with pkexec found, make such a call.
  ASSERT_EQ(pkexec.size(), 3u);  // only when asked for, without rights, and found
  EXPECT_EQ(pkexec[0], "pkexec|/bin/sh|-c|rm -f \"$KVT_ESSAI_LOT\"/un/*");  // the batch's first line

  // Bytes freed although the batch ends with 126: "Terminé avec avertissements" with what was freed.
  fs::remove(sorties / "pkexec.code");
  ecrire_fichier(d / "un/f", std::string(10, '1'));
  auto un = lot("un");
  // The files are removed before the shell exits with 126, so the freed bytes outweigh the cancel
  // code.
  un.ligne_shell = "rm -f \"$KVT_ESSAI_LOT\"/un/*; exit 126";
  Evenements ev;
  // 10: the bytes freed before the exit.
  EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, {un}, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde)), 10u);
  EXPECT_EQ(ev.resultats.at(0).texte, "Terminé avec avertissements");
  EXPECT_EQ(ev.resultats.at(0).octets, 10u);
}

TEST(Moteur, ProcessusTasklist) {
  DossierTemporaire sorties;
  FauxProgrammes faux;
  // The fake tasklist's output yields these names, lower-cased.
  EXPECT_EQ(processus_tasklist(), (EnsembleProcessus{"system idle process", "chrome.exe", "explorer.exe"}));
  EXPECT_EQ(faux.appels(), std::vector<std::string>{"tasklist|/fo|csv|/nh"});
  // Each line gives its first quoted field, lower-cased. A trailing \r is dropped and a line
  // without quotes is skipped. The doubled quotes around c still give "c".
  EXPECT_EQ(analyser_tasklist("\"A.EXE\"\n\"b.exe\",\"1\"\r\nsans guillemet\n\"\"c\"\",\"2\""),
            (EnsembleProcessus{"a.exe", "b.exe", "c"}));
  VariableTemporaire path("PATH", (sorties / "rien").string());
  // With no tasklist on PATH the result is an empty set, not an error.
  EXPECT_TRUE(processus_tasklist().empty());
}

TEST(Moteur, ContexteDuSysteme) {
  // On Linux the running programs come from the process list: this test program is one of them.
  EXPECT_TRUE(processus_en_cours().contains("tests_nettoyeur"));
  ContexteNettoyage ctx = contexte_systeme();
  for (bool admin : {false, true}) {
    // ctx was built before the override yet follows it, so administrateur reads the override on
    // each call.
    remplacer_administrateur(admin);
    EXPECT_EQ(ctx.administrateur(), admin);
  }
  // Clearing the override lets later tests see the real state.
  remplacer_administrateur(std::nullopt);
}
