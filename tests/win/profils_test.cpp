/*
 * Tests how profils_utilisateurs() builds the list of user profiles from USERPROFILE and its
 * parent folder, and how dossiers_connus() and dossier_connu() map known folders to paths. The
 * first test builds a fake Users tree and sets USERPROFILE before each call. The second installs a
 * fake provider that answers only for Bureau and Documents.
 */
#include <gtest/gtest.h>

#include "commun/chemins.h"
#include "plateforme/dossiers_connus.h"
#include "socle/utf8.h"
#include "support/support.h"
#include "win/profils.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::VariableTemporaire;

TEST(Profils, ListeDesProfils) {
  DossierTemporaire t;
  const fs::path users = t / "Users";
  // Public, the default and service accounts and the dot folder are expected to be left out, as is
  // the plain file written next.
  for (const char* d : {"bob", "Zoe", "alice", "Public", "DEFAULT", "All Users", "Default User", "defaultAppPool",
                        "WDAGUtilityAccount", ".cache"})
    fs::create_directories(users / d);
  ecrire_fichier(users / "fichier", "x");

  struct Cas {
    const char* nom;
    std::optional<std::string> userprofile;
    std::vector<fs::path> attendus;
  };
  // The current profile comes first, then the others sorted without regard to case (alice before
  // Zoe). A trailing separator is kept and bob is not listed twice. An unset or empty USERPROFILE
  // gives only ".", and an unreadable parent gives only the profile.
  const std::vector<Cas> cas{
      {"profil courant en tête, une seule fois", texte_natif_chemin(users / "bob"),
       {users / "bob", users / "alice", users / "Zoe"}},
      {"séparateur final", texte_natif_chemin(users / "bob") + "/", {users / "bob/", users / "alice", users / "Zoe"}},
      {"USERPROFILE absent", std::nullopt, {"."}},
      {"USERPROFILE vide", std::string(), {"."}},
      {"parent illisible", texte_natif_chemin(t / "nulle/part/bob"), {t / "nulle/part/bob"}},
  };
  for (const auto& c : cas) {
    VariableTemporaire v("USERPROFILE", c.userprofile);
    EXPECT_EQ(profils_utilisateurs(), c.attendus) << c.nom;
  }
}

TEST(Profils, DossiersConnus) {
  const fs::path profil = "/p/bob";
  auto garde = fixer_fournisseur_dossiers_connus({[](DossierSysteme d) -> std::optional<fs::path> {
    if (d == DossierSysteme::Bureau) return fs::path("/autre/disque/Bureau");
    if (d == DossierSysteme::Documents) return fs::path("/p/bob/OneDrive/Documents");
    return std::nullopt;
  }});
  using Paires = std::vector<std::pair<std::string, fs::path>>;
  struct Cas {
    bool profil_courant;
    Paires attendus;
  };
  // Only for the current profile does the provider's answer win. Otherwise the profile is joined
  // with the English folder name, e.g. Images gives /p/bob/Pictures.
  const std::vector<Cas> cas{
      {true,
       {{"Bureau", "/autre/disque/Bureau"}, {"Documents", "/p/bob/OneDrive/Documents"}, {"Images", "/p/bob/Pictures"},
        {"Musique", "/p/bob/Music"}, {"Vidéos", "/p/bob/Videos"}, {"Téléchargements", "/p/bob/Downloads"},
        {"Favoris", "/p/bob/Favorites"}}},
      {false,
       {{"Bureau", "/p/bob/Desktop"}, {"Documents", "/p/bob/Documents"}, {"Images", "/p/bob/Pictures"},
        {"Musique", "/p/bob/Music"}, {"Vidéos", "/p/bob/Videos"}, {"Téléchargements", "/p/bob/Downloads"},
        {"Favoris", "/p/bob/Favorites"}}},
  };
  for (const auto& c : cas) EXPECT_EQ(dossiers_connus(profil, c.profil_courant), c.attendus) << c.profil_courant;

  EXPECT_EQ(dossier_connu(profil, true, "Documents"), fs::path("/p/bob/OneDrive/Documents"));
  EXPECT_EQ(dossier_connu(profil, false, "Téléchargements"), fs::path("/p/bob/Downloads"));
  // A name outside the known list is joined to the profile as it stands.
  EXPECT_EQ(dossier_connu(profil, false, "Jeux"), fs::path("/p/bob/Jeux"));
}
