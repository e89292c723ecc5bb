// Both roads in the window, headless through the test seam, as a technician clicks them: a profile captured
// from the home screen to the end of the capture into a folder, then that folder restored from the home
// screen to the restore result into a new home. Every file of the profile's Documents arrives whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "outils_restauration.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

std::map<std::string, std::string> contenus(const fs::path& dossier) {
  std::map<std::string, std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (e.is_regular_file()) r[fs::relative(e.path(), dossier).generic_string()] = kvt_test::lire_fichier(e.path());
  return r;
}

}  // namespace

TEST(ParcoursComplet, CaptureDepuisLAccueilPuisRestauration) {
  kvt_test::EnvironnementRestauration env;
  const fs::path profil = env.d / "profil";
  kvt_test::EnvironnementCapture capture(env.d.chemin, profil);
  kvt_test::ecrire_fichier(env.d / "sorties" / "winget_version.txt", "v1.9.25200\n");
  std::string binaire(200000, '\0');
  for (std::size_t i = 0; i < binaire.size(); ++i) binaire[i] = static_cast<char>((i * 2654435761u) >> 11);
  kvt_test::ecrire_fichier(profil / "Documents/lettre.txt", "Bonjour");
  kvt_test::ecrire_fichier(profil / "Documents/Comptes/Relevé été 2026.pdf", binaire);
  kvt_test::ecrire_fichier(profil / "Documents/Comptes/vide.txt", "");
  kvt_test::ecrire_fichier(profil / "Documents/a/b/c/profond.txt", "profond");
  kvt_test::ecrire_fichier(profil / "Desktop/note.txt", "note");
  const fs::path destination = env.d / "disque-externe";
  fs::create_directories(destination);

  BancEssai banc;
  AppMigration& app = *banc.app;
  banc.trame();
  // Capture: home, cleaning skipped, element choice, destination, progress, end.
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  ASSERT_EQ(app.ecran, Ecran::Nettoyage);
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
  ASSERT_EQ(app.ecran, Ecran::ChoixElements);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    const TraceWidget* c = banc.trouver("Continuer", GenreTrace::Bouton);
    return c && c->actif;
  }));
  ASSERT_TRUE(banc.cliquer("Continuer", GenreTrace::Bouton));
  ASSERT_EQ(app.ecran, Ecran::Destination);
  banc.trame();
  const TraceWidget* champ = banc.trouver("E:\\  ou  \\\\NAS\\Sauvegardes", GenreTrace::Champ);
  ASSERT_NE(champ, nullptr);
  banc.cliquer_en(champ->centre());
  banc.saisir(destination.string());
  ASSERT_EQ(app.dossier_destination, destination.string());
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; })) << int(app.ecran);
  banc.trames(2);
  ASSERT_TRUE(app.dossier_capture.has_value());
  const fs::path migration = *app.dossier_capture;
  ASSERT_TRUE(fs::exists(migration / "manifest.json"));

  // Restore: home, restore source, the folder dialog, the restore choice, progress, result.
  ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Bouton));
  ASSERT_EQ(app.ecran, Ecran::Accueil);
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Restaurer sur ce PC Linux", GenreTrace::Carte));
  ASSERT_EQ(app.ecran, Ecran::SourceRestauration);
  kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.txt", migration.string() + "\n");
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Choisir le dossier…", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::ChoixRestauration; }));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    const TraceWidget* r = banc.trouver("Restaurer", GenreTrace::Bouton);
    return r && r->actif;
  }));
  ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<std::monostate>(app.dialogue)) << "no check refused the restore";
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::RapportRestauration; })) << int(app.ecran);
  banc.trames(2);
  EXPECT_TRUE(banc.montre("Migration terminée"));

  const auto avant = contenus(profil / "Documents");
  ASSERT_EQ(avant.size(), 4u);
  EXPECT_EQ(contenus(env.d / "maison" / "Documents"), avant);
  EXPECT_EQ(kvt_test::lire_fichier(env.d / "maison" / "Desktop" / "note.txt"), "note");
}
