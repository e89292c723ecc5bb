/*
 * Checks the data behind the step bar and the home page. This covers the step labels and title of
 * each path, which step a screen belongs to, and the state of a step from its index against the
 * current one. It also covers the version line, the home cards and tips, which depend on the linux
 * flag, and the width of a card for a given available width.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ecrans/flux.h"
#include "ui/navigation.h"

TEST(Navigation, EtapesDesParcours) {
  auto textes = [](Parcours p) {
    std::vector<std::string_view> r;
    for (const auto& e : etapes_parcours(p)) r.push_back(e.texte);
    return r;
  };
  // Migration and Formatage share the same four capture steps.
  const std::vector<std::string_view> capture{"Nettoyage (facultatif)", "Choisir quoi copier", "Destination", "Copie"};
  EXPECT_EQ(textes(Parcours::Migration), capture);
  EXPECT_EQ(textes(Parcours::Formatage), capture);
  EXPECT_EQ(textes(Parcours::Restauration),
            (std::vector<std::string_view>{"D'où viennent les données", "Choisir quoi restaurer", "Restauration",
                                           "Rapport"}));
  EXPECT_EQ(titre_parcours(Parcours::Migration), "ANCIEN PC VERS NOUVEAU PC");
  EXPECT_EQ(titre_parcours(Parcours::Formatage), "SAUVEGARDE AVANT FORMATAGE");
  EXPECT_EQ(titre_parcours(Parcours::Restauration), "RESTAURATION");
}

TEST(Navigation, EtapeCourante) {
  struct Cas {
    Parcours parcours;
    Ecran ecran;
    std::size_t etape;
  };
  // Progression is step 3 in a capture path but step 2 in Restauration, and FinCapture shares step
  // 3 with Progression.
  const Cas cas[] = {
      {Parcours::Migration, Ecran::Nettoyage, 0},          {Parcours::Formatage, Ecran::ChoixElements, 1},
      {Parcours::Migration, Ecran::Destination, 2},        {Parcours::Migration, Ecran::Progression, 3},
      {Parcours::Migration, Ecran::FinCapture, 3},         {Parcours::Restauration, Ecran::SourceRestauration, 0},
      {Parcours::Restauration, Ecran::AttenteAncienPc, 0}, {Parcours::Restauration, Ecran::ChoixRestauration, 1},
      {Parcours::Restauration, Ecran::Progression, 2},     {Parcours::Restauration, Ecran::RapportRestauration, 3},
      // A screen of no step: the first one.
      {Parcours::Migration, Ecran::ChoixRestauration, 0},  {Parcours::Restauration, Ecran::Destination, 0},
      {Parcours::Migration, Ecran::Accueil, 0},
  };
  for (const auto& c : cas)
    EXPECT_EQ(etape_courante(c.parcours, c.ecran), c.etape) << int(c.parcours) << " " << int(c.ecran);
  // The first argument is the step and the second the current one: a step below it is done, an
  // equal one is current, and a higher one is still to come.
  EXPECT_EQ(etat_etape(0, 3), EtatEtape::Faite);
  EXPECT_EQ(etat_etape(3, 3), EtatEtape::Courante);
  EXPECT_EQ(etat_etape(2, 1), EtatEtape::AVenir);
  // The line starts with three spaces before the version text.
  EXPECT_EQ(ligne_version(), "   Version 3.0.0");
}

TEST(Accueil, CartesConseilsEtLargeur) {
  // The linux flag changes only the third card's title and the wording of the first tip; the icons
  // and paths stay the same.
  for (bool linux : {false, true}) {
    auto cartes = cartes_accueil(linux);
    EXPECT_EQ(cartes[0].titre, "Ancien PC vers nouveau PC");
    EXPECT_EQ(cartes[0].parcours, Parcours::Migration);
    EXPECT_EQ(cartes[1].icone, "formatage");
    EXPECT_EQ(cartes[1].parcours, Parcours::Formatage);
    EXPECT_EQ(cartes[2].icone, "recevoir");
    EXPECT_EQ(cartes[2].parcours, Parcours::Restauration);
    EXPECT_EQ(cartes[2].titre, linux ? "Restaurer sur ce PC Linux" : "Restaurer / nouveau PC");
    EXPECT_EQ(conseils_accueil(linux)[0].find(linux ? "qui reçoit les données" : "à migrer") != std::string::npos,
              true);
  }
  struct Cas {
    float disponible;
    float largeur;
  };
  // The expected widths fit (disponible − 32) / 3 with a floor of 200. For example, 926 gives 298
  // and 1232 gives 400, 632 gives exactly 200, and 500 would give 156 and is raised to 200.
  const Cas cas[] = {{926, 298}, {632, 200}, {500, 200}, {1232, 400}};
  for (const auto& c : cas) EXPECT_FLOAT_EQ(largeur_carte_accueil(c.disponible), c.largeur) << c.disponible;
}
