#include "nettoyeur/categorie.h"

#include <gtest/gtest.h>

TEST(Categorie, NouvelleCategorieDonneLesValeursParDefaut) {
  auto c = nouvelle_categorie("x", "G", "L", false);
  EXPECT_EQ(c.id, "x");
  EXPECT_EQ(c.groupe, "G");
  EXPECT_EQ(c.libelle, "L");
  EXPECT_EQ(c.titre, "L");
  EXPECT_EQ(c.programme, "G");
  EXPECT_TRUE(c.emplacements.empty());
  EXPECT_TRUE(c.processus.empty());
  EXPECT_TRUE(c.note.empty());
  EXPECT_TRUE(c.ligne_shell.empty());
  EXPECT_TRUE(c.commandes.empty());
  EXPECT_TRUE(c.volumes.empty());
  EXPECT_TRUE(std::holds_alternative<MesureAucune>(c.reste));
  EXPECT_TRUE(std::holds_alternative<MesureAucune>(c.estimation));
  EXPECT_FALSE(c.preselectionne);
  EXPECT_TRUE(c.present);
  EXPECT_EQ(c.genre, GenreNettoyage::Fichiers);
  EXPECT_TRUE(nouvelle_categorie("y", "G", "L", true).preselectionne);
}

TEST(Categorie, AvecProcessusRemplaceLaListe) {
  auto c = avec_processus(nouvelle_categorie("x", "G", "L", false), {});
  EXPECT_TRUE(c.processus.empty());
  c = avec_processus(std::move(c), {"a.exe", "b.exe"});
  c = avec_processus(std::move(c), {"c.exe"});
  EXPECT_EQ(c.processus, std::vector<std::string>{"c.exe"});
}

TEST(Categorie, LesCiblesAbsentesSontRetirees) {
  struct Cas {
    std::vector<EmplacementNettoyage> entree;
    std::vector<std::string> attendus;
  };
  std::vector<Cas> cas = {
      {{EmplacementDossier{"A", std::nullopt, 0, true}, EmplacementAbsent{}, EmplacementDossier{"B", std::nullopt, 0, true}}, {"A", "B"}},
      {{EmplacementAbsent{}, EmplacementAbsent{}}, {}},
      {{EmplacementFichier{"F"}, EmplacementAbsent{}}, {"F"}},
  };
  for (auto& c : cas) {
    auto gardes = sans_absents(c.entree);
    std::vector<std::string> chemins;
    for (auto& e : gardes) {
      if (auto* d = std::get_if<EmplacementDossier>(&e)) chemins.push_back(d->chemin.string());
      if (auto* f = std::get_if<EmplacementFichier>(&e)) chemins.push_back(f->chemin.string());
    }
    EXPECT_EQ(chemins, c.attendus);
  }
}
