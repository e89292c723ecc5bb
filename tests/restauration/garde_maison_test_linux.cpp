#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "restauration/garde_maison.h"
#include "support/support.h"

namespace fs = std::filesystem;

// In another user's home, a link is followed only into a folder of that user; a path with a final
// separator or "." pieces names the same folder; outside the home and in the program's user's home
// nothing is refused.
TEST(GardeMaison, LiensSuivisSeulementChezLeProprietaire) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour restaurer dans la maison d'un autre";
  kvt_test::DossierTemporaire d;
  const fs::path h = d / "marie";
  fs::create_directories(h / "Documents");
  fs::create_directories(d / "a_marie/Photos");
  fs::create_directories(d / "a_root");
  for (const fs::path& p : {h, h / "Documents", d / "a_marie", d / "a_marie/Photos"})
    ASSERT_EQ(::chown(p.c_str(), 54321, 54321), 0);
  fs::create_directory_symlink(d / "a_marie", h / "Disque");
  fs::create_directory_symlink(d / "a_root", h / "Documents/Vers_root");
  fs::create_directory_symlink(d / "a_marie/Photos", h / "Photos");
  fs::create_directory_symlink(d / "absent", h / "Pendant");
  fs::create_directory_symlink(d / "a_root", d / "a_marie/Photos/Retour");

  struct Cas {
    const char* nom;
    fs::path dossier;
    std::optional<std::string> refus;  // the start of the refusal
  };
  const std::vector<Cas> cas = {
      {"dossier ordinaire", h / "Documents/Lettres/2024", std::nullopt},
      {"lien vers un dossier de marie", h / "Disque/Photos", std::nullopt},
      {"lien vers un dossier de root", h / "Documents/Vers_root/x", (h / "Documents/Vers_root").string() + " : lien vers "},
      {"avec un séparateur final", h / "Documents/Vers_root/", (h / "Documents/Vers_root").string() + " : lien vers "},
      {"avec des points", h / "Documents/./Lettres/../Vers_root", (h / "Documents/Vers_root").string() + " : lien vers "},
      {"lien dans la cible d'un lien", h / "Photos/Retour", (h / "Photos/Retour").string() + " : lien vers "},
      {"lien pendant", h / "Pendant/x", (h / "Pendant").string() + " : lien non suivi"},
      {"hors de la maison", d / "a_root/x", std::nullopt},
  };
  for (const auto& c : cas) {
    GardeMaison garde = garder_maison(h / "");
    ASSERT_EQ(garde.proprietaire, (Proprietaire{54321, 54321}));
    IdentiteFichiers identite(garde.proprietaire);
    const auto refus = lien_refuse(garde, c.dossier);
    EXPECT_EQ(refus.has_value(), c.refus.has_value()) << c.nom << " : " << refus.value_or("");
    if (refus && c.refus) {
      EXPECT_TRUE(refus->starts_with(*c.refus)) << c.nom << " : " << *refus;
    }
  }
  // The program's user's own home: nothing to guard.
  GardeMaison a_soi = garder_maison(d / "a_root");
  EXPECT_FALSE(a_soi.proprietaire);
  EXPECT_FALSE(lien_refuse(a_soi, h / "Documents/Vers_root/x"));
}
