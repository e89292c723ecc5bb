#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>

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

// Keys declared in byte order: written as visited, without the tree.
struct Ordonne {
  std::vector<Piece> a_pieces;
  bool b_vrai = false;
  std::optional<double> c_date;
  std::map<std::string, int> d_table;
  nlohmann::ordered_json e_libre;
  std::string f_texte;
  std::pair<std::string, std::int64_t> g_paire;
  std::uint64_t h_taille = 0;
  std::optional<Boite> i_boite;
};

template <class V> void champs(V& v, Ordonne& o) {
  v.enregistrement("Ordonne");
  v("a_pieces", o.a_pieces);
  v("b_vrai", o.b_vrai);
  v("c_date", o.c_date);
  v("d_table", o.d_table);
  v("e_libre", o.e_libre);
  v("f_texte", o.f_texte);
  v("g_paire", o.g_paire);
  v("h_taille", o.h_taille);
  v("i_boite", o.i_boite);
}

// The same key twice: the tree keeps the last value.
struct Doublon {
  int x = 1;
  int y = 2;
};

template <class V> void champs(V& v, Doublon& d) {
  v.enregistrement("Doublon");
  v("x", d.x);
  v("x", d.y);
}

}  // namespace

TEST(Json, EcritureCompacteCommeLArbre) {
  std::vector<Ordonne> cas(6);
  cas[1].a_pieces = {{"a", 1}, {"\"\\\x01\t/é😀", 255}};
  cas[1].b_vrai = true;
  cas[1].c_date = 1734262512.1234567;
  cas[1].d_table = {{"é", 1}, {"Z", -2}};
  cas[1].e_libre = nlohmann::ordered_json::parse(R"({"z":[1.5,null],"a":{"y":1,"b":"c"}})");
  cas[1].f_texte = "Documents/Été \"2026\"/\u007f";
  cas[1].g_paire = {"HKCU\\Software", std::numeric_limits<std::int64_t>::min()};
  cas[1].h_taille = std::numeric_limits<std::uint64_t>::max();
  cas[2].c_date = -0.0;
  cas[3].c_date = 1e300;
  cas[4].c_date = 5e-324;
  cas[5].i_boite = boite_pleine();
  for (const auto& o : cas) {
    auto arbre = json_compact(json_detail::vers_json<nlohmann::json>(o));
    ASSERT_TRUE(arbre.ok());
    EXPECT_EQ(*ecrire_json_compact(o), *arbre);
  }
  EXPECT_EQ(*ecrire_json_compact(Doublon{}), R"({"x":2})");
  EXPECT_EQ(*ecrire_json_compact(std::vector<Piece>{{"p", 1}}), R"([{"nom":"p","taille":1}])");
  // Invalid UTF-8 is refused, with the tree's own text.
  Ordonne invalide;
  invalide.a_pieces = {{"\xc3", 1}};
  auto refuse = ecrire_json_compact(invalide);
  ASSERT_FALSE(refuse.ok());
  EXPECT_EQ(refuse.texte_erreur(), json_compact(json_detail::vers_json<nlohmann::json>(invalide)).texte_erreur());
  EXPECT_NE(refuse.texte_erreur().find("UTF-8"), std::string::npos);
}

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

// A table of texts is written straight, in the very bytes of the tree's writer, or refused with its text.
TEST(Json, EcritureJolieDesTextesCommeLArbre) {
  const std::vector<std::map<std::string, std::string>> cas = {
      {},
      {{"", ""}},
      {{"Documents/a.txt", "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"}},
      {{"guillemet \"", "barre \\"}, {"tab\t", "fin\n"}, {std::string("nul\0", 4), "\x01\x1f"}},
      {{"suppr \x7f", "~ ! }"}, {"Été/é", "😀"}, {"/", "\u2028"}},
      {{"a", "\xc3"}},
      {{"\xff", "b"}},
  };
  for (const auto& table : cas) {
    const auto arbre = json_joli(json_detail::vers_json<nlohmann::ordered_json>(table));
    const auto direct = ecrire_json(table);
    ASSERT_EQ(direct.ok(), arbre.ok()) << (arbre.ok() ? *arbre : arbre.texte_erreur());
    if (arbre.ok())
      EXPECT_EQ(*direct, *arbre);
    else
      EXPECT_EQ(direct.texte_erreur(), arbre.texte_erreur());
  }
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

// A free value's object of many keys (a crafted bookmarks or printers file) is read whole in the time of
// its text: its members are not each looked for among those before them. A key given more than once keeps
// its first place and its last value, at every depth.
TEST(Json, GrandObjetLibre) {
  constexpr int n = 200000;
  std::string texte = "{";
  for (int i = 0; i < n; ++i) texte += fmt::format("{}\"k{}\":{}", i ? "," : "", i, i);
  texte += "}";
  const auto lu = lire_json<nlohmann::ordered_json>(texte);
  ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
  ASSERT_EQ(lu->size(), static_cast<std::size_t>(n));
  EXPECT_EQ(lu->begin().key(), "k0");
  EXPECT_EQ((--lu->end()).key(), fmt::format("k{}", n - 1));
  EXPECT_EQ(lu->at("k123456"), 123456);

  const struct {
    const char* texte;
    const char* attendu;
  } repetees[] = {
      {R"({"a":1,"b":{"x":1,"y":2,"x":3},"c":3,"a":4,"b":5,"a":6})", R"({"a":6,"b":5,"c":3})"},
      {R"([{"x":1,"y":2,"x":3},{},{"z":[{"q":1,"q":{"r":1,"r":2}}]}])", R"([{"x":3,"y":2},{},{"z":[{"q":{"r":2}}]}])"},
      {R"({"b":1,"a":2})", R"({"b":1,"a":2})"},
  };
  for (const auto& c : repetees) {
    const auto r = lire_json<nlohmann::ordered_json>(c.texte);
    ASSERT_TRUE(r.ok()) << c.texte << " : " << r.texte_erreur();
    EXPECT_EQ(r->dump(), c.attendu) << c.texte;
  }
}

TEST(Json, LecturesRefusees) {
  struct Cas {
    const char* texte;
    const char* erreur;
  };
  const std::string trop_long = "{\"titre\":\"" + std::string(60, 'x');
  std::vector<Cas> cas = {
      {R"({"titre":"a","titre":"b"})", "champ « titre » en double à la ligne 1, colonne 20"},
      {"{\n  \"niveau\": 1,\n  \"zz\": 1,\n  \"zz\": 2\n}", "champ « zz » en double à la ligne 4, colonne 6"},
      {R"({"pieces":[{"nom":"a","nom":"b"}]})", "champ « nom » en double à la ligne 1, colonne 27"},
      {R"({"pieces":[{"taille":256}]})",
       "valeur invalide : entier `256`, attendu : un entier de 0 à 255 à la ligne 1, colonne 24"},
      {R"({"pieces":[{"taille":-1}]})",
       "valeur invalide : entier `-1`, attendu : un entier de 0 à 255 à la ligne 1, colonne 23"},
      {R"({"pieces":[{"taille":1.5}]})",
       "type invalide : nombre décimal `1.5`, attendu : un entier de 0 à 255 à la ligne 1, colonne 24"},
      {R"({"pieces":[{"taille":"2"}]})",
       "type invalide : texte \"2\", attendu : un entier de 0 à 255 à la ligne 1, colonne 24"},
      {R"({"niveau":2147483648})", "valeur invalide : entier `2147483648`, attendu : un entier de -2147483648 à "
                                   "2147483647 à la ligne 1, colonne 20"},
      {R"({"niveau":-2147483649})", "valeur invalide : entier `-2147483649`, attendu : un entier de -2147483648 à "
                                    "2147483647 à la ligne 1, colonne 21"},
      {R"({"octets":18446744073709551616})", "type invalide : nombre décimal `18446744073709551616`, attendu : un "
                                             "entier de 0 à 18446744073709551615 à la ligne 1, colonne 30"},
      {R"({"octets":-1})",
       "valeur invalide : entier `-1`, attendu : un entier de 0 à 18446744073709551615 à la ligne 1, colonne 12"},
      {R"({"titre":null})", "type invalide : null, attendu : un texte à la ligne 1, colonne 13"},
      {R"({"ferme":1})", "type invalide : entier `1`, attendu : un booléen à la ligne 1, colonne 10"},
      {R"({"pieces":{}})", "type invalide : objet, attendu : un tableau à la ligne 1, colonne 11"},
      {R"({"pieces":[3]})", "type invalide : entier `3`, attendu : struct Piece à la ligne 1, colonne 12"},
      {R"({"principale":true})", "type invalide : booléen `true`, attendu : struct Piece à la ligne 1, colonne 18"},
      {R"("texte")", "type invalide : texte \"texte\", attendu : struct Boite à la ligne 1, colonne 7"},
      {R"({"paires":[["a"]]})",
       "longueur invalide : 1 valeurs, attendu : un tableau de 2 valeurs à la ligne 1, colonne 16"},
      {R"({"paires":[["a","b","c"]]})",
       "longueur invalide : 3 valeurs, attendu : un tableau de 2 valeurs à la ligne 1, colonne 24"},
      {R"({"paires":[["a",2]]})", "type invalide : entier `2`, attendu : un texte à la ligne 1, colonne 17"},
      {R"({"index":{"a":1}})", "type invalide : entier `1`, attendu : un texte à la ligne 1, colonne 15"},
      {R"({"pieces":[["a",1,2]]})",
       "longueur invalide : 3 valeurs, attendu : struct Piece de 2 valeurs au plus à la ligne 1, colonne 20"},
      {R"(["t",1,2,true,null,[],[],{},null,null,1.0,"de trop"])",
       "longueur invalide : 12 valeurs, attendu : struct Boite de 11 valeurs au plus à la ligne 1, colonne 52"},
      {"{} x", "erreur de syntaxe dans une valeur : valeur invalide (dernier texte lu : « {} x »), attendu : la fin "
               "du texte à la ligne 1, colonne 4"},
      {"{}\n{}", "erreur de syntaxe dans une valeur : élément inattendu : « { », attendu : la fin du texte à la "
                 "ligne 2, colonne 1"},
      {"{\"titre\":", "erreur de syntaxe dans une valeur : élément inattendu : la fin du texte, attendu : une "
                      "valeur à la ligne 1, colonne 9"},
      {"", "erreur de syntaxe dans une valeur : élément inattendu : la fin du texte, attendu : une valeur à la ligne "
           "1, colonne 0"},
      // Characters, not bytes, are counted; a byte that is not UTF-8 is shown replaced.
      {"{\"titre\":\"\xff\"}", "erreur de syntaxe dans une valeur : texte invalide : octet UTF-8 mal formé (dernier "
                              "texte lu : « \"\uFFFD ») à la ligne 1, colonne 11"},
      {"{\"titre\":\"éé\",\n \"été\" 1}", "erreur de syntaxe après une clé d'objet : élément inattendu : un "
                                         "nombre, attendu : « : » à la ligne 2, colonne 8"},
      {"{\"titre\":\"a\nb\"}", "erreur de syntaxe dans une valeur : texte invalide : le caractère de contrôle "
                              "U+000A (LF) doit être échappé (dernier texte lu : « \"a<U+000A> ») à la ligne 2, "
                              "colonne 0"},
      {R"({"niveau":1e999})", "nombre trop grand : « 1e999 » à la ligne 1, colonne 15"},
      {R"({"niveau":-})", "erreur de syntaxe dans une valeur : nombre invalide : chiffre attendu après « - » "
                          "(dernier texte lu : « -} ») à la ligne 1, colonne 12"},
      {R"({"titre" "a"})", "erreur de syntaxe après une clé d'objet : élément inattendu : un texte, attendu : « : » "
                           "à la ligne 1, colonne 12"},
      {R"({"titre":"\ud800"})", "erreur de syntaxe dans une valeur : texte invalide : un demi-code U+D800..U+DBFF "
                                "doit être suivi d'un demi-code U+DC00..U+DFFF (dernier texte lu : « \"\\ud800\" »)"
                                " à la ligne 1, colonne 17"},
      {"[1,]", "erreur de syntaxe dans une valeur : élément inattendu : « ] », attendu : une valeur à la ligne 1, "
               "colonne 4"},
      {R"({"index":[]})", "type invalide : tableau, attendu : un objet à la ligne 1, colonne 10"},
      {R"({"poids":"x"})", "type invalide : texte \"x\", attendu : un nombre à la ligne 1, colonne 12"},
      {R"({1:2})", "erreur de syntaxe dans une clé d'objet : élément inattendu : un nombre, attendu : un texte à la "
                   "ligne 1, colonne 2"},
      {R"({"titre":"a" "b"})", "erreur de syntaxe dans un objet : élément inattendu : un texte, attendu : « } » à la "
                               "ligne 1, colonne 16"},
      {R"({"libre":[)", "erreur de syntaxe dans une valeur : élément inattendu : la fin du texte, attendu : une "
                        "valeur à la ligne 1, colonne 10"},
      // A long piece of the input is cut.
      {trop_long.c_str(), "erreur de syntaxe dans une valeur : texte invalide : guillemet fermant manquant (dernier "
                          "texte lu : « \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx… ») à la ligne 1, colonne 70"},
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
  EXPECT_EQ(trop.texte_erreur(), "imbrication trop profonde (plus de 128 niveaux) à la ligne 1, colonne 140");
}

// A caller of nlohmann's own parser gets the same French text with the line and column.
TEST(Json, ErreurDuParseurNlohmannEnFrancais) {
  struct Cas {
    std::string texte;
    std::string erreur;
  };
  const std::vector<Cas> cas{
      {"{\n  \"clé\": tru\n}", "erreur de syntaxe dans une valeur : valeur invalide (dernier texte lu : « \"clé\": "
                               "tru<U+000A> ») à la ligne 3, colonne 0"},
      {"[1, 2", "erreur de syntaxe dans un tableau : élément inattendu : la fin du texte, attendu : « ] » à la ligne "
                "1, colonne 5"},
      {"[1e400]", "nombre trop grand : « 1e400 » à la ligne 1, colonne 6"},
  };
  for (const auto& c : cas) {
    try {
      const auto lu = nlohmann::json::parse(c.texte);
      ADD_FAILURE() << c.texte << " lu : " << lu.dump();
    } catch (const nlohmann::json::parse_error& e) {
      EXPECT_EQ(texte_erreur_json(c.texte, e), c.erreur) << c.texte;
    } catch (const nlohmann::json::out_of_range& e) {
      EXPECT_EQ(description_erreur_json(e) + " à la ligne 1, colonne 6", c.erreur) << c.texte;
    }
  }
}

// A long text in a fault is named by its beginning: a megabyte never reaches a message.
TEST(Json, LongTexteCiteParSonDebut) {
  const std::string long_texte(1 << 20, 'x');
  auto type = lire_json<Boite>(R"({"octets":")" + long_texte + "\"}");
  ASSERT_FALSE(type.ok());
  EXPECT_EQ(type.texte_erreur(), "type invalide : texte \"" + std::string(40, 'x') +
                                     "…\", attendu : un entier de 0 à 18446744073709551615 à la ligne 1, colonne "
                                     "1048588");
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
    EXPECT_EQ(r.texte_erreur().rfind("trop de valeurs pour la taille du fichier à la ligne 1, colonne ", 0), 0u)
        << c.nom << " : " << r.texte_erreur();
  }
}

TEST(Json, MembresDemandesSansLArbre) {
  const std::vector<std::string_view> cles = {"t", "rel", "taille", "complet"};
  struct Cas {
    std::string texte;
    std::vector<nlohmann::json> attendu;
  };
  const std::vector<Cas> cas = {
      {R"({"mtime":1.5,"rel":"a/é.txt","t":"fichier","taille":8192})",
       {"fichier", "a/é.txt", 8192u, nullptr}},
      // nested values keep their kind only; other keys, nested or not, are skipped; the last of a
      // repeated key wins
      {R"( {"t":{"t":"x","rel":"y"},"rel":[1,{"taille":2}],"autre":{"t":1},"complet":true,"complet":false} )",
       {nlohmann::json::object(), nlohmann::json::array(), nullptr, false}},
      {R"({"taille":-3,"rel":null,"t":2.5})", {2.5, nullptr, -3, nullptr}},
      // not an object: nothing found
      {R"(["t","fichier"])", {nullptr, nullptr, nullptr, nullptr}},
      {R"("t")", {nullptr, nullptr, nullptr, nullptr}},
      {"{}", {nullptr, nullptr, nullptr, nullptr}},
  };
  for (const auto& c : cas) {
    auto lu = lire_membres(c.texte, cles);
    ASSERT_TRUE(lu.ok()) << c.texte << " : " << lu.texte_erreur();
    EXPECT_EQ(*lu, c.attendu) << c.texte;
    for (std::size_t i = 0; i < cles.size(); ++i)
      EXPECT_EQ((*lu)[i].type(), c.attendu[i].type()) << c.texte << " " << cles[i];
  }
  // Texts that are not JSON, or nested too deep, fail as lire_json does.
  const std::vector<std::string> fautifs = {
      "", R"({"t":"fichier")", R"({"t":"fichier"} x)", "{\"t\":\"\xff\"}", std::string(200, '[') + std::string(200, ']'),
      R"({"t":1e999})"};
  for (const auto& texte : fautifs) {
    auto lu = lire_membres(texte, cles);
    ASSERT_FALSE(lu.ok()) << texte;
    EXPECT_EQ(lu.texte_erreur(), lire_json<nlohmann::json>(texte).texte_erreur()) << texte;
  }
}

// Flat messages are read without the general parser: the same values, of the same kinds, and the same
// failures as through it.
TEST(Json, MembresPlatsCommeLeParseurGeneral) {
  const std::vector<std::string_view> cles = {"a", "b"};
  const std::vector<std::string> textes = {
      R"({"a":18446744073709551615,"b":18446744073709551616})",
      R"({"a":-9223372036854775808,"b":-9223372036854775809})",
      R"({"a":-0,"b":0})",
      R"({"a":1700000000.123456,"b":1E-2})",
      R"({"a":1e5,"b":-2.5e+3})",
      R"({"a":true,"b":false})",
      R"({"a":null,"b":"x"})",
      " \t\r\n{ \"b\" : \"y\" ,\n \"a\" : 3 } \n",
      R"({"b":"é/ü.txt","c":"z","a":"Documents/a.txt"})",
      R"({"a":"avec \" guillemet","b":"\u00e9"})",
      R"({"a":"x","a":"y","b":1,"b":2})",
      R"({"a":{"b":1},"b":[2]})",
      "{\"\xc3\xa9\":1,\"a\":2}",
      // refused by both
      R"({"a":01})", R"({"a":1.})", R"({"a":.5})", R"({"a":+1})", R"({"a":1e})", R"({"a":-})", R"({"a":tru})",
      R"({"a":1,})", R"({"a" 1})", R"({a:1})", R"({"a":1}})", R"({"a":1} x)", R"({"a":"x)", "{\"a\":\"\x01\"}",
      "{\"a\":\"\xff\"}", "{\"a\":\"\xed\xa0\x80\"}", "{\"a\":\"\xc0\xaf\"}", R"({"a":1e400})", R"({"a":1e-400})",
      "{", "",
  };
  for (const auto& texte : textes) {
    SCOPED_TRACE(texte);
    auto lu = lire_membres(texte, cles);
    auto general = lire_json<nlohmann::json>(texte);
    if (!general) {
      ASSERT_FALSE(lu.ok());
      EXPECT_EQ(lu.texte_erreur(), general.texte_erreur());
      continue;
    }
    ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
    for (std::size_t i = 0; i < cles.size(); ++i) {
      nlohmann::json attendu = nullptr;
      if (auto it = general->find(std::string(cles[i])); it != general->end()) {
        attendu = *it;
        if (attendu.is_object()) attendu = nlohmann::json::object();
        if (attendu.is_array()) attendu = nlohmann::json::array();
      }
      EXPECT_EQ((*lu)[i], attendu) << cles[i];
      EXPECT_EQ((*lu)[i].type(), attendu.type()) << cles[i];
    }
  }
}
