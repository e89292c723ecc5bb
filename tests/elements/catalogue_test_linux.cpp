#include <gtest/gtest.h>
#include <sys/stat.h>

#include "elements/catalogue.h"
#include "elements/profil_windows_essai.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

void fifo(const fs::path& p) {
  fs::create_directories(p.parent_path());
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
}

}  // namespace

// Links to a file or a folder and FIFOs, among the profile's folders and where single files are picked
// (a FIFO named .pst), are neither offered nor counted: the catalogue and its measures are those of the
// profile without them.
TEST(Catalogue, LiensEtTubesSansEffet) {
  kvt_test::ProfilWindows f;
  kvt_test::Environnement env;
  const auto sans = kvt_test::catalogue_mesure(f.profil);
  fs::create_symlink(f.profil / "Documents/lettre.odt", f.profil / "Documents/raccourci");
  fifo(f.profil / "Documents/tube");
  fs::create_directory_symlink(f.profil / "Mes Projets", f.profil / "lien_projets");
  fifo(f.local / "Microsoft/Outlook/piege.pst");
  fs::create_directory_symlink(f.roaming / "zotero", f.roaming / "lien-zotero");
  EXPECT_EQ(kvt_test::catalogue_mesure(f.profil), sans);
}
