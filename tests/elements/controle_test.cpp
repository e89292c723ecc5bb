/*
 * Tests the reading and writing of controle.json, a JSON object mapping relative paths to text
 * values. Reading yields no value for a missing file, a directory, a non-object, a non-text value,
 * broken or trailing JSON or invalid UTF-8, and keeps the last value of a repeated key. Writing
 * sorts keys by bytes with two-space indentation, and what it writes reads back to the same map. A
 * 4 MiB file of tiny entries is refused while a capture-like file of the same size is read whole.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "elements/controle.h"
#include "support/support.h"

TEST(Controle, Lecture) {
  const std::string h1(64, 'a'), h2(64, 'b');
  struct Cas {
    const char* nom;
    std::optional<std::string> texte;  // absent: no file
    std::optional<Controle> attendu;
  };
  std::vector<Cas> cas = {
      {"absent", std::nullopt, std::nullopt},
      {"objet vide", "{}", Controle{}},
      {"tableau", "[]", std::nullopt},
      {"nombre", "5", std::nullopt},
      {"valeur non texte", R"({"a":"x","b":1})", std::nullopt},
      {"json casse", R"({"a":"x")", std::nullopt},
      {"suivi d'autre chose", R"({"a":"x"} x)", std::nullopt},
      {"utf8 invalide", "{\"\xe9\":\"x\"}", std::nullopt},
      {"deux fois la meme cle", "{\"a/b.txt\":\"" + h1 + "\",\"a/b.txt\":\"" + h2 + "\"}", Controle{{"a/b.txt", h2}}},
      {"blancs", " \n{ \"x\" : \"y\" }\r\n", Controle{{"x", "y"}}},
  };
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire dossier;
    if (c.texte) kvt_test::ecrire_fichier(dossier / "controle.json", *c.texte);
    // lire_controle takes the folder and looks for controle.json inside it.
    EXPECT_EQ(lire_controle(dossier.chemin), c.attendu) << c.nom;
  }
  kvt_test::DossierTemporaire dossier;
  std::filesystem::create_directory(dossier / "controle.json");
  EXPECT_FALSE(lire_controle(dossier.chemin).has_value());
}

TEST(Controle, EcritEnOrdreDOctetsPuisLu) {
  Controle c{{"fichiers/Documents/é.txt", std::string(64, '1')},
             {"Zz", std::string(64, '2')},
             {"fichiers/Documents/a.txt", std::string(64, '3')}};
  auto texte = ecrire_controle(c);
  ASSERT_TRUE(texte.ok());
  // Keys come out in byte order: Zz before fichiers because uppercase ASCII sorts below lowercase,
  // and a.txt before é.txt because é's UTF-8 bytes are above every ASCII byte.
  EXPECT_EQ(*texte, "{\n  \"Zz\": \"" + std::string(64, '2') + "\",\n  \"fichiers/Documents/a.txt\": \"" +
                        std::string(64, '3') + "\",\n  \"fichiers/Documents/é.txt\": \"" + std::string(64, '1') +
                        "\"\n}");
  // An empty map is written as {} with no line breaks.
  EXPECT_EQ(*ecrire_controle({}), "{}");
  kvt_test::DossierTemporaire dossier;
  kvt_test::ecrire_fichier(dossier / "controle.json", *texte);
  EXPECT_EQ(lire_controle(dossier.chemin), c);
}

// Outside input: a file of tiny entries, each a tree node ten times its text, is refused before it fills the
// memory; a capture's file of the same size is read whole.
TEST(Controle, EntreesMinusculesRefusees) {
  const kvt_test::CasEntrees cas[] = {
      {"empreintes d'une capture",
       [](std::size_t n) {
         return fmt::format("\n  \"fichiers/Documents/{:07x}.txt\": \"{}\",", n, std::string(64, 'c'));
       },
       true},
      {"entrées minuscules", [](std::size_t n) { return fmt::format("\"{:x}\":\"\",", n); }, false},
  };
  for (const auto& c : cas) {
    // Both texts are built toward a 4 MiB (4 << 20) target; the closing fin entry adds one key, so
    // a successful read holds n + 1 entries.
    const auto [texte, n] = kvt_test::entrees_repetees("{", c.entree, "\"fin\":\"\"}", 4u << 20);
    kvt_test::DossierTemporaire dossier;
    kvt_test::ecrire_fichier(dossier / "controle.json", texte);
    const auto lu = lire_controle(dossier.chemin);
    ASSERT_EQ(lu.has_value(), c.lu) << c.nom;
    if (lu) {
      EXPECT_EQ(lu->size(), n + 1) << c.nom;
    }
  }
}
