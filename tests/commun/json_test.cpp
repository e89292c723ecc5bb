#include <gtest/gtest.h>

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
