#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "reglages/comptes_courriel.h"
#include "support/support.h"

TEST(LireComptesCourriel, ObjetsTableauxEtFichiersInvalides) {
  const Compte imap{"Outlook", "Anne", "anne@exemple.fr", "IMAP", "imap.exemple.fr"};
  const Compte exchange{"Outlook", "Travail", "anne@travail.fr", "Exchange / Microsoft 365", ""};
  struct Cas {
    std::optional<std::string> contenu;
    std::vector<Compte> attendu;
  };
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
