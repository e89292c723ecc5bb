/*
 * Checks that lire_manifeste refuses a manifest.json that is a named pipe or a symbolic link with
 * an EntreeRefusee error and a fixed message, so neither kind of entry is read through.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "elements/manifeste.h"
#include "support/support.h"

// A FIFO or a link in place of manifest.json is refused as what it is, never read through.
TEST(Manifeste, RefusDuTubeEtDuLien) {
  struct Cas {
    const char* nom;
    std::function<void(const std::filesystem::path&)> preparer;  // given the path of manifest.json
    std::string erreur;
    // Defaults to Autre, but every case sets EntreeRefusee, so a mismatch shows up as a wrong
    // kind.
    GenreErreur genre = GenreErreur::Autre;
  };
  const std::string texte_valide = R"({"elements":[{"id":"fichiers.Documents"}]})";
  const Cas cas[] = {
      {"tube nommé", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "manifest.json refusé : ce n'est pas un fichier ordinaire (tube, périphérique ou autre).",
       GenreErreur::EntreeRefusee},
      {"lien vers un vrai manifeste",
       [&](const auto& f) {
         // The link's target is a valid manifest, so a refusal can only come from the link itself
         // and not from bad content.
         kvt_test::ecrire_fichier(f.parent_path() / "vrai.json", texte_valide);
         std::filesystem::create_symlink(f.parent_path() / "vrai.json", f);
       },
       "manifest.json refusé : c'est un lien symbolique, pas le fichier lui-même.", GenreErreur::EntreeRefusee},
  };
  for (const auto& c : cas) {
    // Each case gets a fresh temporary folder, so the pipe made for one case cannot stand in the
    // way of the link made for the next.
    kvt_test::DossierTemporaire dossier;
    c.preparer(dossier / "manifest.json");
    auto r = lire_manifeste(dossier.chemin);
    ASSERT_FALSE(r.ok()) << c.nom;
    EXPECT_EQ(r.texte_erreur(), c.erreur) << c.nom;
    EXPECT_EQ(r.genre_erreur(), c.genre) << c.nom;
  }
}
