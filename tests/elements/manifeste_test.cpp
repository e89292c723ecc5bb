#include <gtest/gtest.h>

#include "commun/chemins.h"
#include "elements/manifeste.h"
#include "secret/scelle.h"
#include "support/support.h"

namespace {

const std::string absent = "Ce dossier ne contient pas de migration complète (manifest.json absent).";

ManElement element_documents() {
  ManElement e;
  e.id = "fichiers.Documents";
  e.cat = "Fichiers";
  e.nom = "Fichiers — Documents";
  e.fichiers = 12;
  e.taille = 18446744073709551615ull;
  e.note = "Dossier « Mes documents »";
  e.prefixes = {"fichiers/Documents"};
  return e;
}

ManElement element_autre() {
  ManElement e;
  e.id = "autre.Projets";
  e.cat = "Autres dossiers et disques";
  e.nom = "Projets";
  e.origine = "D:\\Projets";
  e.registre = {{"HKCU\\Software\\Foo Bar", "registre/Foo-Bar.reg"}};
  e.prefixes = {"autres/projets_1a2b3c", "autres/projets_1a2b3c/x"};
  return e;
}

Manifeste manifeste_complet() {
  Manifeste m;
  m.app = app_manifeste;
  m.format = format_manifeste;
  m.version = version_manifeste;
  m.mode = "migration";
  m.date = "2026-12-13T14:30:00";
  m.pc = "PC-ANCIEN";
  m.profil = "C:\\Users\\Élodie";
  m.utilisateur = "Élodie";
  m.client = "Mme \"Dupré\"";
  m.tech = "Luc";
  m.elements = {element_documents(), element_autre()};
  m.erreurs = {"a.txt : Accès refusé"};
  m.nettoyage = 123456789;
  m.temoin = std::string(86, 'A') + "==";
  m.mots_de_passe = {"chrome", "edge"};
  m.vss = true;
  m.en_ligne = {"C:\\Users\\Élodie\\OneDrive\\x.docx"};
  m.nb_en_ligne = 501;
  return m;
}

Resultat<Manifeste> lire_texte(const std::string& texte) {
  kvt_test::DossierTemporaire dossier;
  kvt_test::ecrire_fichier(dossier / "manifest.json", texte);
  return lire_manifeste(dossier.chemin);
}

}  // namespace

TEST(Manifeste, EcritureDansLOrdreDesCles) {
  Manifeste m;
  m.app = app_manifeste;
  m.format = 2;
  m.elements = {element_autre()};
  m.nettoyage = 0;
  auto texte = ecrire_manifeste(m);
  ASSERT_TRUE(texte.ok()) << texte.texte_erreur();
  EXPECT_EQ(*texte, R"({
  "app": "Korvanet Migration",
  "format": 2,
  "version": "",
  "mode": "",
  "date": "",
  "pc": "",
  "profil": "",
  "utilisateur": "",
  "client": "",
  "tech": "",
  "elements": [
    {
      "id": "autre.Projets",
      "cat": "Autres dossiers et disques",
      "nom": "Projets",
      "fichiers": 0,
      "taille": 0,
      "note": "",
      "origine": "D:\\Projets",
      "registre": [
        [
          "HKCU\\Software\\Foo Bar",
          "registre/Foo-Bar.reg"
        ]
      ],
      "prefixes": [
        "autres/projets_1a2b3c",
        "autres/projets_1a2b3c/x"
      ]
    }
  ],
  "erreurs": [],
  "nettoyage": 0,
  "temoin": null,
  "mots_de_passe": [],
  "vss": false,
  "en_ligne": [],
  "nb_en_ligne": 0
})");
}

TEST(Manifeste, EcritPuisLuEgal) {
  kvt_test::DossierTemporaire dossier;
  for (const Manifeste& m : {manifeste_complet(), Manifeste{}}) {
    auto texte = ecrire_manifeste(m);
    ASSERT_TRUE(texte.ok());
    kvt_test::ecrire_fichier(dossier / "manifest.json", *texte);
    auto lu = lire_manifeste(dossier.chemin);
    ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
    EXPECT_EQ(*lu, m);
  }
}

TEST(Manifeste, TemoinScelle) {
  Manifeste m;
  auto temoin = sceller_temoin("K7PQ-2M9X");
  ASSERT_TRUE(temoin.ok());
  m.temoin = *temoin;
  auto lu = lire_texte(*ecrire_manifeste(m));
  ASSERT_TRUE(lu.ok());
  ASSERT_TRUE(lu->temoin.has_value());
  EXPECT_EQ(lu->temoin->size(), 88u);
  EXPECT_TRUE(verifier_code("k7pq 2m9x", *lu->temoin));
  EXPECT_FALSE(verifier_code("K7PQ-2M9Y", *lu->temoin));
}

TEST(Manifeste, Absent) {
  kvt_test::DossierTemporaire dossier;
  std::filesystem::create_directory(dossier / "dossier_manifeste");
  std::filesystem::create_directory(dossier / "dossier_manifeste/manifest.json");
  std::filesystem::create_directory(dossier / "latin1");
  kvt_test::ecrire_fichier(dossier / "latin1/manifest.json", "{\"client\":\"Dupr\xe9\"}");
  for (const char* sous : {"rien", "dossier_manifeste", "latin1"}) {
    auto r = lire_manifeste(dossier / sous);
    ASSERT_FALSE(r.ok()) << sous;
    EXPECT_EQ(r.texte_erreur(), absent) << sous;
  }
}

TEST(Manifeste, LecturesAcceptees) {
  Manifeste tableau;
  tableau.app = "A";
  tableau.format = 2;
  tableau.version = "3.0.0";
  tableau.mode = "formatage";
  tableau.elements = {element_documents()};
  tableau.erreurs = {"e"};
  tableau.nettoyage = 5;
  tableau.temoin = "T";
  tableau.mots_de_passe = {"chrome"};
  tableau.vss = true;
  tableau.en_ligne = {"x"};
  tableau.nb_en_ligne = 18446744073709551615ull;
  Manifeste court;
  court.app = "A";
  court.format = 4294967295u;
  Manifeste inconnue;
  inconnue.tech = "Luc";
  Manifeste libre;
  libre.nettoyage = nlohmann::ordered_json::parse(R"({"z":[1,"deux",null],"a":{}})");
  Manifeste elements_tableau;
  elements_tableau.elements = {element_autre(), ManElement{}};
  Manifeste mode_vide;
  mode_vide.nettoyage = "beaucoup";

  struct Cas {
    const char* nom;
    std::string texte;
    Manifeste attendu;
  };
  std::vector<Cas> cas = {
      {"objet vide", "{}", Manifeste{}},
      {"objet vide et blancs", "\r\n\t {} \r\n\t", Manifeste{}},
      {"forme tableau de 18 valeurs",
       R"(["A",2,"3.0.0","formatage","","","","","","",)"
       R"([["fichiers.Documents","Fichiers","Fichiers — Documents",12,18446744073709551615,)"
       R"("Dossier « Mes documents »",null,[],["fichiers/Documents"]]],)"
       R"(["e"],5,"T",["chrome"],true,["x"],18446744073709551615])",
       tableau},
      {"tableau court", R"(["A",4294967295])", court},
      {"cle inconnue", R"({"inconnue":{"x":[1,{"y":2}]},"tech":"Luc","autre":null})", inconnue},
      {"nettoyage quelconque", R"({"nettoyage":{"z":[1,"deux",null],"a":{}}})", libre},
      {"nettoyage texte et mode vide", R"({"mode":"","nettoyage":"beaucoup"})", mode_vide},
      {"temoin null", R"({"temoin":null})", Manifeste{}},
      {"element en tableau et element vide",
       R"({"elements":[["autre.Projets","Autres dossiers et disques","Projets",0,0,"","D:\\Projets",)"
       R"([["HKCU\\Software\\Foo Bar","registre/Foo-Bar.reg"]],)"
       R"(["autres/projets_1a2b3c","autres/projets_1a2b3c/x"]],{"origine":null,"inconnu":1}]})",
       elements_tableau},
  };
  for (const auto& c : cas) {
    auto r = lire_texte(c.texte);
    ASSERT_TRUE(r.ok()) << c.nom << " : " << r.texte_erreur();
    EXPECT_EQ(*r, c.attendu) << c.nom;
  }
}

TEST(Manifeste, LecturesRefusees) {
  struct Cas {
    std::string texte;
    std::string erreur;
  };
  const std::string p = "manifest.json illisible : ";
  std::vector<Cas> cas = {
      {"{\n  \"app\": \"a\",\n  \"app\": \"b\"\n}", p + "champ « app » en double à la ligne 3, colonne 7"},
      {R"({"elements":[{"id":"a","cat":"b","id":"c"}]})", p + "champ « id » en double à la ligne 1, colonne 37"},
      {R"(["",0,"","","","","","","","",[],[],null,null,[],false,[],0,"de trop"])",
       p + "longueur invalide : 19 valeurs, attendu : struct Manifeste de 18 valeurs au plus à la ligne 1, colonne 70"},
      {R"({"format":-1})",
       p + "valeur invalide : entier `-1`, attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 12"},
      {R"({"format":"2"})",
       p + "type invalide : texte \"2\", attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 13"},
      {R"({"format":4294967296})",
       p + "valeur invalide : entier `4294967296`, attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 20"},
      {R"({"format":2.0})",
       p + "type invalide : nombre décimal `2.0`, attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 13"},
      {R"({"nb_en_ligne":-5})", p + "valeur invalide : entier `-5`, attendu : un entier de 0 à 18446744073709551615 "
                                    "à la ligne 1, colonne 17"},
      {R"({"app":null})", p + "type invalide : null, attendu : un texte à la ligne 1, colonne 11"},
      {R"({"vss":"true"})", p + "type invalide : texte \"true\", attendu : un booléen à la ligne 1, colonne 13"},
      {R"({"temoin":5})", p + "type invalide : entier `5`, attendu : un texte à la ligne 1, colonne 11"},
      {R"({"erreurs":"x"})", p + "type invalide : texte \"x\", attendu : un tableau à la ligne 1, colonne 14"},
      {R"({"elements":[7]})", p + "type invalide : entier `7`, attendu : struct ManElement à la ligne 1, colonne 14"},
      {R"({"elements":[{"origine":3}]})",
       p + "type invalide : entier `3`, attendu : un texte à la ligne 1, colonne 25"},
      {R"({"elements":[{"registre":[["a","b","c"]]}]})",
       p + "longueur invalide : 3 valeurs, attendu : un tableau de 2 valeurs à la ligne 1, colonne 39"},
      {R"({"elements":[{"registre":[["a",null]]}]})",
       p + "type invalide : null, attendu : un texte à la ligne 1, colonne 35"},
      {"42", p + "type invalide : entier `42`, attendu : struct Manifeste à la ligne 1, colonne 2"},
      {"", p + "erreur de syntaxe dans une valeur : élément inattendu : la fin du texte, attendu : une valeur à la "
               "ligne 1, colonne 0"},
      {"{} {}", p + "erreur de syntaxe dans une valeur : élément inattendu : « { », attendu : la fin du texte à la "
                    "ligne 1, colonne 4"},
      {"{\n  \"client\": \"Hélène\",\n  \"tech\": \"Zoé\"\n  \"pc\": \"A\"\n}",
       p + "erreur de syntaxe dans un objet : élément inattendu : un texte, attendu : « } » à la ligne 4, colonne 6"},
  };
  for (const auto& c : cas) {
    auto r = lire_texte(c.texte);
    ASSERT_FALSE(r.ok()) << c.texte;
    EXPECT_EQ(r.texte_erreur(), c.erreur) << c.texte;
  }
}

TEST(Manifeste, CheminsLusCommeTextes) {
  // A hostile prefix or id is read as it stands; joining it onto the folder is what refuses it.
  auto r = lire_texte(R"({"elements":[{"id":"../../x","prefixes":["../../etc","C:/Windows","a\\b"]}]})");
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  ASSERT_EQ(r->elements.size(), 1u);
  EXPECT_EQ(r->elements[0].id, "../../x");
  for (const auto& prefixe : r->elements[0].prefixes)
    EXPECT_FALSE(joindre_chemin_relatif("/migration", prefixe).ok()) << prefixe;
}

TEST(Manifeste, DecoderManElement) {
  auto e = decoder_man_element(R"({"id":"nav.chrome","prefixes":["navigateurs/chrome"],"fichiers":3})");
  ASSERT_TRUE(e.ok()) << e.texte_erreur();
  EXPECT_EQ(e->id, "nav.chrome");
  EXPECT_EQ(e->fichiers, 3u);
  EXPECT_FALSE(e->origine.has_value());
}
