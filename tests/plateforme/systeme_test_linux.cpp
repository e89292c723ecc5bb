#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "plateforme/systeme.h"

namespace {

struct Variable {
  const char* nom;
  const char* valeur;  // null: not set
};

// In a fresh run of this program (the text's language is read once per process): the environment given, then
// `verifier`, whose answer is the exit code.
template <class F> void dans_un_processus_neuf(const std::vector<Variable>& environnement, F verifier) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (const char* nom : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) ::unsetenv(nom);
        for (const auto& v : environnement)
          if (v.valeur) ::setenv(v.nom, v.valeur, 1);
        std::_Exit(verifier() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

bool egal(const std::string& vu, const std::string& attendu) {
  if (vu == attendu) return true;
  std::fprintf(stderr, "vu : « %s », attendu : « %s »\n", vu.c_str(), attendu.c_str());
  return false;
}

}  // namespace

// The description is in the language of the environment's messages locale, with glibc's translations; a locale
// the system lacks gives English, never a failure.
TEST(ErreurSysteme, DansLaLangueDesMessagesDeLEnvironnement) {
  struct Cas {
    const char* nom;
    std::vector<Variable> environnement;
    std::string introuvable;  // ENOENT
    std::string adresse;      // EADDRINUSE
  };
  const std::string fr_introuvable = "Aucun fichier ou dossier de ce type (os error 2)";
  const std::string fr_adresse = "Adresse déjà utilisée (os error 98)";
  const std::string en_introuvable = "No such file or directory (os error 2)";
  const std::string en_adresse = "Address already in use (os error 98)";
  const std::vector<Cas> cas{
      {"LANG français", {{"LANG", "fr_FR.UTF-8"}}, fr_introuvable, fr_adresse},
      {"LC_MESSAGES français", {{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, fr_introuvable, fr_adresse},
      {"LC_ALL passe avant LC_MESSAGES", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "C"}}, fr_introuvable,
       fr_adresse},
      {"LC_MESSAGES passe avant LANG", {{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "C"}}, en_introuvable, en_adresse},
      {"langue absente du système", {{"LANG", "xx_YY.UTF-8"}}, en_introuvable, en_adresse},
      {"rien de fixé", {}, en_introuvable, en_adresse},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    dans_un_processus_neuf(c.environnement, [&] {
      return egal(erreur_systeme(ENOENT), c.introuvable) && egal(erreur_systeme(EADDRINUSE), c.adresse) &&
             egal(erreur_systeme(std::make_error_code(std::errc::no_such_file_or_directory)), c.introuvable);
    });
  }
}

// A failing call under a French desktop: the text is French with its accents in UTF-8, and the numbers the
// program writes keep their decimal point.
TEST(ErreurSysteme, AppelEnEchecSurUnBureauFrancais) {
  dans_un_processus_neuf({{"LANG", "fr_FR.UTF-8"}}, [] {
    const bool echec = ::open("/dossier-absent-de-kvt/fichier", O_RDONLY) < 0;
    const std::string ouverture = texte_derniere_erreur();
    std::error_code e;
    std::filesystem::create_directory("/dossier-absent-de-kvt/sous-dossier", e);
    char nombre[16];
    std::snprintf(nombre, sizeof nombre, "%.1f", 1.5);
    return echec && egal(ouverture, "Aucun fichier ou dossier de ce type (os error 2)") && e &&
           egal(erreur_systeme(e), "Aucun fichier ou dossier de ce type (os error 2)") &&
           egal(erreur_systeme(EACCES), "Permission non accordée (os error 13)") && egal(nombre, "1.5") &&
           egal(fmt::format("{}", 1.5), "1.5");
  });
}
