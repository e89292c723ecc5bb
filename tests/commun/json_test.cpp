#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "commun/json.h"

namespace {

struct Piece {
  std::string nom;
  std::uint8_t taille = 0;
  bool operator==(const Piece&) const = default;
};

template <class V> void champs(V& v, Piece& p) {
  v.enregistrement("Piece");
  v("nom", p.nom);
  v("taille", p.taille);
}

struct Boite {
  std::string titre = "sans titre";
  std::int32_t niveau = 0;
  std::uint64_t octets = 0;
  bool ferme = false;
  std::optional<std::string> note;
  std::vector<Piece> pieces;
  std::vector<std::pair<std::string, std::string>> paires;
  std::map<std::string, std::string> index;
  nlohmann::ordered_json libre;
  std::optional<Piece> principale;
  double poids = 0;
  bool operator==(const Boite&) const = default;
};

template <class V> void champs(V& v, Boite& b) {
  v.enregistrement("Boite");
  v("titre", b.titre);
  v("niveau", b.niveau);
  v("octets", b.octets);
  v("ferme", b.ferme);
  v("note", b.note);
  v("pieces", b.pieces);
  v("paires", b.paires);
  v("index", b.index);
  v("libre", b.libre);
  v("principale", b.principale);
  v("poids", b.poids);
}

Boite boite_pleine() {
  Boite b;
  b.titre = "Été \"2026\" / C:\\x";
  b.niveau = -3;
  b.octets = 18446744073709551615ull;
  b.ferme = true;
  b.note = "n";
  b.pieces = {{"a", 1}, {"b", 255}};
  b.paires = {{"HKCU\\Software\\X", "registre/X.reg"}};
  b.index = {{"é", "1"}, {"Z", "2"}, {"a", "3"}};
  b.libre = nlohmann::ordered_json::parse(R"({"z":1,"a":[true,null]})");
  b.principale = Piece{"p", 7};
  b.poids = 1.5;
  return b;
}

}  // namespace

TEST(Json, EcritureJolieDansLOrdreDeDeclaration) {
  Boite b;
  b.pieces = {{"a", 1}};
  auto texte = ecrire_json(b);
  ASSERT_TRUE(texte.ok()) << texte.texte_erreur();
  EXPECT_EQ(*texte,
            "{\n"
            "  \"titre\": \"sans titre\",\n"
            "  \"niveau\": 0,\n"
            "  \"octets\": 0,\n"
            "  \"ferme\": false,\n"
            "  \"note\": null,\n"
            "  \"pieces\": [\n"
            "    {\n"
            "      \"nom\": \"a\",\n"
            "      \"taille\": 1\n"
            "    }\n"
            "  ],\n"
            "  \"paires\": [],\n"
            "  \"index\": {},\n"
            "  \"libre\": null,\n"
            "  \"principale\": null,\n"
            "  \"poids\": 0.0\n"
            "}");
}

TEST(Json, EcritureCompacteClesEnOrdreDOctets) {
  std::map<std::string, int> m{{"b", 1}, {"é", 2}, {"Z", 3}, {"a", 4}};
  EXPECT_EQ(*ecrire_json_compact(m), R"({"Z":3,"a":4,"b":1,"é":2})");
  EXPECT_EQ(*ecrire_json_compact(Piece{"x/é", 2}), R"({"nom":"x/é","taille":2})");
  // The record's own order is replaced by byte order.
  auto compact = ecrire_json_compact(boite_pleine());
  ASSERT_TRUE(compact.ok());
  EXPECT_EQ(compact->find('\n'), std::string::npos);
  EXPECT_LT(compact->find("\"ferme\""), compact->find("\"titre\""));
  EXPECT_LT(compact->find("\"a\":[true,null]"), compact->find("\"z\":1"));
}

TEST(Json, EcritureJolieDesTablesEnOrdreDesCles) {
  struct Cas {
    std::map<std::string, std::map<std::string, int>> table;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {{}, "{}"},
      {{{"b", {}}, {"a", {{"y", 2}, {"x", 1}}}},
       "{\n  \"a\": {\n    \"x\": 1,\n    \"y\": 2\n  },\n  \"b\": {}\n}"},
  };
  for (const auto& c : cas) EXPECT_EQ(*ecrire_json(c.table), c.attendu);
  // A large table: every key once, in order, and it reads back the same.
  std::map<std::string, std::string> grande;
  for (int i = 0; i < 30000; ++i) grande[fmt::format("d{}/f{}", i % 200, i)] = std::to_string(i);
  auto texte = ecrire_json(grande);
  ASSERT_TRUE(texte.ok());
  EXPECT_EQ(texte->substr(0, 16), "{\n  \"d0/f0\": \"0\"");
  auto relue = lire_json<std::map<std::string, std::string>>(*texte);
  ASSERT_TRUE(relue.ok());
  EXPECT_EQ(*relue, grande);
}

TEST(Json, EcritureRefuseLUtf8Invalide) {
  auto r = ecrire_json(Piece{"\xff", 1});
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.texte_erreur().find("UTF-8"), std::string::npos) << r.texte_erreur();
}

TEST(Json, AllerRetour) {
  Boite b = boite_pleine();
  auto joli = ecrire_json(b);
  ASSERT_TRUE(joli.ok());
  auto relu = lire_json<Boite>(*joli);
  ASSERT_TRUE(relu.ok()) << relu.texte_erreur();
  EXPECT_EQ(*relu, b);
  auto relu_compact = lire_json<Boite>(*ecrire_json_compact(b));
  ASSERT_TRUE(relu_compact.ok()) << relu_compact.texte_erreur();
  // The compact form sorts the keys of the free value too.
  EXPECT_EQ(nlohmann::json(relu_compact->libre), nlohmann::json(b.libre));
  relu_compact->libre = b.libre;
  EXPECT_EQ(*relu_compact, b);
}

TEST(Json, LecturesAcceptees) {
  struct Cas {
    const char* nom;
    const char* texte;
    Boite attendu;
  };
  Boite vide;
  Boite partielle;
  partielle.niveau = 4;
  partielle.pieces = {{"a", 0}, {"b", 3}};
  Boite tableau;
  tableau.titre = "t";
  tableau.niveau = -2147483648;
  tableau.pieces = {{"a", 9}};
  Boite libre;
  libre.libre = nlohmann::ordered_json::parse(R"({"x":{"y":[1,-2,3.5,"s",{}]},"d":2})");
  libre.poids = 3;
  std::vector<Cas> cas = {
      {"objet vide", "{}", vide},
      {"blancs autour", " \t\r\n{}\n \r\t", vide},
      {"cles inconnues sautees", R"({"inconnue":{"a":[1,{"b":null}]},"niveau":4,"autre":"x",)"
                                 R"("pieces":[{"nom":"a","zz":1},["b",3]]})",
       partielle},
      {"forme tableau", R"(["t",-2147483648,0,false,null,[["a",9]]])", tableau},
      {"tableau vide", "[]", vide},
      {"valeur libre et entier en double", R"({"libre":{"x":{"y":[1,-2,3.5,"s",{}]},"d":1,"d":2},"poids":3})", libre},
      {"null pour optionnels", R"({"note":null,"principale":null})", vide},
  };
  for (const auto& c : cas) {
    auto r = lire_json<Boite>(c.texte);
    ASSERT_TRUE(r.ok()) << c.nom << " : " << r.texte_erreur();
    EXPECT_EQ(*r, c.attendu) << c.nom;
  }
}

TEST(Json, LecturesRefusees) {
  struct Cas {
    const char* texte;
    const char* erreur;
  };
  std::vector<Cas> cas = {
      {R"({"titre":"a","titre":"b"})", "duplicate field `titre` at line 1 column 20"},
      {"{\n  \"niveau\": 1,\n  \"zz\": 1,\n  \"zz\": 2\n}", "duplicate field `zz` at line 4 column 6"},
      {R"({"pieces":[{"nom":"a","nom":"b"}]})", "duplicate field `nom` at line 1 column 27"},
      {R"({"pieces":[{"taille":256}]})", "invalid value: integer `256`, expected u8 at line 1 column 24"},
      {R"({"pieces":[{"taille":-1}]})", "invalid value: integer `-1`, expected u8 at line 1 column 23"},
      {R"({"pieces":[{"taille":1.5}]})", "invalid type: floating point `1.5`, expected u8 at line 1 column 24"},
      {R"({"pieces":[{"taille":"2"}]})", "invalid type: string \"2\", expected u8 at line 1 column 24"},
      {R"({"niveau":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 20"},
      {R"({"niveau":-2147483649})", "invalid value: integer `-2147483649`, expected i32 at line 1 column 21"},
      {R"({"octets":18446744073709551616})", "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 30"},
      {R"({"octets":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 12"},
      {R"({"titre":null})", "invalid type: null, expected a string at line 1 column 13"},
      {R"({"ferme":1})", "invalid type: integer `1`, expected a boolean at line 1 column 10"},
      {R"({"pieces":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
      {R"({"pieces":[3]})", "invalid type: integer `3`, expected struct Piece at line 1 column 12"},
      {R"({"principale":true})", "invalid type: boolean `true`, expected struct Piece at line 1 column 18"},
      {R"("texte")", "invalid type: string \"texte\", expected struct Boite at line 1 column 7"},
      {R"({"paires":[["a"]]})", "invalid length 1, expected a tuple of size 2 at line 1 column 16"},
      {R"({"paires":[["a","b","c"]]})", "invalid length 3, expected a tuple of size 2 at line 1 column 24"},
      {R"({"paires":[["a",2]]})", "invalid type: integer `2`, expected a string at line 1 column 17"},
      {R"({"index":{"a":1}})", "invalid type: integer `1`, expected a string at line 1 column 15"},
      {R"({"pieces":[["a",1,2]]})", "invalid length 3, expected struct Piece with 2 elements at line 1 column 20"},
      {R"(["t",1,2,true,null,[],[],{},null,null,1.0,"de trop"])",
       "invalid length 12, expected struct Boite with 11 elements at line 1 column 52"},
      {"{} x", "syntax error while parsing value - invalid literal; last read: '{} x'; expected end of input at line 1 column 4"},
      {"{}\n{}", "syntax error while parsing value - unexpected '{'; expected end of input at line 2 column 1"},
      {"{\"titre\":", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 9"},
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 column 0"},
      {"{\"titre\":\"\xff\"}", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\xff' at line 1 column 11"},
  };
  for (const auto& c : cas) {
    auto r = lire_json<Boite>(c.texte);
    ASSERT_FALSE(r.ok()) << c.texte;
    EXPECT_EQ(r.texte_erreur(), c.erreur) << c.texte;
  }
}

TEST(Json, ProfondeurLimitee) {
  auto imbrique = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  // The record itself is one level: 127 more levels are accepted, 128 refused.
  auto r = lire_json<Boite>(R"({"libre":)" + imbrique(127) + R"(,"inconnue":)" + imbrique(127) + "}");
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_TRUE(r->libre.is_array());
  auto trop = lire_json<Boite>(R"({"inconnue":)" + imbrique(100000) + "}");
  ASSERT_FALSE(trop.ok());
  EXPECT_EQ(trop.texte_erreur(), "recursion limit exceeded at line 1 column 140");
}

// Each fault of a reading, said in French with its line and column for the technician.
TEST(Json, ErreursEnFrancais) {
  struct Cas {
    std::string texte;
    const char* erreur;
  };
  const std::vector<Cas> cas = {
      {R"({"titre":"a","titre":"b"})", "clé « titre » en double (ligne 1, colonne 20)"},
      {R"({"pieces":[{"taille":256}]})", "valeur invalide : entier `256` au lieu d'un entier de 0 à 255 (ligne 1, colonne 24)"},
      {R"({"niveau":-2147483649})",
       "valeur invalide : entier `-2147483649` au lieu d'un entier de -2147483648 à 2147483647 (ligne 1, colonne 21)"},
      {R"({"octets":18446744073709551616})",
       "type invalide : nombre à virgule `18446744073709551616` au lieu d'un entier de 0 à 18446744073709551615 (ligne 1, "
       "colonne 30)"},
      {R"({"octets":1e999})", "nombre trop grand : '1e999' (ligne 1, colonne 15)"},
      {R"({"titre":null})", "type invalide : null au lieu d'un texte (ligne 1, colonne 13)"},
      {R"({"ferme":1})", "type invalide : entier `1` au lieu d'un booléen (ligne 1, colonne 10)"},
      {R"({"pieces":{}})", "type invalide : un objet au lieu d'une liste (ligne 1, colonne 11)"},
      {R"({"index":[]})", "type invalide : une liste au lieu d'un objet (ligne 1, colonne 10)"},
      {R"({"pieces":[3]})", "type invalide : entier `3` au lieu d'un enregistrement Piece (ligne 1, colonne 12)"},
      {R"({"paires":[["a"]]})", "1 valeur(s) au lieu d'une paire (ligne 1, colonne 16)"},
      {R"({"pieces":[["a",1,2]]})", "3 valeur(s) pour l'enregistrement Piece, qui en a 2 (ligne 1, colonne 20)"},
      {R"({"poids":"x"})", "type invalide : texte \"x\" au lieu d'un nombre (ligne 1, colonne 12)"},
      {"{} x", "erreur de syntaxe dans une valeur : mot inconnu ; lu : '{} x' ; attendu : la fin du texte (ligne 1, "
               "colonne 4)"},
      {"{}\n{}", "erreur de syntaxe dans une valeur : rencontré : '{' ; attendu : la fin du texte (ligne 2, colonne 1)"},
      {"", "erreur de syntaxe dans une valeur : rencontré : la fin du texte ; attendu : '[', '{' ou une valeur (ligne 1, "
           "colonne 0)"},
      {R"({"titre" 1})", "erreur de syntaxe après une clé d'objet : rencontré : un nombre ; attendu : ':' (ligne 1, "
                         "colonne 10)"},
      {R"({1:2})", "erreur de syntaxe dans une clé d'objet : rencontré : un nombre ; attendu : un texte (ligne 1, "
                   "colonne 2)"},
      {R"({"titre":"a" "b"})", "erreur de syntaxe dans un objet : rencontré : un texte ; attendu : '}' (ligne 1, colonne 16)"},
      {"{\"titre\":\"\xff\"}", "erreur de syntaxe dans une valeur : octet UTF-8 invalide dans un texte ; lu : '\"\xff' "
                                "(ligne 1, colonne 11)"},
      {"{\"titre\":\"a\nb\"}", "erreur de syntaxe dans une valeur : caractère de contrôle U+000A non échappé dans un "
                                "texte ; lu : '\"a<U+000A>' (ligne 2, colonne 0)"},
      {R"({"octets":-})", "erreur de syntaxe dans une valeur : nombre mal formé ; lu : '-}' (ligne 1, colonne 12)"},
      {R"({"libre":)" + std::string(200, '[') + std::string(200, ']') + "}",
       "valeurs imbriquées trop profondément (plus de 128 niveaux) (ligne 1, colonne 137)"},
      {R"({"libre":[)", "erreur de syntaxe dans une valeur : rencontré : la fin du texte ; attendu : '[', '{' ou une "
                        "valeur (ligne 1, colonne 10)"},
  };
  for (const auto& c : cas) {
    auto r = lire_json<Boite>(c.texte);
    ASSERT_FALSE(r.ok()) << c.texte;
    EXPECT_EQ(erreur_json_en_francais(r.texte_erreur()), c.erreur) << r.texte_erreur();
  }
  EXPECT_EQ(erreur_json_en_francais("autre chose"), "autre chose");
}

// A long text in a fault is named by its beginning: a megabyte never reaches a message.
TEST(Json, LongTexteCiteParSonDebut) {
  const std::string long_texte(1 << 20, 'x');
  auto type = lire_json<Boite>(R"({"octets":")" + long_texte + "\"}");
  ASSERT_FALSE(type.ok());
  EXPECT_EQ(type.texte_erreur(), "invalid type: string \"" + std::string(40, 'x') + "…\", expected u64 at line 1 "
                                 "column 1048588");
  auto ouvert = lire_json<Boite>(R"({"titre":")" + long_texte);
  ASSERT_FALSE(ouvert.ok());
  EXPECT_LT(ouvert.texte_erreur().size(), 300u) << ouvert.texte_erreur().substr(0, 300);
}

// The reading tells how far it has gone, stops when asked, and refuses records that outgrow their budget.
TEST(Json, LectureSuivieAnnuleeEtBornee) {
  std::string texte = "[";
  while (texte.size() < (3u << 20)) texte += "1,2,3,4,5,6,7,8,";
  texte += "0]";
  std::vector<std::uint64_t> vus;
  OptionsLectureJson suivre;
  suivre.suivi = [&](std::uint64_t lus) {
    vus.push_back(lus);
    return true;
  };
  auto lu = lire_json<std::vector<std::uint8_t>>(texte, suivre);
  ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
  EXPECT_EQ(lu->size(), (texte.size() - 1) / 2);
  ASSERT_GE(vus.size(), 3u);
  EXPECT_TRUE(std::is_sorted(vus.begin(), vus.end()));
  EXPECT_LE(vus.back(), texte.size());

  OptionsLectureJson arreter;
  int appels = 0;
  arreter.suivi = [&](std::uint64_t) { return ++appels < 2; };
  auto annule = lire_json<std::vector<std::uint8_t>>(texte, arreter);
  ASSERT_FALSE(annule.ok());
  EXPECT_EQ(annule.genre_erreur(), GenreErreur::Annulee);
  EXPECT_EQ(appels, 2);

  struct Cas {
    const char* nom;
    std::function<Resultat<void>(const OptionsLectureJson&)> lire;
  };
  const std::string textes = "[\"" + std::string(100, 'a') + "\",\"" + std::string(100, 'b') + "\"]";
  const Cas cas[] = {
      {"liste de nombres",
       [&](const auto& o) {
         auto r = lire_json<std::vector<std::uint64_t>>("[1,2,3,4,5,6,7,8]", o);
         return r.ok() ? succes() : Resultat<void>(r.erreur());
       }},
      {"textes", [&](const auto& o) { auto r = lire_json<std::vector<std::string>>(textes, o); return r.ok() ? succes() : Resultat<void>(r.erreur()); }},
      {"valeur libre", [&](const auto& o) { auto r = lire_json<nlohmann::ordered_json>("[[1,2],[3,4],{\"a\":5}]", o); return r.ok() ? succes() : Resultat<void>(r.erreur()); }},
      {"table", [&](const auto& o) { auto r = lire_json<std::map<std::string, int>>(R"({"a":1,"b":2,"c":3})", o); return r.ok() ? succes() : Resultat<void>(r.erreur()); }},
  };
  for (const auto& c : cas) {
    OptionsLectureJson large, etroit;
    large.memoire_max = 1 << 20;
    etroit.memoire_max = 40;
    EXPECT_TRUE(c.lire({}).ok()) << c.nom;
    EXPECT_TRUE(c.lire(large).ok()) << c.nom;
    auto r = c.lire(etroit);
    ASSERT_FALSE(r.ok()) << c.nom;
    EXPECT_EQ(r.texte_erreur().rfind("memory limit exceeded at line 1 column ", 0), 0u) << c.nom << " : " << r.texte_erreur();
    EXPECT_EQ(erreur_json_en_francais(r.texte_erreur()).rfind("trop de valeurs pour la taille du fichier (ligne 1, ", 0), 0u);
  }
}
