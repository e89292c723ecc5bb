/*
 * Checks, through a table of cases, how decouper_cle_registre splits a registry key text into a
 * root and a path. It covers short and long root names in any letter case, a colon after the root,
 * and a trailing or doubled separator being dropped. A text that does not begin with a known root
 * is refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plateforme/registre.h"

namespace {

// One case: the text given, the root expected (nullopt when the text must be refused) and the path
// expected after the root, empty for a bare root.
struct CasCle {
  const char* texte;
  std::optional<RacineRegistre> racine;
  const char* chemin;
};

TEST(Registre, CleDecoupee) {
  const std::vector<CasCle> cas = {
      {"HKCU\\Software", RacineRegistre::UtilisateurCourant, "Software"},
      {"hkcu\\Software\\Microsoft\\", RacineRegistre::UtilisateurCourant, "Software\\Microsoft"},
      {"HKEY_CURRENT_USER\\Control Panel\\Desktop", RacineRegistre::UtilisateurCourant, "Control Panel\\Desktop"},
      {"HKLM:\\SOFTWARE\\WOW6432Node\\x", RacineRegistre::Machine, "SOFTWARE\\WOW6432Node\\x"},
      {"HKEY_LOCAL_MACHINE", RacineRegistre::Machine, ""},
      {"HKU\\S-1-5-21\\Software", RacineRegistre::Utilisateurs, "S-1-5-21\\Software"},
      {"HKEY_USERS\\\\S-1", RacineRegistre::Utilisateurs, "S-1"},
      {"HKCR\\.txt", RacineRegistre::Classes, ".txt"},
      {"HKCC\\System", RacineRegistre::Configuration, "System"},
      {"HKCUX\\Software", std::nullopt, ""},
      {"Software\\Microsoft", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"\\HKCU\\Software", std::nullopt, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.texte);
    const auto d = decouper_cle_registre(c.texte);
    // Found and expected must both be present or both absent. A mismatch ends the whole test here,
    // so *c.racine below is only read when a root is expected.
    ASSERT_EQ(d.has_value(), c.racine.has_value());
    if (!d) continue;
    EXPECT_EQ(d->racine, *c.racine);
    EXPECT_EQ(d->chemin, c.chemin);
  }
}

}  // namespace
