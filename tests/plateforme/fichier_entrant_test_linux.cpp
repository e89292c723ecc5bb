#include "plateforme/fichier_entrant.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plateforme/fichier_entrant_cas.h"
#include "plateforme/systeme.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::CasEntrant;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

// The hostile kinds a folder of outside input may hold under a file's name.
std::vector<CasEntrant> cas_hostiles() {
  std::vector<CasEntrant> cas = kvt_test::cas_entrants_communs(erreur_systeme(EISDIR), erreur_systeme(ENOENT));
  cas.push_back({"lien vers un fichier",
                 [](const fs::path& p) {
                   ecrire_fichier(p.parent_path() / "secret", "mot de passe");
                   fs::create_symlink(p.parent_path() / "secret", p);
                 },
                 std::nullopt, "lien symbolique refusé"});
  cas.push_back({"lien vers /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, std::nullopt,
                 "lien symbolique refusé"});
  cas.push_back({"tube nommé", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt,
                 "pas un fichier ordinaire"});
  return cas;
}

}  // namespace

TEST(FichierEntrant, LectureEntiereRefuseCeQuiNEstPasUnFichier) {
  for (const auto& c : cas_hostiles()) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire d;
    const fs::path chemin = d / "manifest.json";
    c.preparer(chemin);
    const auto lus_avant = kvt_test::octets_lus();
    auto lu = lire_fichier_entrant(chemin, 100);
    // No more than the limit and what tells the kind of file: the endless and huge files are not read through.
    EXPECT_LT(kvt_test::octets_lus() - lus_avant, 1u << 20);
    kvt_test::verifier_lecture(c, lu);
  }
}

TEST(FichierEntrant, CopieSansLienNiTropGrand) {
  for (const auto& c : cas_hostiles()) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire d;
    const fs::path source = d / "fond.jpg";
    c.preparer(source);
    fs::create_directory(d / "cible");
    // A link planted at the target's name is replaced, never written through.
    ecrire_fichier(d / "victime", "intacte");
    fs::create_symlink(d / "victime", d / "cible/fond.jpg");
    auto copie = copier_fichier_entrant(source, d / "cible/fond.jpg", 100);
    EXPECT_EQ(lire_fichier(d / "victime"), "intacte");
    EXPECT_FALSE(fs::exists(d / "cible/fond.jpg.kvtpart"));
    if (c.contenu) {
      ASSERT_TRUE(copie.ok()) << copie.texte_erreur();
      EXPECT_FALSE(fs::is_symlink(d / "cible/fond.jpg"));
      EXPECT_EQ(lire_fichier(d / "cible/fond.jpg"), *c.contenu);
    } else {
      ASSERT_FALSE(copie.ok());
      EXPECT_EQ(copie.texte_erreur(), source.string() + " : " + c.erreur);
      EXPECT_TRUE(fs::is_symlink(d / "cible/fond.jpg"));
    }
  }
}
