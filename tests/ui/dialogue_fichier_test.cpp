// Folder and file dialogs: the argument lists of zenity and kdialog, the reading of their answer, and the
// whole round through the window with fake dialog programs, then with none (our own modal).
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "outils_ecrans.h"
#include "socle/utf8.h"
#include "support/support.h"
#include "ui/banc_essai.h"
#include "ui/dialogue_fichier.h"

namespace fs = std::filesystem;

namespace {

// Each dialog test gets a temporary folder, a config home inside it, the capture variables given
// no value, and KVT_FAUX_SORTIES aimed at its "sorties" subfolder. The tests drop the fake
// programs' answers there (zenity.txt, zenity.err, zenity.code, zenity.attente, kdialog.txt).
// Member order matters: d is built first because the other members take paths from it.
struct EnvironnementDialogue {
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg{"XDG_CONFIG_HOME", (d / "conf").string()};
  kvt_test::VariableTemporaire capture{"KVT_CAPTURE", std::nullopt};
  kvt_test::VariableTemporaire page{"KVT_CAPTURE_PAGE", std::nullopt};
  kvt_test::VariableTemporaire automatique{"KVT_AUTO", std::nullopt};
  kvt_test::VariableTemporaire sorties{"KVT_FAUX_SORTIES", (d / "sorties").string()};
  // The "sorties" folder must exist before a test writes its answer files into it.
  EnvironnementDialogue() { fs::create_directories(d / "sorties"); }
};

// Frames until the dialog has answered (or shows our own modal); false after a generous deadline.
bool attendre_reponse(BancEssai& banc) {
  // The wait ends when dialogue_chemin is empty, meaning the program answered and the request
  // closed. It also ends when saisie is set, meaning the request fell back to the typed modal.
  return kvt_test::trames_jusqu_a(banc, [&] { return !banc.app->dialogue_chemin || banc.app->dialogue_chemin->saisie; });
}

// A folder holding only the fake `programme` (if any) and the few tools the fakes use: nothing else on PATH.
struct PathRestreint {
  // The temporary folder that becomes the whole PATH once construction ends.
  kvt_test::DossierTemporaire bin;
  std::optional<kvt_test::VariableTemporaire> path;
  // With a null programme, no dialog program can be found on PATH, which is how the tests reach
  // the typed modal.
  explicit PathRestreint(const char* programme) {
    // The fakes are shell scripts, so sh and the few tools they call are linked in by their bare
    // file names.
    for (const char* outil : {"/bin/sh", "/usr/bin/basename", "/usr/bin/dirname", "/usr/bin/cat"})
      fs::create_symlink(outil, bin.chemin / fs::path(outil).filename());
    for (const char* f : {"_journal.sh", "_sorties.sh"}) fs::copy_file(kvt_test::dossier_faux() / f, bin.chemin / f);
    if (programme) fs::copy_file(kvt_test::dossier_faux() / programme, bin.chemin / programme);
    // PATH is replaced last, after the copies, which name their sources by absolute path.
    path.emplace("PATH", bin.chemin.string());
  }
};

}  // namespace

// Each case traces one request into both argument lists. For zenity, a folder start gets a
// trailing slash, so "/media/Jean Dupont" becomes "/media/Jean Dupont/", while kdialog takes it as
// given. For Enregistrer, the proposed name is joined to the start, giving "/tmp/Rapport.html".
TEST(DialogueFichier, CommandesDesProgrammes) {
  // Each extension is offered in both cases, so "csv" gives "*.csv *.CSV". Zenity takes "name |
  // patterns" and kdialog takes "patterns|name".
  const FiltreFichier csv{"Fichiers CSV", {"csv"}};
  struct Cas {
    DemandeChemin demande;
    std::vector<std::string> zenity;
    std::vector<std::string> kdialog;
  };
  // In the third case, the filter name "A | B" becomes "A / B" for zenity, whose argument uses " |
  // " as its separator, while kdialog keeps it. The title "-t" stays a separate argument after
  // --title.
  const Cas cas[] = {
      {{GenreChoixChemin::Dossier, "Dossier à ajouter à la migration", {}, {}, "/media/Jean Dupont"},
       {"zenity", "--file-selection", "--title", "Dossier à ajouter à la migration", "--directory", "--filename",
        "/media/Jean Dupont/"},
       {"kdialog", "--title", "Dossier à ajouter à la migration", "--getexistingdirectory", "/media/Jean Dupont"}},
      {{GenreChoixChemin::Fichier, "Fichier des mots de passe exporté (.csv)", csv, {}, "/home/j/Téléchargements/"},
       {"zenity", "--file-selection", "--title", "Fichier des mots de passe exporté (.csv)", "--filename",
        "/home/j/Téléchargements/", "--file-filter", "Fichiers CSV | *.csv *.CSV"},
       {"kdialog", "--title", "Fichier des mots de passe exporté (.csv)", "--getopenfilename",
        "/home/j/Téléchargements/", "*.csv *.CSV|Fichiers CSV"}},
      {{GenreChoixChemin::Enregistrer, "-t", {"A | B", {"html"}}, "Rapport.html", "/tmp"},
       {"zenity", "--file-selection", "--title", "-t", "--save", "--confirm-overwrite", "--filename",
        "/tmp/Rapport.html", "--file-filter", "A / B | *.html *.HTML"},
       {"kdialog", "--title", "-t", "--getsavefilename", "/tmp/Rapport.html", "*.html *.HTML|A | B"}},
      // No start folder: zenity keeps its own, kdialog starts in the current folder.
      {{GenreChoixChemin::Dossier, "T", {}, {}, {}},
       {"zenity", "--file-selection", "--title", "T", "--directory"},
       {"kdialog", "--title", "T", "--getexistingdirectory", "."}},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(commande_zenity(c.demande), c.zenity) << c.demande.titre;
    EXPECT_EQ(commande_kdialog(c.demande), c.kdialog) << c.demande.titre;
  }
}

TEST(DialogueFichier, LectureDeLaReponse) {
  using I = ReponseChemin::Issue;
  // r holds the program's output, its exit code and its error text, in that order.
  struct Cas {
    ResultatCommande r;
    I issue;
    std::string chemin;
    std::string texte;
  };
  // With code 0, only the final line break is dropped, so the trailing space in "/a/fin espace "
  // survives and stderr is ignored. An empty line or code 1 counts as cancelled. Any other code
  // fails, reporting stderr without its newline or, if stderr is empty, "code 255".
  const Cas cas[] = {
      {{"/media/disque/Sauvegardes\n", 0, ""}, I::Choisi, "/media/disque/Sauvegardes", ""},
      {{"/a/fin espace \n", 0, "Gtk-Message: mapped\n"}, I::Choisi, "/a/fin espace ", ""},
      {{"/a/b\r\n", 0, ""}, I::Choisi, "/a/b", ""},
      {{"\n", 0, ""}, I::Annule, "", ""},
      {{"", 1, ""}, I::Annule, "", ""},
      {{"", -1, "No such file or directory (os error 2)\n"}, I::Echec, "", "No such file or directory (os error 2)"},
      {{"", 255, ""}, I::Echec, "", "code 255"},
  };
  for (const auto& c : cas) {
    const ReponseChemin r = lire_reponse_dialogue(c.r);
    EXPECT_EQ(r.issue, c.issue) << c.r.sortie;
    EXPECT_EQ(r.chemin.string(), c.chemin) << c.r.sortie;
    EXPECT_EQ(r.texte, c.texte) << c.r.sortie;
  }
}

// FauxProgrammes puts the fake zenity first. The fake prints the content of sorties/zenity.txt and
// records each call with its arguments joined by "|".
TEST(DialogueFichier, ZenityChoisitPuisAnnule) {
  EnvironnementDialogue env;
  kvt_test::FauxProgrammes faux;
  BancEssai banc;
  banc.trame();
  std::vector<fs::path> recus;
  auto suite = [&](AppMigration&, const fs::path& p) { recus.push_back(p); };
  // "Chosen": the path printed by zenity, with a space and a quote, reaches the continuation as it is.
  kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.txt", "/media/usb/Sauve garde'\n");
  // The request returns at once; the answer arrives over later frames, hence attendre_reponse.
  demander_dossier(*banc.app, "Dossier où enregistrer la migration", env.d.chemin, suite);
  ASSERT_TRUE(attendre_reponse(banc));
  EXPECT_FALSE(banc.app->dialogue_chemin.has_value());
  ASSERT_EQ(recus, std::vector<fs::path>{"/media/usb/Sauve garde'"});
  const auto appels = faux.appels();
  ASSERT_EQ(appels.size(), 1u);
  // The start folder reaches --filename with a trailing slash, the form zenity opens as a folder.
  EXPECT_EQ(appels[0], "zenity|--file-selection|--title|Dossier où enregistrer la migration|--directory|--filename|" +
                           env.d.chemin.string() + "/");

  // Cancelled: nothing called, nothing left open.
  fs::remove(env.d / "sorties" / "zenity.txt");
  // With zenity.txt removed the fake prints nothing, which reads as cancelled.
  demander_fichier(*banc.app, "Fichier", {"Fichiers CSV", {"csv"}}, env.d.chemin, suite);
  ASSERT_TRUE(attendre_reponse(banc));
  EXPECT_FALSE(banc.app->dialogue_chemin.has_value());
  EXPECT_EQ(recus.size(), 1u);
  banc.trame();
  // "Chemin du fichier :" labels the typed modal; a cancel must not fall back to it.
  EXPECT_FALSE(banc.montre("Chemin du fichier :"));
}

// Only kdialog is on PATH, so the request goes to it. Its calls are logged to appels.log through
// KVT_FAUX_JOURNAL.
TEST(DialogueFichier, KdialogSansZenity) {
  EnvironnementDialogue env;
  PathRestreint path("kdialog");
  kvt_test::VariableTemporaire journal("KVT_FAUX_JOURNAL", (env.d / "appels.log").string());
  kvt_test::ecrire_fichier(env.d / "sorties" / "kdialog.txt", (env.d / "Rapport.html").string() + "\n");
  BancEssai banc;
  banc.trame();
  std::optional<fs::path> recu;
  // The save request joins the proposed name to the start folder, and the fake prints that same
  // path back.
  demander_fichier_a_enregistrer(*banc.app, "Rapport", {"Page", {"html"}}, "Rapport.html", env.d.chemin,
                                 [&](AppMigration&, const fs::path& p) { recu = p; });
  ASSERT_TRUE(attendre_reponse(banc));
  EXPECT_EQ(recu, env.d / "Rapport.html");
  EXPECT_EQ(kvt_test::lire_fichier(env.d / "appels.log"),
            "kdialog|--title|Rapport|--getsavefilename|" + (env.d / "Rapport.html").string() + "|*.html *.HTML|Page\n");
}

// With no dialog program at all, the request opens the typed modal straight away and shows no
// failure message.
TEST(DialogueFichier, SansProgrammeLeCheminEstTape) {
  EnvironnementDialogue env;
  PathRestreint path(nullptr);
  fs::create_directories(env.d / "Disque externe");
  BancEssai banc;
  banc.trame();
  std::vector<fs::path> recus;
  demander_dossier(*banc.app, "Dossier du profil (ex. E:\\Users\\Jean)", env.d.chemin,
                   [&](AppMigration&, const fs::path& p) { recus.push_back(p); });
  ASSERT_TRUE(attendre_reponse(banc));
  ASSERT_TRUE(banc.app->dialogue_chemin.has_value());
  banc.trames(2);
  EXPECT_TRUE(banc.montre("Dossier du profil (ex. E:\\Users\\Jean)"));
  EXPECT_TRUE(banc.montre("Chemin du dossier :"));
  EXPECT_FALSE(banc.montre("La fenêtre de choix n'a pas pu s'ouvrir")) << "no program: no failure to tell";
  // Fields are found by the text they hold, so the field must start with the start folder.
  const TraceWidget* champ = banc.trouver(env.d.chemin.string(), GenreTrace::Champ);
  ASSERT_NE(champ, nullptr) << "the field starts with the start folder";

  // A folder that does not exist is refused and the modal stays. (A click beside the field first: the
  // field that has the keyboard keeps its own copy of the text.)
  banc.cliquer_en(banc.trouver("Chemin du dossier :")->centre());
  banc.app->dialogue_chemin->texte = (env.d / "absent").string();
  ASSERT_TRUE(banc.cliquer("OK", GenreTrace::Bouton));
  banc.trame();
  // The refusal names the path exactly as it was typed.
  EXPECT_TRUE(banc.montre("Ce dossier n'existe pas : " + (env.d / "absent").string()));
  EXPECT_TRUE(recus.empty());
  ASSERT_TRUE(banc.app->dialogue_chemin.has_value());

  // Typed in the field, surrounding spaces dropped: accepted.
  banc.cliquer_en(banc.trouver("Chemin du dossier :")->centre());
  banc.app->dialogue_chemin->texte.clear();
  // This frame draws the field empty, so that it can be found below by the empty text.
  banc.trame();
  ASSERT_TRUE(banc.cliquer(std::string(""), GenreTrace::Champ));
  // The surrounding spaces are trimmed before the check, so the path is accepted as it was without
  // them.
  banc.saisir("  " + (env.d / "Disque externe").string() + " ");
  ASSERT_TRUE(banc.cliquer("OK", GenreTrace::Bouton));
  EXPECT_FALSE(banc.app->dialogue_chemin.has_value());
  EXPECT_EQ(recus, std::vector<fs::path>{env.d / "Disque externe"});

  // "Annuler": nothing.
  demander_dossier(*banc.app, "Autre", env.d.chemin, [&](AppMigration&, const fs::path& p) { recus.push_back(p); });
  ASSERT_TRUE(attendre_reponse(banc));
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  EXPECT_FALSE(banc.app->dialogue_chemin.has_value());
  EXPECT_EQ(recus.size(), 1u);
}

// Our own modal starts from the nearest folder up whose name its field can edit unchanged: a start folder
// with an emoji or with Latin-1 bytes in its name gives way to its parent, a plain one stays.
TEST(DialogueFichier, DepartDeLaSaisieQueLeChampSaitEcrire) {
  // Worked example: for Enregistrer with latin1 / "Été", both levels fall back to /media/usb. The
  // proposed name is then appended, giving "/media/usb/rapport été.html"; Dossier requests get no
  // name.
  const fs::path base = "/media/usb";
  // Only "Photos 📷" holds the emoji, yet the start falls back past the plain "2026" too, so the
  // whole path is checked.
  const fs::path emoji = base / "Photos \U0001F4F7" / "2026";
  const fs::path latin1 = base / std::string("\xE9t\xE9");
  struct Cas {
    GenreChoixChemin genre;
    fs::path depart;
    std::string attendu;
  };
  const Cas cas[] = {
      {GenreChoixChemin::Dossier, emoji, "/media/usb"},
      {GenreChoixChemin::Dossier, latin1, "/media/usb"},
      {GenreChoixChemin::Enregistrer, latin1 / "Été", "/media/usb/rapport été.html"},
      {GenreChoixChemin::Dossier, base / "Été Łódź", "/media/usb/Été Łódź"},
      {GenreChoixChemin::Enregistrer, base / "Été", "/media/usb/Été/rapport été.html"},
  };
  for (const auto& c : cas) {
    DemandeChemin d;
    d.genre = c.genre;
    d.depart = c.depart;
    d.nom_propose = "rapport été.html";
    EXPECT_EQ(texte_depart_saisie(d), c.attendu) << texte_chemin(c.depart);
  }
}

// A refused path leaves the keyboard in the field, whether it was sent with Enter or with "OK": what the
// technician types next corrects it.
TEST(DialogueFichier, LeChampGardeLeClavierApresUnRefus) {
  // Each pass builds a fresh BancEssai, so the Enter pass leaves nothing behind for the OK pass.
  EnvironnementDialogue env;
  PathRestreint path(nullptr);
  for (const bool par_entree : {true, false}) {
    BancEssai banc;
    banc.trame();
    bool recu = false;
    // The start folder does not exist, so submitting the field unchanged is refused at once.
    demander_dossier(*banc.app, "Dossier", env.d / "absent", [&](AppMigration&, const fs::path&) { recu = true; });
    ASSERT_TRUE(attendre_reponse(banc));
    banc.trames(2);
    if (par_entree)
      banc.appuyer_entree();
    else
      ASSERT_TRUE(banc.cliquer("OK", GenreTrace::Bouton));
    banc.trames(2);
    ASSERT_TRUE(banc.app->dialogue_chemin.has_value());
    EXPECT_TRUE(banc.montre("Ce dossier n'existe pas : " + (env.d / "absent").string())) << par_entree;
    // The text is read after the refusal, so any change can only come from the keys typed next.
    const std::string avant = banc.app->dialogue_chemin->texte;
    banc.saisir("-corrige");
    EXPECT_NE(banc.app->dialogue_chemin->texte, avant) << "typed text reaches the field (" << par_entree << ")";
    EXPECT_TRUE(kvt_test::contient(banc.app->dialogue_chemin->texte, "-corrige")) << par_entree;
    EXPECT_FALSE(recu);
  }
}

// The fake zenity writes zenity.err to stderr and exits with code 255. That failure is shown with
// the program's message, and the typed modal is offered in its place.
TEST(DialogueFichier, EchecDuProgrammeDonneLaSaisie) {
  EnvironnementDialogue env;
  kvt_test::FauxProgrammes faux;
  kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.err", "cannot open display\n");
  kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.code", "255");
  BancEssai banc;
  banc.trame();
  demander_fichier(*banc.app, "Fichier", {"Fichiers CSV", {"csv"}}, env.d.chemin, [](AppMigration&, const fs::path&) {});
  ASSERT_TRUE(attendre_reponse(banc));
  banc.trames(2);
  EXPECT_TRUE(banc.montre("La fenêtre de choix n'a pas pu s'ouvrir : cannot open display"));
  EXPECT_TRUE(banc.montre("Chemin du fichier :"));
}

// The window closed while zenity waits for an answer: the dialog goes with it, never left open on the screen.
TEST(DialogueFichier, LaFenetreFermeeFermeLeDialogue) {
  EnvironnementDialogue env;
  kvt_test::FauxProgrammes faux;
  // The presence of zenity.attente keeps the fake waiting; zenity.pid tells the test which process
  // to watch.
  kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.attente", "");
  const fs::path fichier_pid = env.d / "sorties" / "zenity.pid";
  BancEssai banc;
  banc.trame();
  demander_dossier(*banc.app, "Dossier où enregistrer la migration", env.d.chemin, [](AppMigration&, const fs::path&) {});
  // The pid file may appear only a few frames after the request, so the test waits for it.
  ASSERT_TRUE(kvt_test::trames_jusqu_a(banc, [&] { return fs::exists(fichier_pid); }));
  const std::string pid = kvt_test::lire_fichier(fichier_pid);
  ASSERT_FALSE(pid.empty());
  const fs::path processus = "/proc/" + std::to_string(std::stol(pid));
  ASSERT_TRUE(fs::exists(processus));
  // Destroying the app must end the waiting process before reset returns, since the check follows
  // directly.
  banc.app.reset();
  EXPECT_FALSE(fs::exists(processus)) << "zenity still open after the window closed";
  ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
}

// A nullopt refusal means accepted. Enregistrer accepts a new name in an existing folder and also
// an existing file. It refuses a folder, and for a missing parent it names that parent, as in
// "…/absent".
TEST(DialogueFichier, RefusDuCheminTape) {
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "dossier");
  kvt_test::ecrire_fichier(d / "f.csv", "x");
  using G = GenreChoixChemin;
  struct Cas {
    G genre;
    std::string texte;
    std::optional<std::string> refus;
  };
  const std::string dossier = (d / "dossier").string(), fichier = (d / "f.csv").string();
  const Cas cas[] = {
      {G::Dossier, "   ", "Tape un chemin."},
      {G::Dossier, dossier, std::nullopt},
      {G::Dossier, fichier, "Ce dossier n'existe pas : " + fichier},
      {G::Fichier, fichier, std::nullopt},
      {G::Fichier, dossier, "Ce fichier n'existe pas : " + dossier},
      {G::Enregistrer, (d / "dossier" / "neuf.html").string(), std::nullopt},
      {G::Enregistrer, fichier, std::nullopt},
      {G::Enregistrer, dossier, "C'est un dossier : " + dossier},
      {G::Enregistrer, (d / "absent" / "x.html").string(), "Ce dossier n'existe pas : " + (d / "absent").string()},
  };
  for (const auto& c : cas) EXPECT_EQ(refus_chemin_saisi(c.genre, c.texte), c.refus) << c.texte;
}
