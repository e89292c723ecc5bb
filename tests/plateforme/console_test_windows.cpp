#include "plateforme/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plateforme/corbeille.h"

// Attached or not, the call says so plainly, and the standard output still writes afterwards.
TEST(ConsoleWindows, AttacherLaConsoleDuParent) {
  auto attache = attacher_console_parent();
  if (!attache) {
    const std::string prefixe = "Console du programme parent inaccessible : ";
    EXPECT_EQ(attache.texte_erreur().rfind(prefixe, 0), 0u) << attache.texte_erreur();
    EXPECT_GT(attache.texte_erreur().size(), prefixe.size());
  }
  std::printf("%s\n", attache ? "console attachée" : attache.texte_erreur().c_str());
  EXPECT_EQ(std::fflush(stdout), 0);
}

TEST(CorbeilleWindows, Interroger) {
  auto etat = interroger_corbeille();
  ASSERT_TRUE(etat);
  EXPECT_GE(etat->taille, 0);
  EXPECT_GE(etat->elements, 0);
  std::printf("corbeille : %lld octets, %lld éléments\n", static_cast<long long>(etat->taille),
              static_cast<long long>(etat->elements));
}
