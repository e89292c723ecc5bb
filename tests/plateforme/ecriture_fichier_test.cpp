#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "plateforme/ecriture_fichier.h"
#include "support/support.h"

namespace fs = std::filesystem;

TEST(EcritureFichier, RemplacerSansResteNiMorceau) {
  kvt_test::DossierTemporaire d;
  struct Cas {
    std::optional<std::string> avant;
    std::string contenu;
  };
  const Cas cas[] = {{std::nullopt, "{}"}, {"ancien contenu plus long", "nouveau"}, {"x", ""}};
  for (const auto& c : cas) {
    const fs::path f = d / "interface.json";
    fs::remove(f);
    if (c.avant) kvt_test::ecrire_fichier(f, *c.avant);
    auto r = remplacer_fichier(f, c.contenu);
    ASSERT_TRUE(r.ok()) << r.texte_erreur();
    EXPECT_EQ(kvt_test::lire_fichier(f), c.contenu);
    // Only the file itself is left: no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin), fs::directory_iterator()), 1);
  }
  // A missing folder: the French text, nothing created.
  auto r = remplacer_fichier(d / "absent" / "interface.json", "{}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.texte_erreur().rfind("Écriture impossible (" + (d / "absent" / "interface.json").string() + ") : ", 0),
            0u)
      << r.texte_erreur();
  EXPECT_FALSE(fs::exists(d / "absent"));
}

TEST(EcritureFichier, EffacerSecretMetDesZerosAvantDeSupprimer) {
  kvt_test::DossierTemporaire d;
  const std::string contenu = "name,url,username,password\nsite,https://x,moi,secret\n" + std::string(70000, 'z');
  kvt_test::ecrire_fichier(d / "mdp.csv", contenu);
  // A second name for the same bytes shows what the first one left behind.
  ASSERT_EQ(::link((d / "mdp.csv").c_str(), (d / "temoin").c_str()), 0);
  auto r = effacer_fichier_secret(d / "mdp.csv");
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_FALSE(fs::exists(d / "mdp.csv"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin"), std::string(contenu.size(), '\0'));

  // A link is removed, its target kept as it is.
  kvt_test::ecrire_fichier(d / "cible", "garde");
  fs::create_symlink(d / "cible", d / "lien");
  ASSERT_TRUE(effacer_fichier_secret(d / "lien").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "lien")));
  EXPECT_EQ(kvt_test::lire_fichier(d / "cible"), "garde");

  // An empty file stays empty and goes; a missing one is a failure.
  kvt_test::ecrire_fichier(d / "vide", "");
  EXPECT_TRUE(effacer_fichier_secret(d / "vide").ok());
  EXPECT_FALSE(fs::exists(d / "vide"));
  auto absent = effacer_fichier_secret(d / "vide");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.texte_erreur().rfind("Effacement impossible (", 0), 0u) << absent.texte_erreur();
}

TEST(EcritureFichier, EffacerDossierSecretMetDesZerosPartout) {
  kvt_test::DossierTemporaire d;
  const fs::path dossier = d / "secrets";
  kvt_test::ecrire_fichier(dossier / "wifi/Maison.xml", "<keyMaterial>cle-maison</keyMaterial>");
  kvt_test::ecrire_fichier(dossier / "wifi/profond/Atelier.xml", "<keyMaterial>cle-atelier</keyMaterial>");
  kvt_test::ecrire_fichier(dossier / "vide", "");
  ASSERT_EQ(::link((dossier / "wifi/Maison.xml").c_str(), (d / "temoin1").c_str()), 0);
  ASSERT_EQ(::link((dossier / "wifi/profond/Atelier.xml").c_str(), (d / "temoin2").c_str()), 0);
  // Links inside, to a file and to a folder outside: removed, what they name left as it is.
  kvt_test::ecrire_fichier(d / "dehors/garde.txt", "garde");
  fs::create_symlink(d / "dehors/garde.txt", dossier / "lien-fichier");
  fs::create_directory_symlink(d / "dehors", dossier / "wifi/lien-dossier");

  effacer_dossier_secret(dossier);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dossier)));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin1"), std::string(37, '\0'));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin2"), std::string(38, '\0'));
  EXPECT_EQ(kvt_test::lire_fichier(d / "dehors/garde.txt"), "garde");

  // A link in place of the folder is left alone, and so is a missing folder.
  fs::create_directory_symlink(d / "dehors", d / "lien");
  effacer_dossier_secret(d / "lien");
  effacer_dossier_secret(d / "absent");
  EXPECT_EQ(kvt_test::lire_fichier(d / "dehors/garde.txt"), "garde");
  EXPECT_TRUE(fs::is_symlink(d / "lien"));
}
