/*
 * Checks lire_comptes_courriel, which reads reglages/comptes-courriel.json under a migration
 * folder into a list of accounts. An account may be an object with named keys, where extra keys
 * are ignored, or an array of fields in order. In the shown cases, a missing file, broken JSON, a
 * top level that is not an array, a duplicate key or a wrong field type each give an empty list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "reglages/comptes_courriel.h"
#include "support/support.h"

TEST(LireComptesCourriel, ObjetsTableauxEtFichiersInvalides) {
  const Compte imap{"Outlook", "Anne", "anne@exemple.fr", "IMAP", "imap.exemple.fr"};
  const Compte exchange{"Outlook", "Travail", "anne@travail.fr", "Exchange / Microsoft 365", ""};
  struct Cas {
    std::optional<std::string> contenu;
    std::vector<Compte> attendu;
  };
  // The array form stops before the server, which comes out empty.
  const std::vector<Cas> cas = {
      {R"([{"profil": "Outlook", "nom": "Anne", "courriel": "anne@exemple.fr", "genre": "IMAP",
           "serveur": "imap.exemple.fr", "autre": 1},
          ["Outlook", "Travail", "anne@travail.fr", "Exchange / Microsoft 365"]])",
       {imap, exchange}},
      {"[]", {}},
      {std::nullopt, {}},
      {"{ cassé", {}},
      {R"({"profil": "Outlook"})", {}},
      {R"([{"nom": "a", "nom": "b"}])", {}},
      {R"([{"nom": 3}])", {}},
  };
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire migration;
    if (c.contenu) kvt_test::ecrire_fichier(migration / "reglages/comptes-courriel.json", *c.contenu);
    EXPECT_EQ(lire_comptes_courriel(migration.chemin), c.attendu) << c.contenu.value_or("absent");
  }
}

// Outside input: a file of empty accounts, each taking tens of times its text, is refused before it fills
// the memory; a real file of the same size is read whole.
TEST(LireComptesCourriel, ComptesMinusculesRefuses) {
  const kvt_test::CasEntrees cas[] = {
      {"comptes", [](std::size_t n) {
         return fmt::format("\n  {{\"profil\": \"Outlook\", \"nom\": \"Compte {}\", \"courriel\": "
                            "\"c{}@exemple.fr\", \"genre\": \"IMAP\", \"serveur\": \"imap.exemple.fr\"}},", n, n);
       }, true},
      {"comptes vides", [](std::size_t) { return std::string("{},"); }, false},
  };
  for (const auto& c : cas) {
    // The text is "[", then entries repeated up to about 2 MiB, then "{}]". Real accounts read as
    // n + 1 because the closing {} counts as one, while a file made only of empty accounts is
    // refused whole.
    const auto [texte, n] = kvt_test::entrees_repetees("[", c.entree, "{}]", 2u << 20);
    kvt_test::DossierTemporaire migration;
    kvt_test::ecrire_fichier(migration / "reglages/comptes-courriel.json", texte);
    EXPECT_EQ(lire_comptes_courriel(migration.chemin).size(), c.lu ? n + 1 : 0) << c.nom;
  }
}
