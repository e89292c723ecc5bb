#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <map>

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include "capture/capture.h"
#include "capture/capture_essai.h"
#include "capture/copie_par_cliche.h"
#include "capture/destination_dossier.h"
#include "capture/outils_capture.h"
#include "commun/chemins.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "plateforme/arret_programme.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/systeme.h"
#include "secret/scelle.h"
#include "support/disque_defaillant_linux.h"
#include "support/support.h"
#include "vss/cliches.h"

namespace fs = std::filesystem;
using kvt_test::contenus;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::element;
using kvt_test::EnvCapture;
using kvt_test::lire_fichier;
using kvt_test::options_essai;

TEST(Capture, DestinationEnEchec) {
  EnvCapture env;
  ecrire_fichier(env.profil / "D/a.txt", "a");
  ecrire_fichier(env.profil / "D/b.txt", std::string(1 << 20, 'b'));
  // The disk fills up on the second file: the folder is a file system of 16 KiB.
  fs::create_directories(env.migration / "d");
  kvt_test::PetitDisque disque(env.migration / "d", 16 * 1024);
  ASSERT_TRUE(disque.pret);
  auto bilan = env.capturer({element("d", {{env.profil / "D", "d"}})}, options_essai("ABCD-EFGH"));
  ASSERT_FALSE(bilan.ok());
  EXPECT_EQ(bilan.texte_erreur(), "Écriture impossible (d/b.txt) : " + erreur_systeme(ENOSPC));
  EXPECT_FALSE(fs::exists(env.migration / "manifest.json"));
  EXPECT_FALSE(fs::exists(env.migration / "controle.json"));
  EXPECT_EQ(env.temoins.terminer, 0);
  EXPECT_TRUE(env.temp_vide());
}

// The disk fills up while controle.json or manifest.json is written, after every file fitted: the failure
// is the capture's, and no part of either file is left under its name, so that the folder does not look
// finished (the window would start over in another folder) and a restore refuses it as incomplete.
TEST(Capture, DisquePleinEnEcrivantControleOuManifeste) {
  struct Cas {
    const char* nom;
    std::uint64_t pages;  // of the disk: one for the file, then one for controle.json
    const char* fichier_en_echec;
  };
  const std::vector<Cas> cas = {{"controle.json", 1, "controle.json"}, {"manifest.json", 2, "manifest.json"}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    ecrire_fichier(env.profil / "D/a.txt", std::string(4096, 'a'));
    kvt_test::PetitDisque disque(env.migration.chemin, c.pages * 4096);
    ASSERT_TRUE(disque.pret);
    auto bilan = env.capturer({element("d", {{env.profil / "D", "d"}})}, options_essai());
    ASSERT_FALSE(bilan.ok());
    EXPECT_EQ(bilan.texte_erreur(), std::string(c.fichier_en_echec) + " : " + erreur_systeme(ENOSPC));
    EXPECT_EQ(lire_fichier(env.migration / "d/a.txt"), std::string(4096, 'a'));
    EXPECT_FALSE(fs::exists(env.migration / "manifest.json"));
    EXPECT_EQ(fs::exists(env.migration / "controle.json"), c.pages == 2);
    auto manifeste = lire_manifeste(env.migration.chemin);
    ASSERT_FALSE(manifeste.ok());
    EXPECT_EQ(manifeste.texte_erreur(), "Ce dossier ne contient pas de migration complète (manifest.json absent).");
  }
}

// A pipe or a device left in the destination under the name of controle.json: the capture neither writes
// the digests into it (lost, or a wait without end once the pipe is full) nor says it finished; the failure
// names the file, which stays as it was.
TEST(Capture, ControleQuiNEstPasUnFichierOrdinaire) {
  struct Cas {
    const char* nom;
    std::size_t fichiers;
    bool peripherique;  // else a pipe
  };
  const Cas cas[] = {{"tube, un fichier", 1, false}, {"tube plus petit que la liste", 800, false},
                     {"périphérique", 1, true}};
  auto essayer = [](const Cas& c) {
    EnvCapture env;
    for (std::size_t i = 0; i < c.fichiers; ++i) ecrire_fichier(env.profil / "D" / fmt::format("f{}.txt", i), "x");
    const fs::path controle = env.migration / "controle.json";
    if (c.peripherique) {
      // The null device: what is written there is gone.
      if (::mknod(controle.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod refusé";
    } else {
      ASSERT_EQ(::mkfifo(controle.c_str(), 0600), 0);
    }
    auto fin = std::async(std::launch::async,
                          [&] { return env.capturer({element("d", {{env.profil / "D", "d"}})}, options_essai()); });
    const bool finie = fin.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!finie) {
      // Empties the pipe until the capture is out of its write.
      const int fd = ::open(controle.c_str(), O_RDONLY | O_NONBLOCK);
      char tampon[65536];
      while (fin.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        if (fd >= 0) (void)::read(fd, tampon, sizeof tampon);
      if (fd >= 0) ::close(fd);
    }
    auto bilan = fin.get();
    EXPECT_TRUE(finie) << "la capture attendait que quelqu'un lise controle.json";
    ASSERT_FALSE(bilan.ok()) << "capture terminée sans ses empreintes";
    EXPECT_EQ(bilan.texte_erreur(), "controle.json : pas un fichier ordinaire");
    EXPECT_FALSE(fs::exists(env.migration / "manifest.json"));
    EXPECT_EQ(fs::status(controle).type(), c.peripherique ? fs::file_type::character : fs::file_type::fifo);
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    essayer(c);
  }
}

namespace {

// A source file held by another program, under a Windows path: the test works from the profile folder, where
// such a name is one file; the fake shadow copy `id` of C: holds `dans_le_cliche` for it.
struct SourceTenueAvecCliche {
  fs::path ici = fs::current_path();
  std::string windows;
  SourceTenueAvecCliche(EnvCapture& env, std::string windows_, const std::string& contenu,
                        const std::string& dans_le_cliche, const std::string& id)
      : windows(std::move(windows_)) {
    fs::current_path(env.profil.chemin);
    ecrire_fichier(env.profil / windows, contenu);
    const std::string appareil = (env.sorties / "cliche").string();
    ecrire_fichier(fs::path(appareil + windows.substr(2)), dans_le_cliche);
    ecrire_fichier(env.sorties / "powershell/Create('C.sortie", "OK|" + id + "|" + appareil + "\r\n");
  }
  SourceTenueAvecCliche(const SourceTenueAvecCliche&) = delete;
  SourceTenueAvecCliche& operator=(const SourceTenueAvecCliche&) = delete;
  ~SourceTenueAvecCliche() { fs::current_path(ici); }
};

}  // namespace

TEST(Capture, FichierOuvertLuParCliche) {
  // The locked source carries a Windows path: the test works from a folder where such a name is one file.
  struct Cas {
    const char* nom;
    bool avec_cliches;
    bool copie;
  };
  for (const Cas& c : {Cas{"sans cliché", false, false}, Cas{"avec cliché", true, true}}) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    const SourceTenueAvecCliche tenue(env, "C:\\Users\\Marie\\AppData\\Local\\Microsoft\\Outlook\\boite.pst",
                                      "ouverte", "copie du cliché", "{S1}");
    const std::string& windows = tenue.windows;
    ecrire_fichier(env.profil / "D/autre.txt", "libre");
    auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
      if (chemin == fs::path(windows)) return ErreurSysteme{32, GenreErreur::FichierVerrouille, "Fichier utilisé (os error 32)"};
      return ouvrir_lecture_systeme(chemin);
    });
    OptionsCapture o = options_essai();
    o.avec_cliches = c.avec_cliches;
    auto bilan = env.capturer({element("courriel.outlook", {{fs::path(windows), "courriel/outlook/boite.pst"},
                                                            {env.profil / "D", "d"}})},
                              o);
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    EXPECT_EQ(bilan->manifeste.vss, c.avec_cliches);
    EXPECT_EQ(bilan->nb_cliches, c.copie ? 1u : 0u);
    auto controle = *lire_controle(env.migration.chemin);
    EXPECT_EQ(controle.contains("courriel/outlook/boite.pst"), c.copie);
    EXPECT_TRUE(controle.contains("d/autre.txt"));
    const std::string scripts = lire_fichier(env.sorties / "powershell_scripts.log");
    if (c.copie) {
      EXPECT_EQ(lire_fichier(env.migration / "courriel/outlook/boite.pst"), "copie du cliché");
      EXPECT_TRUE(env.journal().empty());
      EXPECT_NE(scripts.find(script_creation_cliche("C:")), std::string::npos);
      EXPECT_NE(scripts.find(script_suppression_cliche("{S1}")), std::string::npos);
    } else {
      EXPECT_EQ(env.journal(), std::vector<std::string>{"courriel/outlook/boite.pst : " +
                                                        std::string(texte_fichier_ouvert)});
      EXPECT_TRUE(scripts.empty());
    }
    EXPECT_TRUE(env.temp_vide());
  }
}

TEST(Capture, ClicheSupprimeMemeEnEchec) {
  EnvCapture env;
  const SourceTenueAvecCliche tenue(env, "C:\\Users\\Marie\\notes.snt", "x", "notes", "{S2}");
  const std::string& windows = tenue.windows;
  ecrire_fichier(env.profil / "D/z.txt", std::string(1 << 20, 'z'));
  // A full disk: the folder is a file system of 16 KiB.
  fs::create_directories(env.migration / "d");
  kvt_test::PetitDisque disque(env.migration / "d", 16 * 1024);
  ASSERT_TRUE(disque.pret);
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    if (chemin == fs::path(windows)) return ErreurSysteme{33, GenreErreur::FichierVerrouille, "Verrou (os error 33)"};
    return ouvrir_lecture_systeme(chemin);
  });
  OptionsCapture o = options_essai();
  o.avec_cliches = true;
  auto bilan = env.capturer({element("x", {{fs::path(windows), "office/notes.snt"}, {env.profil / "D", "d"}})}, o);
  ASSERT_FALSE(bilan.ok());
  EXPECT_TRUE(bilan.texte_erreur().starts_with("Écriture impossible (d/z.txt) : ")) << bilan.texte_erreur();
  const std::string scripts = lire_fichier(env.sorties / "powershell_scripts.log");
  EXPECT_NE(scripts.find(script_suppression_cliche("{S2}")), std::string::npos);
  EXPECT_TRUE(env.temp_vide());
}

// The window closed while a capture that made a shadow copy is slow to stop (a registry export that takes
// its time): the program's way out deletes that shadow copy, and the capture, going on, does not delete it a
// second time.
TEST(Capture, ClicheSupprimeQuandLeProgrammeFinitPendantLaCapture) {
  EnvCapture env;
  const SourceTenueAvecCliche tenue(env, "C:\\Users\\Marie\\notes.snt", "x", "notes", "{S4}");
  const std::string& windows = tenue.windows;
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    if (chemin == fs::path(windows)) return ErreurSysteme{32, GenreErreur::FichierVerrouille, "Fichier utilisé (os error 32)"};
    return ouvrir_lecture_systeme(chemin);
  });
  const auto suppressions = [&] { return kvt_test::suppressions_du_cliche(env.sorties.chemin, "{S4}"); };

  kvt_test::ProgrammeRetenu reg("reg");
  OptionsCapture o = options_essai();
  o.avec_cliches = true;
  std::optional<Resultat<BilanCapture>> bilan;
  std::thread capture([&] {
    bilan.emplace(env.capturer(
        {element("x", {{fs::path(windows), "office/notes.snt"}}), element("y", {}, {"HKCU\\Software\\Lent"})}, o));
  });
  const bool appele = reg.attendre_appel(std::chrono::seconds(kvt_test::delai_genereux));
  if (appele)
    kvt_test::fin_du_programme_pendant_le_travail(
        [&] { EXPECT_EQ(suppressions(), 1u) << "shadow copy left on the PC"; });
  reg.liberer();
  capture.join();
  ASSERT_TRUE(appele);
  ASSERT_TRUE(bilan.has_value());
  ASSERT_TRUE(bilan->ok()) << bilan->texte_erreur();
  EXPECT_EQ(lire_fichier(env.migration / "office/notes.snt"), "notes");
  EXPECT_EQ(suppressions(), 1u);
}

namespace {

std::vector<fs::path> dossiers_capture(const fs::path& temporaire) {
  std::vector<fs::path> r;
  for (const auto& e : fs::directory_iterator(temporaire))
    if (e.path().filename().string().starts_with("kvt_mig_")) r.push_back(e.path());
  return r;
}

}  // namespace

// The Wi-Fi keys exported in clear sit in a folder only this user can open, and no byte of them is left on
// disk: the exported files are zero-filled before they go, whatever the capture's outcome.
TEST(Capture, ClesWifiDansUnDossierPriveEffaceesAZero) {
  struct Cas {
    const char* nom;
    bool echec_destination;
  };
  for (const Cas& c : {Cas{"capture réussie", false}, Cas{"destination en échec", true}}) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    const std::string cle = "<WLANProfile><keyMaterial>motdepasse-wifi-secret</keyMaterial></WLANProfile>";
    ecrire_fichier(env.sorties / "wifi/Wi-Fi-Maison.xml", cle);
    ecrire_fichier(env.sorties / "wifi/Wi-Fi-Atelier.xml", cle + "2");
    fs::create_directories(env.sorties / "wifi_liens");
    ecrire_fichier(env.profil / "D/a.txt", "a");
    Element wifi = nouvel_element("reglages.wifi", std::string(cat_reglages), "Réseaux Wi-Fi");
    wifi.reglage = true;
    std::vector<unsigned> modes;
    auto d = env.destination();
    d->pendant = [&](std::string_view) {
      for (const auto& dossier : dossiers_capture(env.temp.chemin)) modes.push_back(kvt_test::mode_de(dossier));
    };
    d->terminer_echoue = c.echec_destination;
    auto bilan = env.capturer({wifi, element("d", {{env.profil / "D", "d"}})}, options_essai("ABCD-EFGH"),
                              std::move(d));
    EXPECT_EQ(bilan.ok(), !c.echec_destination);
    ASSERT_FALSE(modes.empty());
    for (unsigned m : modes) EXPECT_EQ(m, 0700u);
    const auto liens = contenus(env.sorties / "wifi_liens");
    ASSERT_EQ(liens.size(), 2u);
    for (const auto& [lien, octets] : liens) {
      EXPECT_EQ(octets.find_first_not_of('\0'), std::string::npos) << lien << " : " << octets;
      EXPECT_FALSE(octets.empty()) << lien;
    }
    EXPECT_TRUE(env.temp_vide());
    EXPECT_TRUE(fs::exists(env.migration / "secrets/wifi/Wi-Fi-Maison.xml.chiffre"));
  }
}

// A capture's temporary folder left by a run that was killed is erased by the next start (its files
// zero-filled); one a running capture holds, links and folders that are not this user's private ones stay.
TEST(Capture, DossiersAbandonnesEffacesAuDemarrage) {
  kvt_test::DossierTemporaire t;
  const fs::path temporaire = t / "tmp";
  fs::create_directories(temporaire);
  const fs::path abandonne = temporaire / "kvt_mig_0123456789ab";
  const fs::path tenu = temporaire / "kvt_mig_ffffffffffff";
  for (const auto& d : {abandonne, tenu}) {
    ASSERT_TRUE(creer_dossier_prive(d).ok());
    ecrire_fichier(d / "wifi/Wi-Fi-Maison.xml", "<keyMaterial>cle</keyMaterial>");
    ecrire_fichier(d / "wifi_chiffre/Wi-Fi-Maison.xml.chiffre", "KVTSEC1");
  }
  fs::create_hard_link(abandonne / "wifi/Wi-Fi-Maison.xml", t / "lien-dur.xml");
  auto verrou = verrouiller_dossier_prive(tenu);
  ASSERT_TRUE(verrou);
  const fs::path ouvert = temporaire / "kvt_mig_aaaaaaaaaaaa";  // readable by others: not ours
  ecrire_fichier(ouvert / "garde.xml", "x");
  fs::permissions(ouvert, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::path court = temporaire / "kvt_mig_abc";
  ASSERT_TRUE(creer_dossier_prive(court).ok());
  ecrire_fichier(court / "garde.xml", "x");
  const fs::path script = temporaire / "kvt_mig_123_abcdef12.ps1";
  ecrire_fichier(script, "x");
  const fs::path cible_lien = t / "ailleurs";
  ASSERT_TRUE(creer_dossier_prive(cible_lien).ok());
  ecrire_fichier(cible_lien / "garde.xml", "x");
  fs::create_directory_symlink(cible_lien, temporaire / "kvt_mig_bbbbbbbbbbbb");

  effacer_dossiers_capture_abandonnes(temporaire);
  EXPECT_FALSE(fs::exists(abandonne));
  EXPECT_EQ(lire_fichier(t / "lien-dur.xml"), std::string(30, '\0')) << "zero-filled before it went";
  EXPECT_TRUE(fs::exists(tenu / "wifi/Wi-Fi-Maison.xml")) << "held by a running capture";
  EXPECT_TRUE(fs::exists(ouvert / "garde.xml"));
  EXPECT_TRUE(fs::exists(court / "garde.xml"));
  EXPECT_TRUE(fs::exists(script));
  EXPECT_TRUE(fs::exists(cible_lien / "garde.xml"));
  EXPECT_TRUE(fs::is_symlink(temporaire / "kvt_mig_bbbbbbbbbbbb"));

  verrou.reset();
  effacer_dossiers_capture_abandonnes(temporaire);
  EXPECT_FALSE(fs::exists(tenu)) << "once nobody holds it";
}

// An attached export reached through a link to its folder or to itself travels sealed only all the same.
TEST(Capture, ExportDeMotsDePasseParUnLienSeulementScelle) {
  const auto liens = [](const fs::path& profil) {
    fs::create_directory_symlink(profil / "Downloads", profil / "lien-telechargements");
    fs::create_symlink(profil / "Downloads/Mots de passe Chrome.csv", profil / "export.csv");
  };
  kvt_test::verifier_export_scelle({
      {"par un lien vers le dossier", "lien-telechargements/Mots de passe Chrome.csv", true, liens},
      // (erasing never goes through a link: only the link would go)
      {"par un lien vers le fichier", "export.csv", false, liens},
  });
}

// A source folder that is itself a link (a known folder moved to another disk and linked back): the walk
// lists its files through the link, and the capture copies them.
TEST(Capture, SourceQuiEstUnLienVersSonDossier) {
  EnvCapture env;
  ecrire_fichier(env.profil / "ailleurs/Documents/lettre.txt", "cher client");
  ecrire_fichier(env.profil / "ailleurs/Documents/sous/photo.jpg", std::string(100, 'p'));
  fs::create_directory_symlink(env.profil / "ailleurs/Documents", env.profil / "Documents");
  auto bilan = env.capturer({element("fichiers.Documents", {{env.profil / "Documents", "fichiers/Documents"}})},
                            options_essai("ABCD-EFGH"));
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  EXPECT_EQ(lire_fichier(env.migration / "fichiers/Documents/lettre.txt"), "cher client");
  EXPECT_EQ(lire_fichier(env.migration / "fichiers/Documents/sous/photo.jpg"), std::string(100, 'p'));
  ASSERT_EQ(bilan->manifeste.elements.size(), 1u);
  EXPECT_EQ(bilan->manifeste.elements[0].fichiers, 2u);
  EXPECT_TRUE(bilan->manifeste.erreurs.empty()) << bilan->manifeste.erreurs[0];
}

// A cancel raised while the last element's registry key is exported (an export that fails) stops the listing of
// its folder before any file is found: the capture is cancelled, and no manifest tells of an element without
// its files.
TEST(Capture, AnnulationAvantLeListageDuDernierElement) {
  EnvCapture env;
  ecrire_fichier(env.profil / "AppData/Roaming/Appli/config.ini", "réglages");
  ecrire_fichier(env.profil / "AppData/Roaming/Appli/Sous/donnees.db", "données");
  kvt_test::ProgrammeRetenu reg("reg");
  std::thread annulation = reg.lever_a_l_appel(env.p.annuler);
  Element appli = element("appdata.R.Appli", {{env.profil / "AppData/Roaming/Appli", "appdata/roaming/Appli"}},
                          {"HKCU\\Software\\Echec"});
  auto bilan = env.capturer({appli}, options_essai());
  annulation.join();
  ASSERT_TRUE(env.p.annuler.load());
  ASSERT_FALSE(bilan.ok()) << "capture terminée avec " << bilan->manifeste.elements.at(0).fichiers << " fichier(s)";
  EXPECT_EQ(bilan.texte_erreur(), "Transfert annulé.");
  EXPECT_FALSE(fs::exists(env.migration / "manifest.json"));
  EXPECT_TRUE(env.temoins.octets.empty());
}

namespace {

// The copy already in the migration folder, read again by the already-there test: the first read raises the
// cancel flag (the technician presses "Annuler" meanwhile); the reads that follow it are counted.
struct RelectureAnnulee final : SourceOctets {
  std::unique_ptr<SourceOctets> vraie;
  std::atomic<bool>& annuler;
  std::size_t& lectures_apres;
  RelectureAnnulee(std::unique_ptr<SourceOctets> v, std::atomic<bool>& a, std::size_t& n)
      : vraie(std::move(v)), annuler(a), lectures_apres(n) {}
  LectureBloc lire(std::span<unsigned char> tampon) override {
    if (annuler.load()) ++lectures_apres;
    LectureBloc l = vraie->lire(tampon);
    annuler = true;
    return l;
  }
};

}  // namespace

// A capture resumed into a folder that already holds a large file reads that copy again to recognise it; a
// cancel raised meanwhile ends that reading at the next block and the capture, instead of reading it to its end.
TEST(Capture, AnnulationPendantLaRelectureDUnFichierDejaCopie) {
  EnvCapture env;
  const std::uintmax_t taille = 64 * kvt_test::Mio;
  ecrire_fichier(env.profil / "D/film.mkv", "");
  fs::resize_file(env.profil / "D/film.mkv", taille);
  fixer_date_modif(env.profil / "D/film.mkv", 1500000000.0);
  const fs::path copie = env.migration / "d/film.mkv";
  ecrire_fichier(copie, "");
  fs::resize_file(copie, taille);
  fixer_date_modif(copie, 1500000000.0);
  std::size_t lectures_apres = 0;
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    OuvertureLecture o = ouvrir_lecture_systeme(chemin);
    auto* source = std::get_if<std::unique_ptr<SourceOctets>>(&o);
    if (!source || chemin.filename() != "film.mkv" || chemin.parent_path() != copie.parent_path()) return o;
    return std::unique_ptr<SourceOctets>(new RelectureAnnulee(std::move(*source), env.p.annuler, lectures_apres));
  });
  auto bilan = executer_capture({element("d", {{env.profil / "D", "d"}})},
                                std::make_unique<DestinationDossier>(env.migration.chemin), env.p,
                                env.profil.chemin, false, options_essai());
  EXPECT_LE(lectures_apres, 1u);
  ASSERT_FALSE(bilan.ok());
  EXPECT_EQ(bilan.texte_erreur(), "Transfert annulé.");
  EXPECT_FALSE(fs::exists(env.migration / "manifest.json"));
  EXPECT_EQ(fs::file_size(copie), taille);
  EXPECT_TRUE(kvt_test::chemins_partiels(env.migration.chemin).empty());
}

// A folder of the old PC's dying disk whose listing fails part of the way: the files and sub-folders the
// system gave before the unreadable block are captured, not the whole folder left out without a word.
TEST(Capture, DossierIllisibleEnCoursDeRoute) {
  DossierTemporaire point;
  kvt_test::DisqueDefaillant disque;
  disque.documents_coupes();
  if (!disque.monter(point.chemin)) GTEST_SKIP() << "FUSE indisponible";
  EnvCapture env;
  auto bilan = env.capturer({element("fichiers.Documents", {{point / "Documents", "fichiers/Documents"}})},
                            options_essai());
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  auto controle = *lire_controle(env.migration.chemin);
  std::vector<std::string> captures;
  for (const auto& [rel, empreinte] : controle) captures.push_back(rel);
  EXPECT_EQ(captures, (std::vector<std::string>{"fichiers/Documents/Photos/vacances.jpg",
                                                "fichiers/Documents/facture.pdf", "fichiers/Documents/lettre.txt"}));
  EXPECT_EQ(lire_fichier(env.migration / "fichiers/Documents/lettre.txt"), "Chère Madame");
  ASSERT_EQ(bilan->manifeste.elements.size(), 1u);
  EXPECT_EQ(bilan->manifeste.elements[0].fichiers, 3u);
}

// A source file swapped, after the listing and before its turn, for a link to a file outside the chosen
// folders or for a named pipe (a program of the customer's session rewrites its files while the capture runs):
// the capture neither reads through the link nor waits on the pipe; the file is named in the journal, kept out
// of controle.json, and the capture ends.
TEST(Capture, SourceRemplaceeApresLeListage) {
  struct Cas {
    const char* nom;
    const char* fichier;  // under the profile
    bool dossier;         // the element's source is the file's folder, else the file itself
    const char* rel;      // its name in the migration folder
    bool lien;            // swapped for a link, else for a pipe
  };
  const Cas cas[] = {
      {"fichier listé, lien", "B/b.txt", true, "y/b.txt", true},
      {"fichier listé, tube", "B/b.txt", true, "y/b.txt", false},
      {"source d'un seul fichier, tube", "Outlook/boite.pst", false, "courriel/outlook/boite.pst", false},
  };
  // Each case in a function of its own: a failed assertion ends its case only.
  auto essayer = [](const Cas& c) {
    EnvCapture env;
    ecrire_fichier(env.profil / "A/a.txt", "premier");
    const fs::path fichier = env.profil / c.fichier;
    ecrire_fichier(fichier, "second");
    ecrire_fichier(env.sorties / "hors-profil/secret.txt", "secret du voisin");
    auto d = env.destination();
    d->pendant = [&](std::string_view rel) {
      if (rel != "x/a.txt") return;
      fs::remove(fichier);
      if (c.lien)
        fs::create_symlink(env.sorties / "hors-profil/secret.txt", fichier);
      else
        ASSERT_EQ(::mkfifo(fichier.c_str(), 0600), 0);
    };
    const fs::path source = c.dossier ? fichier.parent_path() : fichier;
    const std::string prefixe = c.dossier ? "y" : c.rel;
    auto fin = std::async(std::launch::async, [&] {
      return env.capturer({element("e", {{env.profil / "A", "x"}, {source, prefixe}})}, options_essai(),
                          std::move(d));
    });
    const bool finie = fin.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!finie) {
      // Lets the capture out of its wait: a writer comes and goes, the pipe ends empty.
      const int fd = ::open(fichier.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    auto bilan = fin.get();
    EXPECT_TRUE(finie) << "la capture attendait un écrivain sur le tube";
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    if (c.lien) {
      for (const auto& [nom, octets] : contenus(env.migration.chemin))
        EXPECT_EQ(octets.find("secret du voisin"), std::string::npos) << nom;
    }
    auto controle = *lire_controle(env.migration.chemin);
    EXPECT_TRUE(controle.contains("x/a.txt"));
    EXPECT_FALSE(controle.contains(c.rel));
    ASSERT_EQ(env.journal().size(), 1u);
    EXPECT_TRUE(env.journal()[0].starts_with(std::string(c.rel) + " : ")) << env.journal()[0];
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    essayer(c);
  }
}

// A capture cut short in this folder (another customer's profile folder of the same name, the same day) left
// files: what this capture does not list under its elements goes, so that the restore brings back this
// customer's files alone. A file it lists but cannot read this time keeps an earlier copy only when that copy is
// the file as listed (same size and time); what lies outside its elements is not its own and stays.
TEST(Capture, RestesDUneCaptureCoupeeRetires) {
  EnvCapture env;
  ecrire_fichier(env.profil / "A/lettre-client-b.txt", "lettre de B");
  ecrire_fichier(env.profil / "A/commun.txt", "version de B");
  const fs::path illisible = env.profil / "B/b.txt";
  ecrire_fichier(illisible, "fichier de B");
  const fs::path illisible_deja_copie = env.profil / "B/c.txt";
  ecrire_fichier(illisible_deja_copie, "fichier C de B");
  ecrire_fichier(env.migration / "y/c.txt", "fichier C de B");
  fixer_date_modif(illisible_deja_copie, 1600000000.0);
  fixer_date_modif(env.migration / "y/c.txt", 1600000000.0);
  ecrire_fichier(env.migration / "x/releve-client-a.txt", "compte de A");
  ecrire_fichier(env.migration / "x/Banque A/releve.pdf", "compte de A");
  ecrire_fichier(env.migration / "x/commun.txt", "version de A");
  fixer_date_modif(env.migration / "x/commun.txt", 1500000000.0);
  ecrire_fichier(env.migration / "y/b.txt", "copie d'avant");
  ecrire_fichier(env.migration / "z", "pense-bête de A");
  ecrire_fichier(env.migration / "autre/photo-a.jpg", "photo de A");
  // Links left there are removed as links: what they lead to is not the folder's.
  DossierTemporaire dehors;
  ecrire_fichier(dehors / "garde.txt", "hors du dossier");
  fs::create_directory_symlink(dehors.chemin, env.migration / "x/lien");
  fs::create_directory_symlink(dehors.chemin, env.migration / "w");
  auto d = env.destination();
  d->pendant = [&](std::string_view rel) {
    if (rel != "x/lettre-client-b.txt") return;
    for (const auto& chemin : {illisible, illisible_deja_copie}) {
      fs::remove(chemin);
      ASSERT_EQ(::mkfifo(chemin.c_str(), 0600), 0);
    }
  };
  auto bilan = env.capturer(
      {element("e", {{env.profil / "A", "x"}, {env.profil / "B", "y"}, {env.profil / "absent.snt", "z"},
                     {env.profil / "absent", "w/sous"}})},
      options_essai(), std::move(d));
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  std::map<std::string, std::string> fichiers;
  for (const auto& [chemin, octets] : contenus(env.migration.chemin))
    if (chemin.filename() != "controle.json" && chemin.filename() != "manifest.json")
      fichiers[fs::relative(chemin, env.migration.chemin).generic_string()] = octets;
  EXPECT_EQ(fichiers, (std::map<std::string, std::string>{{"autre/photo-a.jpg", "photo de A"},
                                                          {"x/commun.txt", "version de B"},
                                                          {"x/lettre-client-b.txt", "lettre de B"},
                                                          {"y/c.txt", "fichier C de B"}}));
  EXPECT_FALSE(fs::exists(env.migration / "x/Banque A")) << "its folder, left empty, goes too";
  EXPECT_FALSE(fs::exists(fs::symlink_status(env.migration / "x/lien")));
  EXPECT_EQ(lire_fichier(dehors / "garde.txt"), "hors du dossier");
  ASSERT_EQ(env.journal().size(), 1u);
  EXPECT_TRUE(env.journal()[0].starts_with("y/b.txt : ")) << env.journal()[0];
}

// The settings files of a capture cut short in this folder (another customer's wallpaper, Wi-Fi networks sealed
// with another code) go as well when this capture has the same setting: the restore would apply them. Those of a
// setting this capture does not take stay.
TEST(Capture, RestesDesReglagesRetires) {
  struct Cas {
    const char* nom;
    bool fond_trouve;  // this profile has a wallpaper
    std::vector<std::string> fond_attendu;
  };
  const std::vector<Cas> cas{
      {"autre extension", true, {"fond_ecran.jpg"}},
      {"aucun fond cette fois", false, {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    if (c.fond_trouve)
      ecrire_fichier(env.profil / "AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper", "fond de B");
    ecrire_fichier(env.sorties / "wifi/Wi-Fi-Maison.xml", "<WLANProfile>B</WLANProfile>");
    ecrire_fichier(env.migration / "reglages/fond/fond_ecran.png", "photo de A");
    ecrire_fichier(env.migration / "secrets/wifi/Wi-Fi-Boulangerie.xml.chiffre", "scellé avec le code de A");
    ecrire_fichier(env.migration / "reglages/imprimantes.json", "[]");
    Element fond = nouvel_element("reglages.fond", std::string(cat_reglages), "Fond d'écran");
    fond.reglage = true;
    Element wifi = nouvel_element("reglages.wifi", std::string(cat_reglages), "Réseaux Wi-Fi");
    wifi.reglage = true;
    auto bilan = env.capturer({fond, wifi}, options_essai("ABCD-EFGH"));
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    auto noms = [&](const char* dossier) {
      std::vector<std::string> r;
      if (fs::is_directory(env.migration / dossier))
        for (const auto& e : fs::directory_iterator(env.migration / dossier)) r.push_back(texte_chemin(e.path().filename()));
      std::sort(r.begin(), r.end());
      return r;
    };
    EXPECT_EQ(noms("reglages/fond"), c.fond_attendu);
    EXPECT_EQ(noms("secrets/wifi"), std::vector<std::string>{"Wi-Fi-Maison.xml.chiffre"});
    EXPECT_EQ(lire_fichier(env.migration / "reglages/imprimantes.json"), "[]");
  }
}
