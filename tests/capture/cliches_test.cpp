/*
 * Tests for shadow copies, covering the powershell scripts that create and delete them, parsing
 * the creation answer, finding a path's volume, and copie_par_cliche with its CacheCliches.
 * EnvCliches points the fake programs at temporary folders; the fake powershell answers each
 * creation from a file named after the volume, and each shadow "device" is a folder whose files
 * sit at the Windows path after the drive letter. A cache holds at most one creation attempt per
 * volume and deletes its shadow copies through supprimer_cliche or its destructor.
 * supprimer_cliches_restants deletes the ones still held at the program's end, with no shadow copy
 * ever deleted twice.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "capture/copie_par_cliche.h"
#include "capture/destination_dossier.h"
#include "capture/outils_capture.h"
#include "support/support.h"
#include "vss/cliches.h"

using kvt_test::contient;

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::lire_fichier;
using kvt_test::VariableTemporaire;

namespace {

// The fake powershell answers by the volume named in the creation script; the shadow devices are
// folders of the test whose files carry the Windows path after the drive letter in their names.
struct EnvCliches {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  DossierTemporaire temp;
  DossierTemporaire migration;
  DossierTemporaire appareils;
  // The fake programs write their logs and read their answers under sorties while this variable is
  // set.
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::DossierTemporaireSysteme var_temp{temp.chemin};

  EnvCliches() { fs::create_directories(sorties / "powershell"); }
  std::string peripherique(const std::string& nom) const { return (appareils.chemin / nom).string(); }
  // The creation for `volume` ("C") answers `reponse`.
  void repondre(const std::string& volume, const std::string& reponse) {
    ecrire_fichier(sorties / "powershell" / ("Create('" + volume + ".sortie"), reponse);
  }
  // A file inside the shadow device `nom`, at the Windows path `sans_lecteur` ("\Users\...").
  void fichier_cliche(const std::string& nom, const std::string& sans_lecteur, const std::string& contenu) {
    // Built by string concatenation, so sans_lecteur must start with a backslash.
    ecrire_fichier(fs::path(peripherique(nom) + sans_lecteur), contenu);
  }
  std::vector<std::string> scripts() const {
    std::vector<std::string> r;
    // The log separates scripts with "\n----\n"; a last piece without a separator is dropped. For
    // example, "A\n----\nB\n----\n" gives {"A", "B"}.
    const std::string tout = lire_fichier(sorties / "powershell_scripts.log");
    std::size_t debut = 0;
    for (;;) {
      auto fin = tout.find("\n----\n", debut);
      if (fin == std::string::npos) break;
      r.push_back(tout.substr(debut, fin - debut));
      // 6 is the length of the separator.
      debut = fin + 6;
    }
    return r;
  }
};

FichierAEnvoyer fichier(const std::string& chemin, const std::string& rel) {
  return FichierAEnvoyer{fs::path(chemin), rel, 0, 1600000000};
}

}  // namespace

TEST(Cliches, Scripts) {
  EXPECT_EQ(script_creation_cliche("C:"),
            "$r = ([WMIClass]'root\\cimv2:Win32_ShadowCopy').Create('C:\\', 'ClientAccessible')\r\n"
            "if ($r.ReturnValue -eq 0) { $s = Get-WmiObject Win32_ShadowCopy | Where-Object { $_.ID -eq "
            "$r.ShadowID }; Write-Output \"OK|$($s.ID)|$($s.DeviceObject)\" } else { Write-Output "
            "\"ERR|$($r.ReturnValue)\" }");
  // A quote in the id is doubled, as PowerShell requires inside single quotes.
  EXPECT_EQ(script_suppression_cliche("{AB'CD}"),
            "Get-WmiObject Win32_ShadowCopy | Where-Object { $_.ID -eq '{AB''CD}' } | ForEach-Object { $_.Delete() }");
}

TEST(Cliches, ReponseDeCreation) {
  struct Cas {
    const char* nom;
    std::string sortie;
    std::optional<Cliche> attendu;
  };
  // Only the first line that starts exactly with "OK|" counts, with trailing blanks trimmed.
  // Everything after the second bar is the device, bars included, and an empty or missing device,
  // "ERR|", a leading space or an empty answer all give no shadow copy.
  const std::vector<Cas> cas{
      {"réponse simple", "OK|{1}|\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy3\r\n",
       Cliche{"{1}", "\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy3"}},
      {"lignes avant, blancs autour", "\r\nx\r\navertissement\r\n  \r\nOK|{2}|\\\\?\\dev2  \r\nOK|{3}|autre\r\n",
       Cliche{"{2}", "\\\\?\\dev2"}},
      {"barre dans le troisième champ", "OK|{4}|a|b", Cliche{"{4}", "a|b"}},
      {"échec WMI", "ERR|5\r\n", std::nullopt},
      {"troisième champ vide", "OK|{6}|\r\n", std::nullopt},
      {"troisième champ absent", "OK|{7}\r\n", std::nullopt},
      {"ligne qui ne commence pas par OK|", " OK|{8}|dev\r\n", std::nullopt},
      {"rien", "", std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = lire_reponse_cliche(c.sortie);
    ASSERT_EQ(r.has_value(), c.attendu.has_value());
    if (r) {
      EXPECT_EQ(r->id, c.attendu->id);
      EXPECT_EQ(r->peripherique, c.attendu->peripherique);
    }
  }
}

TEST(Cliches, VolumeDuChemin) {
  struct Cas {
    std::string chemin;
    std::optional<std::string> volume;
  };
  const std::vector<Cas> cas{
      {"C:\\Users\\x.pst", "C:"},          {"d:\\a", "D:"},   {"\\\\?\\e:\\a\\b", "E:"},
      {"\\\\serveur\\partage\\x", {}},     {"C:", {}},        {"C:/Users/x", {}},
      {"/home/marie/x", {}},               {"", {}},
  };
  for (const auto& c : cas) EXPECT_EQ(volume_du_chemin(c.chemin), c.volume) << c.chemin;
}

TEST(Cliches, OptionCoupeeOuCheminSansLecteur) {
  EnvCliches env;
  env.repondre("C", "OK|{c}|" + env.peripherique("c") + "\r\n");
  DestinationDossier dest(env.migration.chemin);
  Progression p;
  struct Cas {
    const char* nom;
    bool avec;
    std::string chemin;
  };
  const std::vector<Cas> cas{
      {"option coupée", false, "C:\\Users\\Marie\\boite.pst"},
      {"partage réseau", true, "\\\\serveur\\partage\\boite.pst"},
      {"chemin Linux", true, "/home/marie/boite.pst"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // With the option off or no drive letter, no volume is tried: the call reports the file as
    // held open, as a source error.
    CacheCliches cache(c.avec);
    auto r = copie_par_cliche(fichier(c.chemin, "courriel/outlook/boite.pst"), p, cache, dest);
    ASSERT_TRUE(std::holds_alternative<ErreurEnvoi>(r));
    EXPECT_EQ(std::get<ErreurEnvoi>(r).genre, ErreurEnvoi::Genre::Source);
    EXPECT_EQ(std::get<ErreurEnvoi>(r).texte, texte_fichier_ouvert);
    EXPECT_TRUE(cache.volumes.empty());
  }
  // powershell is never run in any of these cases.
  EXPECT_TRUE(env.faux.appels().empty());
}

TEST(Cliches, UnClicheParVolumeEtSuppressionALaFin) {
  EnvCliches env;
  // A warning line before the answer must not prevent reading it.
  env.repondre("C", "Avertissement\r\nOK|{C-1}|" + env.peripherique("c") + "\r\n");
  env.repondre("D", "OK|{D-2}|" + env.peripherique("d") + "\r\n");
  env.fichier_cliche("c", "\\Users\\Marie\\boite.pst", "boîte");
  env.fichier_cliche("c", "\\Users\\Marie\\notes.snt", "notes");
  env.fichier_cliche("d", "\\Archives\\2019.pst", "archives");
  DestinationDossier dest(env.migration.chemin);
  Progression p;
  {
    CacheCliches cache(true);
    struct Cas {
      std::string chemin, rel, contenu;
    };
    const std::vector<Cas> cas{
        {"C:\\Users\\Marie\\boite.pst", "courriel/outlook/boite.pst", "boîte"},
        {"\\\\?\\c:\\Users\\Marie\\notes.snt", "office/pensebetes/notes.snt", "notes"},
        {"D:\\Archives\\2019.pst", "autres/D/2019.pst", "archives"},
    };
    for (const auto& c : cas) {
      SCOPED_TRACE(c.chemin);
      auto r = copie_par_cliche(fichier(c.chemin, c.rel), p, cache, dest);
      ASSERT_TRUE(std::holds_alternative<std::string>(r)) << std::get<ErreurEnvoi>(r).texte;
      EXPECT_EQ(lire_fichier(env.migration / c.rel), c.contenu);
    }
    EXPECT_EQ(nombre_cliches(cache), 2u);
    EXPECT_EQ(env.scripts().size(), 2u);
    // Deletes in creation order (C then D) and empties the cache, which is why its destructor at
    // the end of the block adds no script.
    supprimer_cliche(cache);
    EXPECT_TRUE(cache.volumes.empty());
    EXPECT_EQ(nombre_cliches(cache), 0u);
  }
  auto scripts = env.scripts();
  ASSERT_EQ(scripts.size(), 4u);  // the destructor of an empty cache runs nothing more
  EXPECT_TRUE(contient(scripts[0], script_creation_cliche("C:")));
  EXPECT_TRUE(contient(scripts[1], script_creation_cliche("D:")));
  EXPECT_TRUE(contient(scripts[2], script_suppression_cliche("{C-1}")));
  EXPECT_TRUE(contient(scripts[3], script_suppression_cliche("{D-2}")));
}

TEST(Cliches, LeCacheDetruitSupprimeSesCliches) {
  EnvCliches env;
  env.repondre("C", "OK|{C-9}|" + env.peripherique("c") + "\r\n");
  env.fichier_cliche("c", "\\x.db", "x");
  DestinationDossier dest(env.migration.chemin);
  Progression p;
  {
    CacheCliches cache(true);
    // The cache leaves its block still holding {C-9}, so its destructor must log the deletion as
    // the second script.
    auto r = copie_par_cliche(fichier("C:\\x.db", "x.db"), p, cache, dest);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
  }
  auto scripts = env.scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_TRUE(contient(scripts[1], script_suppression_cliche("{C-9}")));
}

TEST(Cliches, CreationRefuseeNonRetentee) {
  EnvCliches env;
  // WMI refuses with "ERR|5".
  env.repondre("C", "ERR|5\r\n");
  DestinationDossier dest(env.migration.chemin);
  Progression p;
  CacheCliches cache(true);
  for (const char* chemin : {"C:\\a.pst", "C:\\b.pst"}) {
    auto r = copie_par_cliche(fichier(chemin, "a"), p, cache, dest);
    ASSERT_TRUE(std::holds_alternative<ErreurEnvoi>(r));
    EXPECT_EQ(std::get<ErreurEnvoi>(r).texte, texte_fichier_ouvert);
  }
  // The second file on C does not retry; the failed attempt is remembered as one volume entry that
  // counts no shadow copy.
  EXPECT_EQ(env.scripts().size(), 1u);
  EXPECT_EQ(cache.volumes.size(), 1u);
  EXPECT_EQ(nombre_cliches(cache), 0u);
  supprimer_cliche(cache);
  EXPECT_EQ(env.scripts().size(), 1u);  // nothing to delete
}

TEST(Cliches, FichierAbsentDuClicheOuCopieAnnulee) {
  EnvCliches env;
  env.repondre("C", "OK|{C}|" + env.peripherique("c") + "\r\n");
  // 3 MiB of pseudo-random bytes, large enough for the cancellation to matter.
  env.fichier_cliche("c", "\\gros.pst", kvt_test::octets_pseudo_aleatoires(3 * 1024 * 1024, 2));
  DestinationDossier dest(env.migration.chemin);
  CacheCliches cache(true);
  {
    Progression p;
    // A file missing from the shadow copy reports the same held-open text as when no shadow copy
    // exists.
    auto r = copie_par_cliche(fichier("C:\\absent.pst", "absent.pst"), p, cache, dest);
    ASSERT_TRUE(std::holds_alternative<ErreurEnvoi>(r));
    EXPECT_EQ(std::get<ErreurEnvoi>(r).texte, texte_fichier_ouvert);
  }
  {
    Progression p;
    // Cancelled before copying, the call returns an Annule error and leaves no gros.pst at the
    // destination.
    p.annuler = true;
    auto r = copie_par_cliche(fichier("C:\\gros.pst", "gros.pst"), p, cache, dest);
    ASSERT_TRUE(std::holds_alternative<ErreurEnvoi>(r));
    EXPECT_EQ(std::get<ErreurEnvoi>(r).genre, ErreurEnvoi::Genre::Annule);
    EXPECT_FALSE(fs::exists(env.migration / "gros.pst"));
  }
  // Both calls used the same cache, so the shadow copy of C was made once.
  EXPECT_EQ(env.scripts().size(), 1u);
}

// The program's way out deletes the shadow copies that captures still hold, each once: not one that its
// capture deleted already, and the capture, ending afterwards, deletes none again.
TEST(Cliches, RestantsSupprimesUneFoisChacun) {
  EnvCliches env;
  env.repondre("C", "OK|{C-5}|" + env.peripherique("c") + "\r\n");
  env.repondre("D", "OK|{D-6}|" + env.peripherique("d") + "\r\n");
  env.fichier_cliche("c", "\\a.pst", "a");
  env.fichier_cliche("d", "\\b.pst", "b");
  DestinationDossier dest(env.migration.chemin);
  Progression p;
  CacheCliches finie(true);
  CacheCliches en_cours(true);
  ASSERT_TRUE(std::holds_alternative<std::string>(copie_par_cliche(fichier("C:\\a.pst", "a.pst"), p, finie, dest)));
  ASSERT_TRUE(std::holds_alternative<std::string>(copie_par_cliche(fichier("D:\\b.pst", "b.pst"), p, en_cours, dest)));
  // finie deletes {C-5} itself, so the next call deletes only {D-6}, and then
  // supprimer_cliche(en_cours) and the second sweep add nothing, giving 4 scripts in all.
  supprimer_cliche(finie);
  supprimer_cliches_restants();
  supprimer_cliche(en_cours);
  supprimer_cliches_restants();
  const auto scripts = env.scripts();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_TRUE(contient(scripts[2], script_suppression_cliche("{C-5}")));
  EXPECT_TRUE(contient(scripts[3], script_suppression_cliche("{D-6}")));
}

// The program's way out while a capture waits for its shadow copy to be made: that shadow copy is deleted
// once made, and the capture does not delete it again.
TEST(Cliches, RestantEnCoursDeCreationSupprime) {
  EnvCliches env;
  env.repondre("C", "OK|{C-7}|" + env.peripherique("c") + "\r\n");
  env.fichier_cliche("c", "\\a.pst", "a");
  DestinationDossier dest(env.migration.chemin);
  Progression p;
  const auto suppressions = [&] {
    std::size_t n = 0;
    for (const auto& s : env.scripts()) n += contient(s, script_suppression_cliche("{C-7}")) ? 1 : 0;
    return n;
  };
  {
    CacheCliches cache(true);
    // Holds the fake powershell inside the creation call, so the capture thread waits for its
    // shadow copy.
    kvt_test::ProgrammeRetenu powershell("powershell");
    std::thread capture([&] { (void)copie_par_cliche(fichier("C:\\a.pst", "a.pst"), p, cache, dest); });
    const bool appele = powershell.attendre_appel(std::chrono::seconds(kvt_test::delai_genereux));
    std::atomic<bool> fin_programme{false};
    // Releases powershell only once the program's end has begun, so the sweep starts while the
    // creation is still in progress.
    std::thread creation_finie([&] {
      (void)kvt_test::attendre_que([&] { return fin_programme.load(); });
      powershell.liberer();
    });
    if (appele) {
      fin_programme = true;
      // The sweep must wait for the pending creation and delete {C-7} once it is made.
      supprimer_cliches_restants();
      EXPECT_EQ(suppressions(), 1u) << "shadow copy made as the program ended, left on the PC";
    }
    // Set again in case powershell was never called, so that the helper thread still releases it
    // and the joins cannot hang.
    fin_programme = true;
    creation_finie.join();
    capture.join();
    ASSERT_TRUE(appele);
    // The cache still counts the shadow copy it made, even though the sweep deleted it.
    EXPECT_EQ(nombre_cliches(cache), 1u);
  }
  // Still 1 after the cache's destructor, so it did not delete {C-7} a second time.
  EXPECT_EQ(suppressions(), 1u);
}
