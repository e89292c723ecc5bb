#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "capture/capture.h"
#include "capture/copie_par_cliche.h"
#include "capture/destination_dossier.h"
#include "capture/outils_capture.h"
#include "commun/chemins.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/systeme.h"
#include "secret/scelle.h"
#include "support/support.h"
#include "vss/cliches.h"

using kvt_test::contient;

namespace fs = std::filesystem;
using kvt_test::b3sum;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::lire_fichier;
using kvt_test::VariableTemporaire;

namespace {

// What the test sees of a destination while the job owns it.
struct Temoins {
  int fichiers = 0;  // envoyer_fichier calls
  std::vector<std::string> octets;  // envoyer_octets paths
  int terminer = 0;
};

// A folder destination that counts its calls and can cancel or fail on cue.
struct DestinationObservee final : DestinationCapture {
  DestinationDossier dossier;
  Temoins* temoins;
  int annuler_au_fichier = -1;  // raise `annuler` while sending the file of this number (1-based)
  bool terminer_echoue = false;

  std::function<void(std::string_view)> pendant;  // called with each file's path before it is sent

  DestinationObservee(fs::path d, Temoins* t) : dossier(std::move(d)), temoins(t) {}
  ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille, double mtime,
                                Progression& p) override {
    if (pendant) pendant(rel);
    temoins->fichiers += 1;
    if (temoins->fichiers == annuler_au_fichier) p.annuler = true;
    return dossier.envoyer_fichier(rel, source, taille, mtime, p);
  }
  Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) override {
    temoins->octets.emplace_back(rel);
    return dossier.envoyer_octets(rel, octets);
  }
  Resultat<std::vector<std::string>> terminer_envoi() override {
    temoins->terminer += 1;
    if (terminer_echoue) return Erreur{"connexion perdue"};
    return dossier.terminer_envoi();
  }
  std::optional<std::string> empreinte_existante(std::string_view rel, std::uint64_t taille, double mtime) override {
    return dossier.empreinte_existante(rel, taille, mtime);
  }
};

// Fakes on PATH, a temporary folder of our own (to see the job's folder go), a profile and a destination.
struct EnvCapture {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  DossierTemporaire temp;
  DossierTemporaire profil;
  DossierTemporaire migration;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  VariableTemporaire var_temp{"TMPDIR", temp.chemin.string()};
  VariableTemporaire racine{"SystemRoot", std::nullopt};
  Temoins temoins;
  Progression p;

  EnvCapture() { fs::create_directories(sorties / "powershell"); }

  std::unique_ptr<DestinationObservee> destination() {
    return std::make_unique<DestinationObservee>(migration.chemin, &temoins);
  }
  Resultat<BilanCapture> capturer(const std::vector<Element>& elements, const OptionsCapture& options,
                                  std::unique_ptr<DestinationObservee> d = nullptr) {
    if (!d) d = destination();
    return executer_capture(elements, std::move(d), p, profil.chemin, false, options);
  }
  std::vector<std::string> journal() const { return p.journal.lire(); }
  bool temp_vide() const { return fs::is_empty(temp.chemin); }
};

OptionsCapture options_essai(std::optional<std::string> code = std::nullopt) {
  OptionsCapture o;
  o.mode = "migration";
  o.client = "Client";
  o.technicien = "Tech";
  o.code_protection = std::move(code);
  return o;
}

Element element(std::string id, std::vector<SourceElement> sources, std::vector<std::string> registre = {}) {
  Element e = nouvel_element(id, std::string(cat_fichiers), "Élément " + id);
  e.sources = std::move(sources);
  e.registre = std::move(registre);
  return e;
}

std::vector<std::string> partiels(const fs::path& dossier) {
  std::vector<std::string> r;
  for (auto& e : fs::recursive_directory_iterator(dossier))
    if (e.path().string().ends_with(".kvtpart")) r.push_back(e.path().string());
  return r;
}

}  // namespace

TEST(Capture, SansElement) {
  EnvCapture env;
  auto bilan = env.capturer({}, options_essai());
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  EXPECT_EQ(lire_fichier(env.migration / "controle.json"), "{}");
  auto relu = lire_manifeste(env.migration.chemin);
  ASSERT_TRUE(relu.ok()) << relu.texte_erreur();
  EXPECT_TRUE(relu->elements.empty());
  EXPECT_EQ(relu->app, "Korvanet Migration");
  EXPECT_EQ(relu->format, 2u);
  EXPECT_FALSE(relu->temoin);
  EXPECT_EQ(*relu, bilan->manifeste);
  EXPECT_EQ(env.temoins.octets, (std::vector<std::string>{"controle.json", "manifest.json"}));
  EXPECT_EQ(env.temoins.terminer, 1);
  EXPECT_TRUE(env.temp_vide());
}

TEST(Capture, ElementsRegistreEtReprise) {
  EnvCapture env;
  const auto& pr = env.profil;
  ecrire_fichier(pr / "Documents/lettre.txt", "Bonjour");
  ecrire_fichier(pr / "Documents/Sous/photo.jpg", kvt_test::octets_pseudo_aleatoires(3 * 1024 * 1024 + 3, 4));
  ecrire_fichier(pr / "Documents/desktop.ini", "exclu");
  ecrire_fichier(pr / "Notes.snt", "notes");
  fixer_date_modif(pr / "Documents/lettre.txt", 1500000000.5);

  Element docs = element("fichiers.documents", {{pr / "Documents", "fichiers/Documents"}},
                         {"HKCU\\Software\\Foo Bar", "HKCU\\Software\\Echec", "HKCU\\Software\\Vide",
                          "HKCU\\Software\\Foo-Bar"});
  docs.exclusions = {"desktop.ini"};
  Element notes = element("office.notes", {{pr / "Notes.snt", "office/pensebetes"}, {pr / "Absent", "office/x"}});
  notes.origine = "C:\\ailleurs";
  const std::uint64_t total = 7 + 3 * 1024 * 1024 + 3 + 5;

  auto bilan = env.capturer({docs, notes}, options_essai("ABCD-EFGH"));
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();

  // Every copied file is in controle.json with the digest b3sum gives.
  auto controle = lire_controle(env.migration.chemin);
  ASSERT_TRUE(controle);
  const std::string reg1 = rel_export_registre("HKCU\\Software\\Foo Bar");
  const std::string reg2 = rel_export_registre("HKCU\\Software\\Foo-Bar");
  EXPECT_TRUE(reg1.starts_with("registre/Foo-Bar_")) << reg1;
  EXPECT_NE(reg1, reg2);  // two keys, two files
  std::vector<std::string> cles;
  for (const auto& [rel, empreinte] : *controle) {
    cles.push_back(rel);
    EXPECT_EQ(empreinte, b3sum(env.migration / rel)) << rel;
  }
  std::vector<std::string> attendues{"fichiers/Documents/Sous/photo.jpg", "fichiers/Documents/lettre.txt",
                                     "office/pensebetes", reg1, reg2};
  std::sort(attendues.begin(), attendues.end());
  EXPECT_EQ(cles, attendues);
  EXPECT_EQ(lire_fichier(env.migration / "office/pensebetes"), "notes");
  EXPECT_NEAR(taille_et_date(env.migration / "fichiers/Documents/lettre.txt")->mtime, 1500000000.5, 1e-6);
  EXPECT_TRUE(lire_fichier(env.migration / reg1).find("[HKCU\\Software\\Foo Bar]") != std::string::npos);

  // The manifest reads back as written, with its witness opening with the code.
  auto relu = lire_manifeste(env.migration.chemin);
  ASSERT_TRUE(relu.ok()) << relu.texte_erreur();
  EXPECT_EQ(*relu, bilan->manifeste);
  ASSERT_TRUE(relu->temoin);
  EXPECT_EQ(relu->temoin->size(), 88u);
  EXPECT_TRUE(verifier_code("abcdefgh", *relu->temoin));
  EXPECT_EQ(relu->client, "Client");
  EXPECT_EQ(relu->tech, "Tech");
  EXPECT_EQ(relu->mode, "migration");
  EXPECT_EQ(relu->profil, env.profil.chemin.string());
  EXPECT_EQ(relu->utilisateur, env.profil.chemin.filename().string());
  EXPECT_EQ(relu->nettoyage, 0);
  ASSERT_EQ(relu->elements.size(), 2u);
  const ManElement& m0 = relu->elements[0];
  EXPECT_EQ(m0.id, "fichiers.documents");
  EXPECT_EQ(m0.fichiers, 4u);
  EXPECT_EQ(m0.registre, (std::vector<std::pair<std::string, std::string>>{
                             {"HKCU\\Software\\Foo Bar", reg1}, {"HKCU\\Software\\Foo-Bar", reg2}}));
  EXPECT_EQ(m0.prefixes, std::vector<std::string>{"fichiers/Documents"});
  const ManElement& m1 = relu->elements[1];
  EXPECT_EQ(m1.fichiers, 1u);
  EXPECT_EQ(m1.taille, 5u);
  EXPECT_EQ(m1.origine, std::optional<std::string>("C:\\ailleurs"));
  EXPECT_EQ(m1.prefixes, (std::vector<std::string>{"office/pensebetes", "office/x"}));

  // Failed exports are journalled, and the journal is the manifest's "erreurs".
  const auto journal = env.journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_TRUE(journal[0].starts_with("Élément fichiers.documents : export du registre HKCU\\Software\\Echec "
                                     "impossible (code de sortie 1 : ERREUR"))
      << journal[0];
  EXPECT_EQ(journal[1], "Élément fichiers.documents : export du registre HKCU\\Software\\Vide impossible "
                        "(aucun fichier écrit)");
  EXPECT_EQ(relu->erreurs, journal);
  EXPECT_GE(env.p.fait.load(), total);
  EXPECT_TRUE(env.temp_vide());
  EXPECT_TRUE(partiels(env.migration.chemin).empty());

  // Again into the same folder: the element files are found there and not written again.
  const int copies_premiere = env.temoins.fichiers;
  EXPECT_EQ(copies_premiere, 5);
  env.p.fait = 0;
  env.p.journal.ecrire({});
  auto encore = env.capturer({docs, notes}, options_essai("ABCD-EFGH"));
  ASSERT_TRUE(encore.ok()) << encore.texte_erreur();
  EXPECT_EQ(env.temoins.fichiers - copies_premiere, 2);  // only the two fresh registry exports
  EXPECT_GE(env.p.fait.load(), total);
  EXPECT_EQ(*lire_controle(env.migration.chemin), *controle);
}

TEST(Capture, MemeCheminDeuxFois) {
  EnvCapture env;
  ecrire_fichier(env.profil / "A/notes.txt", "première");
  ecrire_fichier(env.profil / "B/Notes.txt", "deuxième");
  ecrire_fichier(env.profil / "B/notes (2).txt", "troisième");
  auto bilan = env.capturer(
      {element("a", {{env.profil / "A", "commun"}}), element("b", {{env.profil / "B", "commun"}})}, options_essai());
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  EXPECT_EQ(lire_fichier(env.migration / "commun/notes.txt"), "première");
  // B is listed "notes (2).txt" first, which is free; "Notes.txt" then takes the next free name.
  EXPECT_EQ(lire_fichier(env.migration / "commun/notes (2).txt"), "troisième");
  EXPECT_EQ(lire_fichier(env.migration / "commun/Notes (3).txt"), "deuxième");
  auto controle = *lire_controle(env.migration.chemin);
  EXPECT_EQ(controle.size(), 3u);
  EXPECT_EQ(env.journal(), std::vector<std::string>{"commun/Notes.txt : un autre fichier a déjà été envoyé sous "
                                                    "ce nom, copié sous commun/Notes (3).txt"});
  EXPECT_EQ(bilan->manifeste.elements[1].fichiers, 2u);
}

TEST(Capture, NomLibre) {
  struct Cas {
    std::string rel;
    unsigned n;
    std::string attendu;
  };
  const std::vector<Cas> cas{
      {"a/b.txt", 2, "a/b (2).txt"},       {"a/b", 3, "a/b (3)"},
      {"a.d/b", 2, "a.d/b (2)"},           {"a/.profile", 2, "a/.profile (2)"},
      {"x.tar.gz", 2, "x.tar (2).gz"},     {"office/pensebetes", 2, "office/pensebetes (2)"},
  };
  for (const auto& c : cas) EXPECT_EQ(nom_libre_numero(c.rel, c.n), c.attendu);
}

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

TEST(Capture, Annulation) {
  EnvCapture env;
  for (int i = 0; i < 5; ++i) ecrire_fichier(env.profil / "D" / ("f" + std::to_string(i)), std::string(100, 'x'));
  struct Cas {
    const char* nom;
    int annuler_au_fichier;
    bool avant;
  };
  for (const Cas& c : {Cas{"avant le départ", -1, true}, Cas{"pendant le deuxième fichier", 2, false}}) {
    SCOPED_TRACE(c.nom);
    EnvCapture env2;
    fs::copy(env.profil / "D", env2.profil / "D");
    env2.p.annuler = c.avant;
    auto d = env2.destination();
    d->annuler_au_fichier = c.annuler_au_fichier;
    auto bilan = env2.capturer({element("d", {{env2.profil / "D", "d"}})}, options_essai(), std::move(d));
    ASSERT_FALSE(bilan.ok());
    EXPECT_EQ(bilan.texte_erreur(), "Transfert annulé.");
    EXPECT_FALSE(fs::exists(env2.migration / "manifest.json"));
    EXPECT_TRUE(env2.temoins.octets.empty());
    EXPECT_LE(env2.temoins.fichiers, 2);
    EXPECT_TRUE(partiels(env2.migration.chemin).empty());
    EXPECT_TRUE(env2.temp_vide());
  }
}

TEST(Capture, MotsDePasse) {
  struct Cas {
    const char* nom;
    std::optional<std::string> code;
    bool supprimer;
    bool terminer_echoue;
    bool scelle;
    bool csv_reste;
  };
  const std::vector<Cas> cas{
      {"sans code", std::nullopt, true, false, false, true},
      {"avec code, garder", "ABCD-EFGH", false, false, true, true},
      {"avec code, supprimer", "ABCD-EFGH", true, false, true, false},
      {"fin refusée : le fichier reste", "ABCD-EFGH", true, true, true, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    const std::string csv = "name,url,username,password\nbanque,https://b.example,marie,s3cret\n";
    ecrire_fichier(env.profil / "export.csv", csv);
    OptionsCapture o = options_essai(c.code);
    o.fichiers_mots_de_passe = {{"chrome", env.profil / "export.csv"}, {"edge", env.profil / "absent.csv"}};
    o.supprimer_exports = c.supprimer;
    auto d = env.destination();
    d->terminer_echoue = c.terminer_echoue;
    auto bilan = env.capturer({}, o, std::move(d));
    EXPECT_EQ(bilan.ok(), !c.terminer_echoue);
    if (!bilan.ok()) {
      EXPECT_EQ(bilan.texte_erreur(), "connexion perdue");
    }
    EXPECT_EQ(fs::exists(env.profil / "export.csv"), c.csv_reste);
    const fs::path scelle = env.migration / "secrets/motsdepasse/chrome.csv.chiffre";
    ASSERT_EQ(fs::exists(scelle), c.scelle);
    if (c.scelle) {
      const std::string octets = lire_fichier(scelle);
      auto clair = ouvrir_scelle("abcd efgh",
                                 std::span(reinterpret_cast<const unsigned char*>(octets.data()), octets.size()));
      ASSERT_TRUE(clair.ok());
      EXPECT_EQ(std::string(clair->begin(), clair->end()), csv);
      EXPECT_EQ(env.journal().size(), 1u);
      EXPECT_TRUE(env.journal()[0].starts_with("Mots de passe edge : ")) << env.journal()[0];
      EXPECT_FALSE(contient(env.temoins.octets, "secrets/motsdepasse/edge.csv.chiffre"));
      if (bilan.ok()) {
        EXPECT_EQ(bilan->manifeste.mots_de_passe, std::vector<std::string>{"chrome"});
        EXPECT_FALSE(lire_controle(env.migration.chemin)->contains("secrets/motsdepasse/chrome.csv.chiffre"));
      }
    } else {
      EXPECT_TRUE(env.journal().empty());
    }
  }
}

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
    const fs::path ici = fs::current_path();
    fs::current_path(env.profil.chemin);
    struct Retour {
      fs::path dossier;
      ~Retour() { fs::current_path(dossier); }
    } retour{ici};
    const std::string windows = "C:\\Users\\Marie\\AppData\\Local\\Microsoft\\Outlook\\boite.pst";
    ecrire_fichier(env.profil / windows, "ouverte");  // one file whose name holds backslashes
    ecrire_fichier(env.profil / "D/autre.txt", "libre");
    const std::string appareil = (env.sorties / "cliche").string();
    ecrire_fichier(fs::path(appareil + windows.substr(2)), "copie du cliché");
    ecrire_fichier(env.sorties / "powershell/'C:\\'.sortie", "OK|{S1}|" + appareil + "\r\n");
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
  const fs::path ici = fs::current_path();
  fs::current_path(env.profil.chemin);
  struct Retour {
    fs::path dossier;
    ~Retour() { fs::current_path(dossier); }
  } retour{ici};
  const std::string windows = "C:\\Users\\Marie\\notes.snt";
  ecrire_fichier(env.profil / windows, "x");
  const std::string appareil = (env.sorties / "cliche").string();
  ecrire_fichier(fs::path(appareil + windows.substr(2)), "notes");
  ecrire_fichier(env.sorties / "powershell/'C:\\'.sortie", "OK|{S2}|" + appareil + "\r\n");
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

namespace {

unsigned mode_de(const fs::path& chemin) {
  struct stat s {};
  EXPECT_EQ(::lstat(chemin.c_str(), &s), 0) << chemin;
  return s.st_mode & 07777;
}

std::vector<fs::path> dossiers_capture(const fs::path& temporaire) {
  std::vector<fs::path> r;
  for (const auto& e : fs::directory_iterator(temporaire))
    if (e.path().filename().string().starts_with("kvt_mig_")) r.push_back(e.path());
  return r;
}

// Every file of the folder (recursively) and its bytes.
std::vector<std::pair<fs::path, std::string>> contenus(const fs::path& dossier) {
  std::vector<std::pair<fs::path, std::string>> r;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (e.is_regular_file()) r.emplace_back(e.path(), lire_fichier(e.path()));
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
      for (const auto& dossier : dossiers_capture(env.temp.chemin)) modes.push_back(mode_de(dossier));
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

// An attached site-password export travels sealed only: the element that holds its folder leaves it out,
// whatever the path it was attached by, while another file of the same size is copied.
TEST(Capture, ExportDeMotsDePasseSeulementScelle) {
  const std::string csv = "name,url,username,password\nbanque,https://banque.example,marie,Tr3s-S3cret!\n";
  struct Cas {
    const char* nom;
    std::string joint;  // the path attached, relative to the profile
    bool supprimer;
  };
  const std::vector<Cas> cas{
      {"chemin du dossier", "Downloads/Mots de passe Chrome.csv", false},
      {"par un lien vers le dossier", "lien-telechargements/Mots de passe Chrome.csv", true},
      // (erasing never goes through a link: only the link would go)
      {"par un lien vers le fichier", "export.csv", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    ecrire_fichier(env.profil / "Downloads/Mots de passe Chrome.csv", csv);
    ecrire_fichier(env.profil / "Downloads/même-taille.csv", std::string(csv.size(), 'm'));
    ecrire_fichier(env.profil / "Downloads/facture.pdf", "PDF");
    fs::create_directory_symlink(env.profil / "Downloads", env.profil / "lien-telechargements");
    fs::create_symlink(env.profil / "Downloads/Mots de passe Chrome.csv", env.profil / "export.csv");
    fs::create_hard_link(env.profil / "Downloads/Mots de passe Chrome.csv", env.sorties / "lien-dur.csv");
    Element telechargements =
        element("fichiers.telechargements", {{env.profil / "Downloads", "fichiers/Téléchargements"}});
    Element seul = element("un.fichier", {{env.profil / "Downloads/Mots de passe Chrome.csv", "seul/export.csv"}});
    OptionsCapture o = options_essai("ABCD-EFGH");
    o.fichiers_mots_de_passe = {{"chrome", env.profil / c.joint}};
    o.supprimer_exports = c.supprimer;
    auto bilan = env.capturer({telechargements, seul}, o);
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();

    // Not one line of the export anywhere in the folder but in its sealed file, which opens to it.
    const fs::path scelle = env.migration / "secrets/motsdepasse/chrome.csv.chiffre";
    for (const auto& [fichier, octets] : contenus(env.migration.chemin)) {
      if (fichier == scelle) continue;
      EXPECT_EQ(octets.find("Tr3s-S3cret!"), std::string::npos) << fichier;
      EXPECT_EQ(octets.find("name,url,username,password"), std::string::npos) << fichier;
    }
    const std::string octets = lire_fichier(scelle);
    auto clair = ouvrir_scelle("ABCD-EFGH", std::span(reinterpret_cast<const unsigned char*>(octets.data()),
                                                      octets.size()));
    ASSERT_TRUE(clair.ok());
    EXPECT_EQ(std::string(clair->begin(), clair->end()), csv);
    EXPECT_EQ(lire_fichier(env.migration / "fichiers/Téléchargements/même-taille.csv"), std::string(csv.size(), 'm'));
    EXPECT_TRUE(fs::exists(env.migration / "fichiers/Téléchargements/facture.pdf"));
    ASSERT_EQ(bilan->manifeste.elements.size(), 2u);
    EXPECT_EQ(bilan->manifeste.elements[0].fichiers, 2u);
    EXPECT_EQ(bilan->manifeste.elements[1].fichiers, 0u);
    EXPECT_EQ(bilan->manifeste.mots_de_passe, std::vector<std::string>{"chrome"});
    // Erased once the capture is complete: its bytes zeroed first.
    EXPECT_EQ(fs::exists(env.profil / "Downloads/Mots de passe Chrome.csv"), !c.supprimer);
    EXPECT_EQ(lire_fichier(env.sorties / "lien-dur.csv"), c.supprimer ? std::string(csv.size(), '\0') : csv);
  }
}
