#include <gtest/gtest.h>

#include <span>
#include <string>

#include "plateforme/bibliotheque_partagee.h"
#include "plateforme/plateforme.h"

TEST(BibliothequePartagee, FonctionsDeLaBibliothequeSeule) {
  struct Cas {
    const char* bibliotheque;
    const char* fonction;
    bool trouvee;
  };
  // libm needs libc: a function of libc is not one of libm's.
  const Cas cas_linux[] = {{"libc.so.6", "getpid", true},
                           {"libc.so.6", "kvt_fonction_absente", false},
                           {"libm.so.6", "cos", true},
                           {"libm.so.6", "getpid", false}};
  const Cas cas_windows[] = {{"kernel32.dll", "GetTickCount", true},
                             {"kernel32.dll", "kvt_fonction_absente", false},
                             {"shlwapi.dll", "PathFileExistsW", true},
                             {"shlwapi.dll", "kvt_fonction_absente", false}};
  for (const Cas& c : sous_linux ? std::span<const Cas>(cas_linux) : std::span<const Cas>(cas_windows)) {
    auto b = charger_bibliotheque(c.bibliotheque);
    ASSERT_TRUE(b) << b.texte_erreur();
    EXPECT_EQ(fonction_bibliotheque(*b, c.fonction) != nullptr, c.trouvee) << c.bibliotheque << " " << c.fonction;
  }
  EXPECT_EQ(fonction_bibliotheque(BibliothequePartagee{}, "getpid"), nullptr);
}

TEST(BibliothequePartagee, BibliothequeAbsente) {
  const std::string nom = sous_linux ? "libkvt_absente.so.9" : "kvt_absente.dll";
  auto b = charger_bibliotheque(nom);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.texte_erreur().rfind("Bibliothèque introuvable : " + nom + " (", 0), 0u) << b.texte_erreur();
  EXPECT_EQ(b.texte_erreur().back(), ')');
}
