/*
 * Checks that Resultat holds either a value or an Erreur with its text, and that Resultat<void>
 * starts out ok.
 */
#include <gtest/gtest.h>

#include "socle/resultat.h"

TEST(Resultat, ValeurOuErreur) {
  Resultat<int> r = 3;
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 3);
  Resultat<int> e = Erreur{"Écriture impossible"};
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.texte_erreur(), "Écriture impossible");
  Resultat<void> v;
  EXPECT_TRUE(v.ok());
}
