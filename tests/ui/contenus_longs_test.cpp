// The customer's own texts on the screens: names in other Latin alphabets, Greek and Cyrillic have their
// glyphs, and long lines stay inside their card where the screen cannot widen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "socle/utf8.h"
#include "support/support.h"
#include "ui/app_migration.h"
#include "ui/banc_essai.h"
#include "ui/polices.h"

#include "outils_ecrans.h"

namespace fs = std::filesystem;

namespace {

const std::string chemin_long_cl =
    "Documents/Archives familiales « très anciennes »/Mme Éléonore d'Aubigné-Châteauneuf/Scans des albums photo "
    "de mariage 1987 à Saint-Jean-de-Luz chez les grands-parents/page 12 recto verso numérisée en haute définition.tiff";

// The right edge of what the central panel shows in a 1240-point display: its 32-point margin on the right.
constexpr float bord_droit_cl = 1240 - 32;

}  // namespace

TEST(ContenusLongs, NomsDuClientDansLAtlas) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  ASSERT_TRUE(polices_courantes().polices_systeme) << "DejaVu fonts of fonts-dejavu-core";
  // A customer, a technician, a Wi-Fi network, a folder, a program: Polish, Czech, Romanian, Turkish, Greek,
  // Russian, Ukrainian (its apostrophe letter), Armenian, Georgian, Akan; accents decomposed (a name copied
  // from a Mac), ligatures of a title pasted from a PDF, punctuation, currencies and letterlike symbols.
  const std::string noms[] = {"Łukasz Dvořák", "Ştefan Țurcanu", "Kırılmaz Ğüneş", "Ελένη Παπαδοπούλου",
                              "Дмитрий Иванов", "Wi-Fi Đặng", "Мар\u02BCяна Ґонта", "Документы №12",
                              "Լուսանկարներ Երևան", "ფოტოები თბილისი", "Kɔfi Ɛsi", "Re\u0301sume\u0301 Zu\u0308rich",
                              "\uFB01chiers \uFB02ous", "Office™ 2‰ ₽ ₴ ₺ ₹ ‐ ′″ ‹›", "Œuvres d’Hélène «\u202Fété\u202F»\u2009…"};
  const Polices& p = polices_courantes();
  for (const auto* liste : {&p.texte, &p.gras}) {
    for (const auto& [taille, police] : *liste) {
      if (taille > 16) continue;
      for (const auto& nom : noms) {
        for (std::size_t i = 0; i < nom.size();) {
          const std::int32_t c = lire_point_utf8(nom, i);
          EXPECT_NE(police->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
              << nom << " U+" << std::hex << c << " at " << std::dec << taille;
        }
      }
    }
  }
}

TEST(ContenusLongs, FinDeCaptureLignesDansLeurCarte) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  BilanCapture b;
  ManElement e;
  e.id = "autre.1";
  e.cat = "Autres dossiers et disques";
  e.nom = "Archives familiales de Mme Éléonore d'Aubigné-Châteauneuf « très anciennes » — été 2019 (copie n°3)";
  e.fichiers = 3'000'000;
  e.taille = 12'000'000'000'000ull;
  b.manifeste.elements.push_back(e);
  b.manifeste.erreurs.push_back("fichiers/" + chemin_long_cl + " : Accès refusé. (os error 5)");
  b.abimes.push_back("fichiers/" + chemin_long_cl);
  banc.app->issue_capture = IssueCapture(std::in_place_index<0>, b);
  banc.app->texte_destination = "/media/usb";
  banc.app->ecran = Ecran::FinCapture;
  banc.trames(3);
  int vues = 0;
  for (const auto& t : banc.journal.elements) {
    if (t.libelle.find(chemin_long_cl) == std::string::npos && t.libelle.find(e.nom) == std::string::npos) continue;
    ++vues;
    // Inside the card: its 16-point margin inside the panel's edge.
    EXPECT_LE(t.max.x, bord_droit_cl - 16 + 0.5f) << t.libelle;
  }
  EXPECT_EQ(vues, 3);
}

TEST(ContenusLongs, ChoixRestaurationIdentifiantDuLogicielVisible) {
  kvt_test::EnvironnementFenetre env;
  // The smallest window the program allows.
  BancEssai banc(ImVec2(1000, 640));
  banc.app->sous_linux = false;
  banc.app->parcours = Parcours::Restauration;
  const Paquet paquet{"Programme de comptabilité familiale et de déclaration d'impôts de l'éditeur « Logiciels Éléonore d'Aubigné » édition 2026",
                      "Aubigne.ComptabiliteFamiliale", "1.0", "winget"};
  banc.app->logiciels.winget = {paquet};
  banc.app->paquets_a_installer = ListePaquets(std::vector<Paquet>{paquet});
  banc.app->coches_paquets = {true};
  banc.app->ecran = Ecran::ChoixRestauration;
  banc.trames(3);
  const TraceWidget* id = banc.trouver(paquet.id);
  ASSERT_NE(id, nullptr);
  EXPECT_TRUE(id->visible);
  EXPECT_LE(id->max.x, 1000 - 32) << "the package id runs out of the list";
}

TEST(ContenusLongs, FichierDeMotsDePasseJointAuNomLong) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "elements");
  // The smallest window the program allows.
  BancEssai banc(ImVec2(1000, 640));
  banc.trame();
  ASSERT_FALSE(banc.app->exports_mots_de_passe.empty());
  banc.app->exports_mots_de_passe[0].fichier =
      env.d / "Mots de passe de Mme Éléonore d'Aubigné-Châteauneuf exportés le 14 mars 2026.csv";
  banc.trames(2);
  // Both links of the row stay in view, inside the card.
  for (const char* lien : {"Ouvrir l'export", "Joindre le fichier…"}) {
    const TraceWidget* t = banc.trouver(lien, GenreTrace::Bouton);
    ASSERT_NE(t, nullptr) << lien;
    EXPECT_LE(t->max.x, 1000 - 32 - 16 + 0.5f) << lien;
  }
}
