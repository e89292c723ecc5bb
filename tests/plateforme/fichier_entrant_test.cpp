#include "plateforme/fichier_entrant.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plateforme/fichier_partiel.h"
#include "plateforme/systeme.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

constexpr std::uint64_t Gio = 1ull << 30;

// The hostile kinds a folder of outside input may hold under a file's name.
void fichier_creux(const fs::path& chemin, std::uint64_t taille) {
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(taille)), 0);
  ::close(fd);
}

struct Cas {
  const char* nom;
  std::function<void(const fs::path&)> preparer;
  std::optional<std::string> contenu;  // the bytes read, or absent for a refusal
  std::string erreur;                  // the refusal's text
};

const std::vector<Cas>& cas_hostiles() {
  static const std::vector<Cas> cas = {
      {"fichier ordinaire", [](const fs::path& p) { ecrire_fichier(p, "{\"a\": 1}"); }, "{\"a\": 1}", ""},
      {"fichier vide", [](const fs::path& p) { ecrire_fichier(p, ""); }, "", ""},
      {"au plus juste de la limite", [](const fs::path& p) { ecrire_fichier(p, std::string(100, 'x')); },
       std::string(100, 'x'), ""},
      {"un octet de trop", [](const fs::path& p) { ecrire_fichier(p, std::string(101, 'x')); }, std::nullopt,
       "fichier trop grand (101 octets, au plus 100)"},
      {"lien vers un fichier", [](const fs::path& p) {
         ecrire_fichier(p.parent_path() / "secret", "mot de passe");
         fs::create_symlink(p.parent_path() / "secret", p);
       }, std::nullopt, "lien symbolique refusé"},
      {"lien vers /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, std::nullopt,
       "lien symbolique refusé"},
      {"tube nommé", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, std::nullopt,
       "pas un fichier ordinaire"},
      {"dossier", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt, erreur_systeme(EISDIR)},
      {"fichier creux de 3 Go", [](const fs::path& p) { fichier_creux(p, 3 * Gio); }, std::nullopt,
       "fichier trop grand (3221225472 octets, au plus 100)"},
      {"absent", [](const fs::path&) {}, std::nullopt, erreur_systeme(ENOENT)},
  };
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
    if (c.contenu) {
      ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
      EXPECT_EQ(*lu, *c.contenu);
    } else {
      ASSERT_FALSE(lu.ok());
      EXPECT_EQ(lu.texte_erreur(), c.erreur);
    }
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
