#include <gtest/gtest.h>
#include <windows.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

#include "restauration/banc_copie.h"
#include "restauration/copie.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::BancCopie;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

struct Tenu {
  HANDLE h = INVALID_HANDLE_VALUE;
  Tenu(const fs::path& p, DWORD partage)
      : h(CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, partage, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Tenu() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

// A file of the new PC that a running program holds open, written over by the restore (one file alone, or
// among many small ones): either the restored file is in place, or the old one stays, the copy is counted
// as left out and the journal says so; never a partial file left, never the old file counted as restored.
TEST(Copie, CibleTenueParUnProgramme) {
  struct Cas {
    const char* nom;
    DWORD partage;
    int autres;  // other files of the folder
  };
  const std::vector<Cas> cas = {
      {"sans partage", 0, 0},
      {"lecture et écriture partagées", FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
      {"tout partagé", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0},
      {"sans partage, parmi beaucoup", 0, 100},
      {"lecture et écriture partagées, parmi beaucoup", FILE_SHARE_READ | FILE_SHARE_WRITE, 100},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BancCopie b;
    b.source("office/modeles/Normal.dotm", "modèle de l'ancien PC");
    for (int i = 0; i < c.autres; ++i) b.source(fmt::format("office/modeles/m{:03}.dotx", i), fmt::format("m{}", i));
    const fs::path cible = b.cible / "Normal.dotm";
    ecrire_fichier(cible, "modèle du nouveau PC");
    BilanCopieElement bilan;
    {
      Tenu tenu(cible, c.partage);
      ASSERT_NE(tenu.h, INVALID_HANDLE_VALUE);
      bilan = copier_element(b.contexte, "office/modeles", b.cible.chemin, true);
    }
    EXPECT_FALSE(bilan.annule);
    const std::string contenu = lire_fichier(cible);
    if (contenu == "modèle de l'ancien PC") {
      EXPECT_EQ(bilan.copies, 1u + c.autres);
      EXPECT_EQ(bilan.echecs, 0u);
      EXPECT_TRUE(b.journal().empty()) << b.journal().front();
    } else {
      EXPECT_EQ(contenu, "modèle du nouveau PC");
      EXPECT_EQ(bilan.copies, static_cast<std::uint64_t>(c.autres));
      EXPECT_EQ(bilan.echecs, 1u);
      ASSERT_EQ(b.journal().size(), 1u);
      EXPECT_NE(b.journal().front().find("Normal.dotm"), std::string::npos) << b.journal().front();
    }
    for (int i = 0; i < c.autres; ++i)
      EXPECT_EQ(lire_fichier(b.cible / fmt::format("m{:03}.dotx", i)), fmt::format("m{}", i));
    for (const auto& n : kvt_test::noms(b.cible.chemin)) EXPECT_FALSE(n.ends_with(".kvtpart")) << n;
  }
}
