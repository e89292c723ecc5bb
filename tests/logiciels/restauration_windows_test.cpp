/*
 * Tests the Windows restore task: packages are installed one by one through winget, then the data
 * phase runs with the shared Progression switched from element counts to bytes. A fake winget.exe
 * reads canned output, error text, exit code or a hold-open marker per package id, and logs each
 * call. The tests check step and detail texts, the winget command line, which output lines count
 * as shown, how an exit code becomes a ResultatLogiciel, and the outcome slot. They also cover
 * cancellation mid-install and a missing or unstartable winget.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "logiciels/restauration_windows.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const Paquet firefox{"Mozilla Firefox", "Mozilla.Firefox", "128.0", "winget"};
const Paquet sans_nom{"", "VideoLAN.VLC", "3.0.20", ""};
const Paquet store{"Contoso", "9NBLGGH4NNS1", "1.2", "MSStore"};

// Fake winget.exe first on PATH with its canned answers per package id.
struct BancRestaurationWindows {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  // Points the fake programs at this bench's folder of canned answers.
  kvt_test::VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  // Unset so winget can only be found on PATH, where the fake one sits.
  kvt_test::VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
  std::shared_ptr<Progression> progression = std::make_shared<Progression>();

  // Writes winget_install/<id><ext>: .txt is standard output, .err the error output, .code the
  // exit code, and .attente keeps that install running until cancelled.
  void paquet(const std::string& id, const std::string& ext, const std::string& contenu) {
    kvt_test::ecrire_fichier(sorties / "winget_install" / (id + ext), contenu);
  }
  std::vector<std::string> installations() const {
    std::vector<std::string> r;
    // rfind at position 0 is a prefix test: only install calls are kept, not other winget calls.
    for (const auto& a : faux.appels())
      if (a.rfind("winget.exe|install|", 0) == 0) r.push_back(a);
    return r;
  }
};

// What the data phase saw of the progress when it started.
struct BilanEssai {
  std::string etape;
  // The defaults differ from every expected value, so a field the data phase did not see changed
  // still fails the test.
  bool en_elements = true;
  std::uint64_t fait = 99;
  std::uint64_t total = 0;
  bool annuler = false;
};

// The first function gives the byte size the task sets as the new total (4096 in the tests). The
// second counts its calls through appels, which must outlive the phase, and snapshots the progress
// it found.
PhaseDonneesWindows<BilanEssai> phase_essai(int& appels, std::uint64_t taille = 4096) {
  return {[taille] { return taille; },
          [&appels](Progression& p) -> std::optional<BilanEssai> {
            ++appels;
            BilanEssai b{p.etape.lire(), p.en_elements.load(), p.fait.load(), p.total.load(), p.annuler.load()};
            // Like the data restore: a raised cancel flag stops its first copy.
            if (b.annuler) return std::nullopt;
            return b;
          }};
}

}  // namespace

TEST(RestaurationWindows, TexteEtapeEtLigneDeCommande) {
  // The step text uses the name, or the id when the name is empty; two spaces precede the count.
  EXPECT_EQ(texte_etape_installation(firefox, 1, 3), "Installation : Mozilla Firefox  (1 sur 3)");
  EXPECT_EQ(texte_etape_installation(sans_nom, 2, 3), "Installation : VideoLAN.VLC  (2 sur 3)");

  struct Cas {
    std::string source, attendue;
  };
  // Only "msstore" in any case maps to the msstore source; anything else, even empty or
  // "msstore2", goes to winget.
  const std::vector<Cas> cas = {{"MSStore", "msstore"}, {"msstore", "msstore"}, {"", "winget"},
                                {"winget", "winget"},   {"msstore2", "winget"}};
  for (const auto& c : cas) {
    const Paquet p{"N", "Editeur.App", "1", c.source};
    EXPECT_EQ(commande_installation_winget("/x/winget.exe", p),
              (std::vector<std::string>{"/x/winget.exe", "install", "--id", "Editeur.App", "--exact", "--silent",
                                        "--accept-package-agreements", "--accept-source-agreements",
                                        "--disable-interactivity", "--source", c.attendue}))
        << c.source;
  }
}

TEST(RestaurationWindows, LignesAffichees) {
  struct Cas {
    std::string ligne;
    bool affichee;
  };
  // Lines made only of progress-bar blocks, spinner characters and spaces are hidden; any other
  // character, as in "--- fin ---" or "1/2", makes a line shown.
  const std::vector<Cas> cas = {
      {"Trouvé Mozilla Firefox [Mozilla.Firefox]", true},
      {"", false},
      {"  ██████████████▒▒▒▒▒▒  60%", false},
      {"▒", false},
      {"-", false},
      {"\\", false},
      {"|", false},
      {"/", false},
      {" - \\ | / ", false},
      {"--- fin ---", true},
      {"1/2", true},
  };
  for (const auto& c : cas) EXPECT_EQ(ligne_winget_affichee(c.ligne), c.affichee) << c.ligne;
}

TEST(RestaurationWindows, IssueSelonLeCodeDeSortie) {
  const std::string longue(200, 'x');
  struct Cas {
    std::int32_t code;
    std::string derniere;
    std::uint8_t statut;
    std::string detail;
  };
  // Exit code 0 means installed with no detail. The two listed codes mean already installed,
  // whatever the last line says. Any other code is a failure "code N — last line", with N printed
  // as a signed 32-bit number (0x8A150014 gives -1978335212) and the line cut to 160 characters.
  const std::vector<Cas> cas = {
      {0, "Installé correctement", statut_installe, ""},
      {static_cast<std::int32_t>(0x8A15002B), "", statut_deja_installe, "déjà installé"},
      {static_cast<std::int32_t>(0x8A150061), "x", statut_deja_installe, "déjà installé"},
      {1, "Échec du téléchargement", statut_echec, "code 1 — Échec du téléchargement"},
      {static_cast<std::int32_t>(0x8A150014), "Aucun package trouvé", statut_echec,
       "code -1978335212 — Aucun package trouvé"},
      {-1, "", statut_echec, "code -1 — "},
      {3, longue, statut_echec, "code 3 — " + std::string(160, 'x')},
      {3, std::string(170, '\xC3') , statut_echec, "code 3 — " + std::string(160, '\xC3')},
  };
  for (const auto& c : cas) {
    const ResultatLogiciel r = issue_installation(firefox, c.code, c.derniere);
    EXPECT_EQ(r, (ResultatLogiciel{"Mozilla Firefox", "Mozilla.Firefox", "128.0", "winget", c.statut, c.detail}))
        << c.code;
  }
}

TEST(RestaurationWindows, TroisPaquetsPuisLesDonnees) {
  BancRestaurationWindows b;
  // Progress updates separated by \r and spinner frames are filtered out, so the last shown line
  // for Firefox is "Installé correctement".
  b.paquet("Mozilla.Firefox", ".txt",
           "Trouvé Mozilla Firefox [Mozilla.Firefox] Version 128.0\r\n"
           "  ██████████▒▒▒▒▒▒▒▒▒▒  40%\r  ████████████████████  100%\r\n"
           "-\r\\\r|\r/\r\n"
           "Installé correctement\r\n");
  // VLC's detail comes from "Échec du téléchargement": the trailing bar line is not shown, and the
  // error output is not used.
  b.paquet("VideoLAN.VLC", ".txt", "Téléchargement de https://exemple/vlc.exe\nÉchec du téléchargement\n  ▒▒▒\n");
  b.paquet("VideoLAN.VLC", ".err", "trace sur la sortie d'erreur\n");
  b.paquet("VideoLAN.VLC", ".code", "1");
  b.paquet("9NBLGGH4NNS1", ".txt", "Installation terminée");
  b.progression->en_elements = true;
  b.progression->total = 3;

  int appels = 0;
  auto emplacement = std::make_shared<EmplacementRestaurationWindows<BilanEssai>>();
  // Runs the whole task on its own thread, as the window would; join makes the results below
  // final.
  std::thread travail(tache_restauration_windows<BilanEssai>, std::vector<Paquet>{firefox, sans_nom, store},
                      phase_essai(appels), b.progression, emplacement);
  travail.join();

  ASSERT_TRUE(b.progression->termine.load());
  // Success leaves no message in the progress; the outcome is only in the slot.
  EXPECT_EQ(b.progression->issue.lire(), std::nullopt);
  const auto issue = emplacement->lire();
  ASSERT_TRUE(issue.has_value());
  // Alternative 0 is the success pair of the data phase's result and the install results;
  // alternative 1 is a message.
  ASSERT_EQ(issue->index(), 0u);
  const auto& [bilan, resultats] = std::get<0>(*issue);
  EXPECT_EQ(resultats, (std::vector<ResultatLogiciel>{
                           {"Mozilla Firefox", "Mozilla.Firefox", "128.0", "winget", statut_installe, ""},
                           {"", "VideoLAN.VLC", "3.0.20", "", statut_echec, "code 1 — Échec du téléchargement"},
                           {"Contoso", "9NBLGGH4NNS1", "1.2", "MSStore", statut_installe, ""},
                       }));
  // The data phase ran once, after the switch to bytes.
  EXPECT_EQ(appels, 1);
  // When the data phase starts, the step text is still the last install step, while the counters
  // have switched to bytes: fait reset to 0 and total set to the phase's 4096.
  EXPECT_EQ(bilan.etape, "Installation : Contoso  (3 sur 3)");
  EXPECT_FALSE(bilan.en_elements);
  EXPECT_EQ(bilan.fait, 0u);
  EXPECT_EQ(bilan.total, 4096u);
  // The last shown line of the last package (printed without a line end) is the detail.
  EXPECT_EQ(b.progression->detail.lire(), "9NBLGGH4NNS1 — Installation terminée");

  const auto appels_winget = b.installations();
  ASSERT_EQ(appels_winget.size(), 3u);
  EXPECT_TRUE(appels_winget[0].ends_with("|--id|Mozilla.Firefox|--exact|--silent|--accept-package-agreements|"
                                         "--accept-source-agreements|--disable-interactivity|--source|winget"));
  // The unnamed package has an empty source, so it is sent to the winget source.
  EXPECT_TRUE(appels_winget[1].ends_with("|--source|winget"));
  EXPECT_TRUE(appels_winget[2].ends_with("|--id|9NBLGGH4NNS1|--exact|--silent|--accept-package-agreements|"
                                         "--accept-source-agreements|--disable-interactivity|--source|msstore"));
}

// The live detail is "<id> — " plus the line cut to 140 characters; the failure detail cuts it to
// 160. "Téléchargement " is 15 characters, so 125 and 145 z remain.
TEST(RestaurationWindows, DetailDesLignesAffichees) {
  BancRestaurationWindows b;
  const std::string longue = "Téléchargement " + std::string(200, 'z');
  b.paquet("Mozilla.Firefox", ".txt", longue + "\n");
  b.paquet("Mozilla.Firefox", ".code", "2");
  const ResultatLogiciel r = installer_paquet_winget(firefox, *b.progression);
  // 140 characters in the detail text, 160 in the failure text.
  EXPECT_EQ(b.progression->detail.lire(), "Mozilla.Firefox — Téléchargement " + std::string(125, 'z'));
  EXPECT_EQ(r.detail, "code 2 — Téléchargement " + std::string(145, 'z'));
  EXPECT_EQ(r.statut, statut_echec);
}

// First with PATH pointing at an empty folder, then with a winget.exe there that cannot run.
// Either way every package fails without a process, and the data phase still runs exactly once.
TEST(RestaurationWindows, WingetAbsentOuImpossibleALancer) {
  for (bool present : {false, true}) {
    BancRestaurationWindows b;
    kvt_test::DossierTemporaire dossier;
    // LOCALAPPDATA is already unset by the bench, so this PATH is the only place winget could be
    // found.
    kvt_test::VariableTemporaire path{"PATH", dossier.chemin.string()};
    // A winget.exe that cannot be started: not executable.
    if (present) kvt_test::ecrire_fichier(dossier / "winget.exe", "rien");
    b.progression->en_elements = true;
    b.progression->total = 2;

    int appels = 0;
    auto emplacement = std::make_shared<EmplacementRestaurationWindows<BilanEssai>>();
    tache_restauration_windows<BilanEssai>({firefox, sans_nom}, phase_essai(appels), b.progression, emplacement);

    const auto issue = emplacement->lire();
    ASSERT_TRUE(issue && issue->index() == 0);
    const auto& resultats = std::get<0>(*issue).second;
    ASSERT_EQ(resultats.size(), 2u);
    for (const auto& r : resultats) {
      EXPECT_EQ(r.statut, statut_echec);
      if (present)
        EXPECT_NE(r.detail.find("(os error"), std::string::npos) << r.detail;
      else
        EXPECT_EQ(r.detail, "winget absent");
    }
    EXPECT_EQ(appels, 1);
  }
}

// With no packages there is no install call and no install step text; the data phase runs at once.
TEST(RestaurationWindows, SansPaquetDirectementLesDonnees) {
  BancRestaurationWindows b;
  b.progression->total = 4096;
  int appels = 0;
  auto emplacement = std::make_shared<EmplacementRestaurationWindows<BilanEssai>>();
  tache_restauration_windows<BilanEssai>({}, phase_essai(appels), b.progression, emplacement);
  const auto issue = emplacement->lire();
  ASSERT_TRUE(issue && issue->index() == 0);
  EXPECT_TRUE(std::get<0>(*issue).second.empty());
  EXPECT_EQ(std::get<0>(*issue).first.etape, "");
  EXPECT_TRUE(b.installations().empty());
  EXPECT_TRUE(b.progression->termine.load());
}

TEST(RestaurationWindows, AnnulationPendantLeDeuxiemePaquet) {
  BancRestaurationWindows b;
  b.paquet("VideoLAN.VLC", ".txt", "Téléchargement de VLC\r\n");
  // The .attente file keeps the fake winget running for VLC until the cancel flag is raised.
  b.paquet("VideoLAN.VLC", ".attente", "");
  b.progression->en_elements = true;
  b.progression->total = 3;

  int appels = 0;
  auto emplacement = std::make_shared<EmplacementRestaurationWindows<BilanEssai>>();
  std::thread travail(tache_restauration_windows<BilanEssai>, std::vector<Paquet>{firefox, sans_nom, store},
                      phase_essai(appels), b.progression, emplacement);
  // winget is in the middle of the second package: its line is shown, then it waits.
  const bool en_cours = kvt_test::attendre_que([&] {
    return fs::exists(b.sorties / "winget_install/VideoLAN.VLC.demarre") &&
           b.progression->detail.lire() == "VideoLAN.VLC — Téléchargement de VLC";
  });
  EXPECT_TRUE(en_cours);
  EXPECT_EQ(b.progression->etape.lire(), "Installation : VideoLAN.VLC  (2 sur 3)");
  // fait is 1 here: only Firefox is counted while VLC runs.
  EXPECT_EQ(b.progression->fait.load(), 1u);
  b.progression->annuler = true;
  travail.join();

  // The data phase still ran, with the flag raised; its cancel drops the install outcomes.
  EXPECT_EQ(appels, 1);
  // The data phase saw the raised flag and returned nothing, so the outcome is the cancel message,
  // and the install results are lost.
  const auto issue = emplacement->lire();
  ASSERT_TRUE(issue.has_value());
  ASSERT_EQ(issue->index(), 1u);
  EXPECT_EQ(std::get<1>(*issue), "Restauration annulée (les éléments déjà copiés restent en place).");
  EXPECT_EQ(b.progression->issue.lire(), std::get<1>(*issue));
  EXPECT_TRUE(b.progression->termine.load());
  // The third package was never started.
  EXPECT_EQ(b.installations().size(), 2u);
}

// Calls the package loop alone. Results hold only started packages; the cancelled one fails with
// "annulé", and it still counts in fait, giving 2.
TEST(RestaurationWindows, PaquetAnnuleEtPaquetsRestantsSansIssue) {
  BancRestaurationWindows b;
  b.paquet("VideoLAN.VLC", ".attente", "");
  std::vector<ResultatLogiciel> resultats;
  std::thread travail([&] { resultats = installer_paquets_winget({firefox, sans_nom, store}, *b.progression); });
  EXPECT_TRUE(kvt_test::attendre_que([&] { return fs::exists(b.sorties / "winget_install/VideoLAN.VLC.demarre"); }));
  b.progression->annuler = true;
  travail.join();
  ASSERT_EQ(resultats.size(), 2u);
  EXPECT_EQ(resultats[0].statut, statut_installe);
  EXPECT_EQ(resultats[1], (ResultatLogiciel{"", "VideoLAN.VLC", "3.0.20", "", statut_echec, "annulé"}));
  EXPECT_EQ(b.progression->fait.load(), 2u);
}
