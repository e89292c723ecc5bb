#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "restauration/vers_windows.h"
#include "restauration/vers_windows_essai.h"
#include "secret/scelle.h"
#include "support/support.h"

namespace fs = std::filesystem;

// The decrypted site passwords wait in a folder only this user can open.
TEST(VersWindows, MotsDePasseDansUnDossierPrive) {
  const std::string csv = "name,url,username,password\r\nbanque,https://b.example,moi,s3cr’et\r\n";
  kvt_test::Banc banc;
  for (const char* cle : {"chrome", "firefox"}) {
    auto scelle = sceller("ABCD-2345", std::span(reinterpret_cast<const unsigned char*>(csv.data()), csv.size()));
    ASSERT_TRUE(scelle);
    banc.fichier(fmt::format("secrets/motsdepasse/{}.csv.chiffre", cle), std::string(scelle->begin(), scelle->end()));
  }
  banc.manifeste.mots_de_passe = {"chrome", "firefox"};
  auto bilan = banc.restaurer(false, "ABCD-2345");
  ASSERT_TRUE(bilan);
  ASSERT_EQ(bilan->mots_de_passe.size(), 2u);
  EXPECT_EQ(fs::status(bilan->mots_de_passe[0].chemin.parent_path()).permissions(), fs::perms::owner_all);
}

// An origin that is no Windows path (a folder of this Linux system) joins the other migrated folders.
TEST(VersWindows, AutresDossiersHorsDeWindows) {
  kvt_test::DossierTemporaire lecteur;
  ManElement e;
  e.id = "autre.x";
  e.origine = texte_chemin(lecteur.chemin) + "/Photos";
  e.prefixes = {"autres/Photos"};
  EXPECT_EQ(cible_autre_dossier(e, "C:\\Users\\Ancien", "/nouveau", "/nouveau/Documents"),
            fs::path("/nouveau/Documents") / "Dossiers migrés" / "Photos");
}

// A place reached through a link (on Windows a junction such as "Documents and Settings", or a short name)
// is the place it leads to, even where its last folders do not exist yet.
TEST(VersWindows, LieuSystemeAtteintParUnLien) {
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "profils/Bob/AppData/Roaming");
  fs::create_directories(d / "donnees_programmes/Microsoft");
  fs::create_directories(d / "ailleurs");
  fs::create_directory_symlink(d / "profils/Bob", d / "ailleurs/lien_profil");
  fs::create_directory_symlink(d / "donnees_programmes", d / "ailleurs/lien_programmes");
  kvt_test::VariableTemporaire programmes("ProgramData", texte_chemin(d / "donnees_programmes"));
  const fs::path profil = d / "profils/Bob";
  struct Cas {
    fs::path place;
    bool systeme;
  };
  const std::vector<Cas> cas = {
      {d / "ailleurs/lien_profil/AppData/Roaming/Microsoft/Windows/Start Menu", true},
      {d / "ailleurs/lien_profil/AppData", true},
      {d / "ailleurs/lien_profil", true},
      {d / "ailleurs/lien_programmes/Microsoft/Neuf", true},
      {d / "ailleurs/lien_profil/Projets", false},
      {d / "ailleurs/Photos", false},
  };
  for (const auto& c : cas) EXPECT_EQ(lieu_systeme_windows(c.place, profil), c.systeme) << texte_chemin(c.place);
}

// The wallpaper's folder in the migration folder, or one on its way, is a link out of it (to a secret of
// this PC): nothing is copied from there, the line fails and the journal names the link.
TEST(VersWindows, FondDerriereUnLien) {
  for (const char* lien : {"reglages/fond", "reglages"}) {
    SCOPED_TRACE(lien);
    kvt_test::Banc banc;
    kvt_test::DossierTemporaire ailleurs;
    kvt_test::ecrire_fichier(ailleurs / "reglages/fond/id_rsa", "cle privee");
    banc.element("reglages.fond");
    fs::create_directories((banc.migration / lien).parent_path());
    fs::create_directory_symlink(ailleurs / lien, banc.migration / lien);

    auto bilan = banc.restaurer();
    ASSERT_TRUE(bilan);
    EXPECT_EQ(kvt_test::detail(*bilan, "Fond d'écran"), "non copié");
    EXPECT_EQ(bilan->journal, std::vector<std::string>{(banc.migration / lien).string() + " : lien symbolique ignoré"});
    EXPECT_FALSE(fs::exists(banc.profil / "Pictures"));
  }
}

// A profile that could not be copied at all (a full disk) after the earlier one was set aside: the failed
// line still says where the earlier profile went, since the program now opens on an empty one.
TEST(VersWindows, ProfilNonCopieDitOuEstLAncien) {
  struct Cas {
    const char* nom;
    std::string id, titre, source, disque, cible;
    std::string note;  // what the line ends with, the set-aside folder's name as "{}"
  };
  const Cas cas[] = {
      {"Edge", "nav.edge", "Microsoft Edge", "navigateurs/edge", "AppData/Local/Microsoft/Edge",
       "AppData/Local/Microsoft/Edge/User Data", " ; ancien profil gardé dans {}"},
      {"Thunderbird", "courriel.thunderbird", "Thunderbird", "courriel/thunderbird", "AppData/Roaming",
       "AppData/Roaming/Thunderbird", " (ancien profil mis de côté)"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    kvt_test::Banc banc;
    banc.fichier(c.source + "/Local State", std::string(5000, 'l'));
    banc.fichier(c.source + "/Default/Preferences", std::string(5000, 'p'));
    banc.element(c.id);
    // The earlier profile fills its disk: nothing more fits beside it.
    fs::create_directories(banc.profil / c.disque);
    kvt_test::PetitDisque disque(banc.profil / c.disque, 2 * 4096);
    ASSERT_TRUE(disque.pret);
    const fs::path cible = banc.profil / c.cible;
    kvt_test::ecrire_fichier(cible / "ancien.txt", std::string(8000, 'a'));

    auto bilan = banc.restaurer();
    ASSERT_TRUE(bilan);
    std::vector<fs::path> de_cote;
    for (const auto& e : fs::directory_iterator(cible.parent_path()))
      if (e.path().filename().string().starts_with(cible.filename().string() + ".avant-migration-"))
        de_cote.push_back(e.path());
    ASSERT_EQ(de_cote.size(), 1u);
    EXPECT_EQ(kvt_test::lire_fichier(de_cote[0] / "ancien.txt"), std::string(8000, 'a'));
    const ElementFait* f = kvt_test::ligne_faite(*bilan, c.titre);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->echec);
    EXPECT_TRUE(f->detail.starts_with("non restauré : ")) << f->detail;
    std::string note = c.note;
    if (auto p = note.find("{}"); p != std::string::npos) note.replace(p, 2, de_cote[0].filename().string());
    EXPECT_TRUE(f->detail.ends_with(note)) << f->detail;
  }
}

// A browser or Thunderbird folder of the migration folder that is a link (out of it) is never restored:
// the profile of the new PC is not set aside for it.
TEST(VersWindows, ProfilDuDossierEnLienLaisseLeProfilEnPlace) {
  kvt_test::Banc banc;
  kvt_test::DossierTemporaire ailleurs;
  kvt_test::ecrire_fichier(ailleurs / "profiles.ini", "[General]\nd'ailleurs");
  banc.element("courriel.thunderbird", {"courriel/thunderbird"});
  banc.element("nav.edge", {"navigateurs/edge"});
  fs::create_directories(banc.migration / "courriel");
  fs::create_directories(banc.migration / "navigateurs");
  fs::create_directory_symlink(ailleurs.chemin, banc.migration / "courriel/thunderbird");
  fs::create_directory_symlink(ailleurs.chemin, banc.migration / "navigateurs/edge");
  const fs::path thunderbird = banc.profil / "AppData/Roaming/Thunderbird";
  const fs::path edge = banc.profil / "AppData/Local/Microsoft/Edge/User Data";
  kvt_test::ecrire_fichier(thunderbird / "profiles.ini", "le sien");
  kvt_test::ecrire_fichier(edge / "Local State", "le sien");
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  EXPECT_EQ(kvt_test::arbre(banc.profil.chemin),
            (std::vector<std::string>{"AppData/Local/Microsoft/Edge/User Data/Local State",
                                      "AppData/Roaming/Thunderbird/profiles.ini"}));
  EXPECT_EQ(kvt_test::lire_fichier(thunderbird / "profiles.ini"), "le sien");
  EXPECT_EQ(kvt_test::lire_fichier(edge / "Local State"), "le sien");
  for (const char* titre : {"Thunderbird", "Microsoft Edge"}) {
    const ElementFait* f = kvt_test::ligne_faite(*bilan, titre);
    ASSERT_TRUE(f) << titre;
    EXPECT_TRUE(f->echec) << titre;
    EXPECT_NE(f->detail.find("lien symbolique ignoré"), std::string::npos) << f->detail;
    EXPECT_EQ(f->detail.find("ancien profil"), std::string::npos) << f->detail;
  }
}
