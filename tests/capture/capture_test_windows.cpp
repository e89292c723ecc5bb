/*
 * Windows capture tests in which other programs hold files open without sharing, so normal reads
 * fail and the capture must either journal and skip them or read them from a shadow copy. Each
 * test builds an EnvCapture, plants a fake shadow device as a folder under the test outputs, and
 * primes the fake powershell's answer for the drive's creation script. It then locks files with
 * CreateFileW and runs the capture. Afterwards it checks the control file, the journal, the logged
 * powershell scripts, and that the temporary folder is empty. The threaded tests hold a fake
 * program mid-call to simulate the program ending while the capture is still working.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "capture/capture.h"
#include "capture/capture_essai.h"
#include "capture/copie_par_cliche.h"
#include "capture/destination_dossier.h"
#include "capture/outils_capture.h"
#include "elements/controle.h"
#include "plateforme/arret_programme.h"
#include "socle/utf8.h"
#include "support/support.h"
#include "vss/cliches.h"

namespace fs = std::filesystem;
using kvt_test::ecrire_fichier;
using kvt_test::element;
using kvt_test::EnvCapture;
using kvt_test::lire_fichier;
using kvt_test::options_essai;

// A file another program holds open without sharing its reading: without shadow copies it is left out and
// named in the journal; with them, it is read from the shadow copy of its drive, which goes afterwards.
TEST(Capture, FichierTenuSansPartageLuParCliche) {
  struct Cas {
    const char* nom;
    bool avec_cliches;
  };
  for (const Cas& c : {Cas{"sans cliché", false}, Cas{"avec cliché", true}}) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    const fs::path boite = env.profil / "Outlook/boîte 📧.pst";
    ecrire_fichier(boite, "ouverte");
    ecrire_fichier(env.profil / "D/autre.txt", "libre");
    // The path must start with a drive letter, so substr(0, 1) is the letter and substr(2) the
    // rest; for example, "C:\Users\...\boîte 📧.pst" gives "C" and "\Users\...\boîte 📧.pst", which
    // is appended to the fake device folder to place the shadow copy's file.
    const std::string texte = texte_chemin(boite.lexically_normal());
    ASSERT_EQ(texte.substr(1, 2), ":\\");
    const std::string appareil = texte_chemin(env.sorties / "cliche");
    ecrire_fichier(chemin_utf8(appareil + texte.substr(2)), "copie du cliché");
    // The fake powershell answers the creation script for this drive with "OK|id|device", the form
    // that lire_reponse_cliche accepts.
    ecrire_fichier(env.sorties / ("powershell/Create('" + texte.substr(0, 1) + ".sortie"),
                   "OK|{S1}|" + appareil + "\r\n");
    // Share mode 0 makes every other open of the file fail while this handle lives; it is closed
    // only after the capture, so the file stays held throughout.
    const HANDLE tenu = CreateFileW(boite.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(tenu, INVALID_HANDLE_VALUE);
    OptionsCapture o = options_essai();
    o.avec_cliches = c.avec_cliches;
    auto bilan = env.capturer(
        {element("courriel.outlook", {{boite.lexically_normal(), "courriel/outlook/boîte 📧.pst"}, {env.profil / "D", "d"}})},
        o);
    CloseHandle(tenu);
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    // Both of the element's files are on the same drive, so at most one shadow copy is made.
    EXPECT_EQ(bilan->nb_cliches, c.avec_cliches ? 1u : 0u);
    auto controle = *lire_controle(env.migration.chemin);
    EXPECT_EQ(controle.contains("courriel/outlook/boîte 📧.pst"), c.avec_cliches);
    EXPECT_TRUE(controle.contains("d/autre.txt"));
    const std::string scripts = lire_fichier(env.sorties / "powershell_scripts.log");
    if (c.avec_cliches) {
      EXPECT_EQ(lire_fichier(env.migration / "courriel/outlook/boîte 📧.pst"), "copie du cliché");
      EXPECT_TRUE(env.journal().empty()) << env.journal().front();
      // The creation script takes the drive with its colon, such as "C:", hence substr(0, 2).
      EXPECT_NE(scripts.find(script_creation_cliche(texte.substr(0, 2))), std::string::npos) << scripts;
      EXPECT_NE(scripts.find(script_suppression_cliche("{S1}")), std::string::npos) << scripts;
    } else {
      EXPECT_EQ(env.journal(), std::vector<std::string>{"courriel/outlook/boîte 📧.pst : " +
                                                        std::string(texte_fichier_ouvert)});
      EXPECT_FALSE(fs::exists(env.migration / "courriel/outlook/boîte 📧.pst"));
    }
    // Nothing of the capture's work, including what it read from the shadow copy, may stay in the
    // temporary folder.
    EXPECT_TRUE(env.temp_vide());
  }
}

namespace {

// The profile's notes.snt and the fake shadow copy `id` of its volume, where it holds "notes".
fs::path notes_avec_cliche(EnvCapture& env, const std::string& id) {
  const fs::path notes = env.profil / "notes.snt";
  ecrire_fichier(notes, "x");
  const std::string texte = texte_chemin(notes.lexically_normal());
  const std::string appareil = texte_chemin(env.sorties / "cliche");
  // The real file holds "x" and the shadow copy holds "notes", so the copied content shows which
  // source was read.
  ecrire_fichier(chemin_utf8(appareil + texte.substr(2)), "notes");
  ecrire_fichier(env.sorties / ("powershell/Create('" + texte.substr(0, 1) + ".sortie"), "OK|" + id + "|" + appareil + "\r\n");
  return notes;
}

}  // namespace

// A shadow copy made for a held file goes even when the destination fails afterwards.
TEST(Capture, ClicheSupprimeMemeEnEchec) {
  EnvCapture env;
  const fs::path notes = notes_avec_cliche(env, "{S2}");
  ecrire_fichier(env.profil / "D/z.txt", "z");
  const HANDLE tenu = CreateFileW(notes.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(tenu, INVALID_HANDLE_VALUE);
  OptionsCapture o = options_essai();
  o.avec_cliches = true;
  auto d = env.destination();
  // The destination fails at its final step, after the held file has already been read through the
  // shadow copy.
  d->terminer_echoue = true;
  auto bilan =
      env.capturer({element("x", {{notes.lexically_normal(), "office/notes.snt"}, {env.profil / "D", "d"}})}, o, std::move(d));
  CloseHandle(tenu);
  ASSERT_FALSE(bilan.ok());
  EXPECT_EQ(bilan.texte_erreur(), "connexion perdue");
  const std::string scripts = lire_fichier(env.sorties / "powershell_scripts.log");
  // The deletion script is logged even though the capture returned an error.
  EXPECT_NE(scripts.find(script_suppression_cliche("{S2}")), std::string::npos) << scripts;
  EXPECT_TRUE(env.temp_vide());
}

// The window closed while a capture that made a shadow copy is slow to stop (a registry export that takes
// its time): the program's way out deletes that shadow copy, and the capture, going on, does not delete it a
// second time.
TEST(Capture, ClicheSupprimeQuandLeProgrammeFinitPendantLaCapture) {
  EnvCapture env;
  const fs::path notes = notes_avec_cliche(env, "{S4}");
  // Counts the logged deletion scripts for {S4}; it must reach 1 and never 2.
  const auto suppressions = [&] { return kvt_test::suppressions_du_cliche(env.sorties.chemin, "{S4}"); };

  const HANDLE tenu = CreateFileW(notes.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(tenu, INVALID_HANDLE_VALUE);
  // Holds the fake reg program inside its call until liberer, so the capture stays blocked on
  // exporting element "y"'s registry key.
  kvt_test::ProgrammeRetenu reg("reg");
  OptionsCapture o = options_essai();
  o.avec_cliches = true;
  std::optional<Resultat<BilanCapture>> bilan;
  // The capture runs on its own thread so the main thread can play the program's end while reg is
  // held.
  std::thread capture([&] {
    bilan.emplace(env.capturer(
        {element("x", {{notes.lexically_normal(), "office/notes.snt"}}), element("y", {}, {"HKCU\\Software\\Lent"})},
        o));
  });
  // Element "x" comes before "y", so once reg is called the shadow copy for notes.snt already
  // exists.
  const bool appele = reg.attendre_appel(std::chrono::seconds(kvt_test::delai_genereux));
  if (appele)
    kvt_test::fin_du_programme_pendant_le_travail(
        [&] { EXPECT_EQ(suppressions(), 1u) << "shadow copy left on the PC"; });
  // Released whether or not reg was called, so that join cannot hang.
  reg.liberer();
  capture.join();
  CloseHandle(tenu);
  // Checked only after the join and CloseHandle, so a failed wait still leaves no thread or handle
  // behind.
  ASSERT_TRUE(appele);
  ASSERT_TRUE(bilan.has_value());
  ASSERT_TRUE(bilan->ok()) << bilan->texte_erreur();
  EXPECT_EQ(lire_fichier(env.migration / "office/notes.snt"), "notes");
  // Still 1 after the capture finishes, so the capture did not delete again what the program's end
  // had already deleted.
  EXPECT_EQ(suppressions(), 1u);
}

// No byte of the Wi-Fi keys exported in clear is left on disk: the exported files are zero-filled before
// they go, whatever the capture's outcome.
TEST(Capture, ClesWifiEffaceesAZero) {
  for (const bool echec_destination : {false, true}) {
    SCOPED_TRACE(echec_destination ? "destination en échec" : "capture réussie");
    EnvCapture env;
    const std::string cle = "<WLANProfile><keyMaterial>motdepasse-wifi-secret</keyMaterial></WLANProfile>";
    // The fake Wi-Fi export writes these files; the key text is only a marker that must not
    // survive.
    ecrire_fichier(env.sorties / "wifi/Wi-Fi-Maison.xml", cle);
    ecrire_fichier(env.sorties / "wifi/Wi-Fi-Atelier.xml", cle + "2");
    fs::create_directories(env.sorties / "wifi_liens");
    ecrire_fichier(env.profil / "D/a.txt", "a");
    Element wifi = nouvel_element("reglages.wifi", std::string(cat_reglages), "Réseaux Wi-Fi");
    wifi.reglage = true;
    auto d = env.destination();
    d->terminer_echoue = echec_destination;
    auto bilan = env.capturer({wifi, element("d", {{env.profil / "D", "d"}})}, options_essai("ABCD-EFGH"), std::move(d));
    EXPECT_EQ(bilan.ok(), !echec_destination);
    // wifi_liens keeps a view of each exported file after the capture removed it. Both views must
    // hold only zero bytes and be non-empty, since an empty file would pass the zero check
    // trivially.
    const auto liens = kvt_test::contenus(env.sorties / "wifi_liens");
    ASSERT_EQ(liens.size(), 2u);
    for (const auto& [lien, octets] : liens) {
      EXPECT_EQ(octets.find_first_not_of('\0'), std::string::npos) << lien << " : " << octets;
      EXPECT_FALSE(octets.empty()) << lien;
    }
    EXPECT_TRUE(env.temp_vide());
    EXPECT_TRUE(fs::exists(env.migration / "secrets/wifi/Wi-Fi-Maison.xml.chiffre"));
  }
}

// Files held by another program among many small ones of a folder (read side by side, or read ahead for a
// destination that takes them so), a small and a large one held without sharing: each is named in the
// journal and left out, or read from the shadow copy; every other file is whole.
TEST(Capture, FichiersTenusParmiBeaucoup) {
  struct Cas {
    const char* nom;
    bool avec_cliches;
    bool lus_d_avance;
  };
  const std::vector<std::string> tenus = {"f050.txt", "gros.bin"};
  for (const Cas& c : {Cas{"sans cliché", false, false}, Cas{"avec cliché", true, false},
                       Cas{"lus d'avance, sans cliché", false, true}, Cas{"lus d'avance, avec cliché", true, true}}) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    const fs::path dossier = (env.profil / "D").lexically_normal();
    // 100 small files named f000.txt to f099.txt, each with "contenu i", among which f050.txt will
    // be held.
    for (int i = 0; i < 100; ++i) ecrire_fichier(dossier / fmt::format("f{:03}.txt", i), fmt::format("contenu {}", i));
    // 600 KiB, so the held large file does not take the same path as the small ones.
    ecrire_fichier(dossier / "gros.bin", std::string(600 * 1024, 'g'));
    const std::string texte = texte_chemin(dossier);
    ASSERT_EQ(texte.substr(1, 2), ":\\");
    const std::string appareil = texte_chemin(env.sorties / "cliche");
    for (const auto& n : tenus) ecrire_fichier(chemin_utf8(appareil + texte.substr(2) + "\\" + n), "cliché de " + n);
    ecrire_fichier(env.sorties / ("powershell/Create('" + texte.substr(0, 1) + ".sortie"), "OK|{S3}|" + appareil + "\r\n");
    // f050.txt is held for reading and writing and gros.bin for reading only, both with share mode
    // 0; the shadow copy holds both under "cliché de name".
    const HANDLE sans_partage =
        CreateFileW((dossier / "f050.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(sans_partage, INVALID_HANDLE_VALUE);
    const HANDLE gros =
        CreateFileW((dossier / "gros.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(gros, INVALID_HANDLE_VALUE);
    OptionsCapture opt = options_essai();
    opt.avec_cliches = c.avec_cliches;
    std::unique_ptr<DestinationCapture> d;
    // The second argument makes this destination take files read ahead, which is the other reading
    // path the test covers.
    if (c.lus_d_avance)
      d = std::make_unique<kvt_test::DestinationDossierSeule>(env.migration.chemin, true);
    else
      d = std::make_unique<DestinationDossier>(env.migration.chemin);
    auto bilan = executer_capture({element("d", {{dossier, "d"}})}, std::move(d), env.p, env.profil.chemin, false, opt);
    CloseHandle(sans_partage);
    CloseHandle(gros);
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    const auto controle = *lire_controle(env.migration.chemin);
    std::vector<std::string> attendu;
    for (const auto& n : tenus) {
      const fs::path copie = env.migration / "d" / n;
      if (c.avec_cliches) {
        EXPECT_EQ(lire_fichier(copie), "cliché de " + n) << n;
        EXPECT_TRUE(controle.contains("d/" + n)) << n;
      } else {
        EXPECT_FALSE(fs::exists(copie)) << n;
        EXPECT_FALSE(controle.contains("d/" + n)) << n;
        attendu.push_back("d/" + n + " : " + std::string(texte_fichier_ouvert));
      }
    }
    // Without shadow copies the journal names exactly the held files, in the order of tenus; with
    // them it stays empty.
    EXPECT_EQ(env.journal(), attendu);
    for (int i = 0; i < 100; ++i) {
      const std::string n = fmt::format("f{:03}.txt", i);
      // Skipped because it is held; its outcome was already checked with gros.bin.
      if (n == "f050.txt") continue;
      EXPECT_EQ(lire_fichier(env.migration / "d" / n), fmt::format("contenu {}", i)) << n;
      EXPECT_TRUE(controle.contains("d/" + n)) << n;
    }
    // No partly written file may remain in the destination, whichever path read the files.
    EXPECT_TRUE(kvt_test::partiels(env.migration.chemin).empty());
    EXPECT_EQ(bilan->nb_cliches, c.avec_cliches ? 1u : 0u);
  }
}
