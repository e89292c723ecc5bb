#include <gtest/gtest.h>

#include <functional>

#include "capture/capture.h"
#include "capture/capture_essai.h"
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
using kvt_test::element;
using kvt_test::EnvCapture;
using kvt_test::options_essai;
using kvt_test::partiels;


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
  EXPECT_EQ(relu->profil, texte_chemin(env.profil.chemin));
  EXPECT_EQ(relu->utilisateur, texte_chemin(env.profil.chemin.filename()));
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

// Files of one batch go side by side only when none can take another's name or partial name.
TEST(Capture, NomsSansConflitPourAllerEnParallele) {
  struct Cas {
    const char* nom;
    std::vector<std::string> lot;
    std::set<std::string> envoyes;
    bool attendu;
  };
  const std::vector<Cas> cas{
      {"noms distincts", {"d/a.txt", "d/b.txt", "e/a.txt"}, {}, true},
      {"même nom à la casse près", {"d/A.txt", "d/a.TXT"}, {}, false},
      {"nom déjà envoyé", {"d/A.txt"}, {"d/a.txt"}, false},
      {"un fichier et son nom partiel", {"d/a", "d/b", "d/a.kvtpart"}, {}, false},
      {"nom partiel à la casse près", {"d/A.KvtPart", "d/a"}, {}, false},
      {"nom partiel seul", {"d/a.kvtpart", "d/b"}, {}, true},
      {"nom partiel dans un autre dossier", {"d/a", "e/a.kvtpart"}, {}, true},
      {"un nom qui n'en est pas un", {"d/a", "d/a.kvtpart.txt", "d/.kvtpart"}, {}, true},
  };
  for (const auto& c : cas) {
    std::vector<FichierAEnvoyer> lot;
    for (const auto& rel : c.lot) lot.push_back(FichierAEnvoyer{"/p/" + rel, rel});
    EXPECT_EQ(noms_sans_conflit(lot, c.envoyes), c.attendu) << c.nom;
  }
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

// An attached site-password export travels sealed only, and is erased once the capture is complete.
TEST(Capture, ExportDeMotsDePasseSeulementScelle) {
  kvt_test::verifier_export_scelle({
      {"chemin du dossier", "Downloads/Mots de passe Chrome.csv", false, nullptr},
      {"chemin du dossier, supprimé", "Downloads/Mots de passe Chrome.csv", true, nullptr},
  });
}

// Names with accents and emoji, and paths past 260 characters, go to the folder under their own names,
// with their bytes and their time, and are listed in controle.json as UTF-8 text.
TEST(Capture, NomsAccentuesEmojiEtCheminsLongs) {
  EnvCapture env;
  std::string long_rel;
  for (int i = 0; i < 6; ++i) long_rel += "dossier-au-nom-plutot-long-numero-" + std::to_string(i) + "-ééé/";
  const std::vector<std::pair<std::string, std::string>> fichiers{
      {"Été 🎉/photo ü ñ 日本.txt", "accents"},
      {long_rel + "fin 🎈.txt", "au bout d'un long chemin"},
  };
  for (const auto& [rel, contenu] : fichiers) {
    ecrire_fichier(env.profil / ("D/" + rel), contenu);
    fixer_date_modif(env.profil / ("D/" + rel), 1500000000.5);
  }
  ASSERT_GT(texte_chemin(env.migration / ("d/" + long_rel)).size(), 260u);
  auto bilan = env.capturer({element("d", {{env.profil / "D", "d"}})}, options_essai());
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  EXPECT_TRUE(env.journal().empty()) << env.journal().front();
  auto controle = lire_controle(env.migration.chemin);
  ASSERT_TRUE(controle);
  ASSERT_EQ(controle->size(), fichiers.size());
  for (const auto& [rel, contenu] : fichiers) {
    EXPECT_EQ(controle->at("d/" + rel), b3sum(env.migration / ("d/" + rel))) << rel;
    EXPECT_EQ(lire_fichier(env.migration / ("d/" + rel)), contenu) << rel;
    EXPECT_NEAR(taille_et_date(env.migration / ("d/" + rel))->mtime, 1500000000.5, 1e-6) << rel;
  }
}

// Taken up in a folder that a capture cut short filled: what it left under the element's folder and this one
// does not send goes, however deep, with the folders it leaves empty; what lies beside the element stays.
TEST(Capture, RestesRetiresAuBoutDUnLongChemin) {
  EnvCapture env;
  std::string long_rel;
  for (int i = 0; i < 6; ++i) long_rel += "dossier-au-nom-plutot-long-numero-" + std::to_string(i) + "-ééé/";
  ecrire_fichier(env.profil / "D/Été 🎉/photo.txt", "gardée");
  ecrire_fichier(env.migration / "d/Été 🎉/photo.txt", "copie d'avant");
  ecrire_fichier(env.migration / "d/Été 🎉/ancienne 🎈.txt", "reste");
  ecrire_fichier(env.migration / ("d/" + long_rel + "reste.txt"), "reste");
  ecrire_fichier(env.migration / "autre/photo.txt", "pas à cet élément");
  ASSERT_GT(texte_chemin(env.migration / ("d/" + long_rel)).size(), 260u);
  auto bilan = env.capturer({element("d", {{env.profil / "D", "d"}})}, options_essai());
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  EXPECT_TRUE(env.journal().empty()) << env.journal().front();
  EXPECT_EQ(lire_fichier(env.migration / "d/Été 🎉/photo.txt"), "gardée");
  EXPECT_FALSE(fs::exists(env.migration / "d/Été 🎉/ancienne 🎈.txt"));
  EXPECT_FALSE(fs::exists(env.migration / "d/dossier-au-nom-plutot-long-numero-0-ééé"));
  EXPECT_EQ(lire_fichier(env.migration / "autre/photo.txt"), "pas à cet élément");
}
