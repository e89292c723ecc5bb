#include <gtest/gtest.h>

#include <filesystem>
#include <variant>
#include <vector>

#include "plateforme/dossier_ouvert.h"

// A drive's root, whose path already ends with its separator, is listed like any folder.
TEST(DossierOuvertWindows, RacineDUnLecteur) {
  auto ouverture = DossierOuvert::ouvrir(std::filesystem::path(L"C:\\"));
  ASSERT_TRUE(std::holds_alternative<DossierOuvert>(ouverture)) << std::get<ErreurSysteme>(ouverture).texte;
  auto entrees = std::get<DossierOuvert>(ouverture).entrees();
  ASSERT_TRUE(std::holds_alternative<std::vector<EntreeLue>>(entrees)) << std::get<ErreurSysteme>(entrees).texte;
  bool windows = false;
  for (const auto& e : std::get<std::vector<EntreeLue>>(entrees))
    if (e.type == TypeEntree::Dossier && (e.nom == L"windows" || e.nom == L"Windows")) windows = true;
  EXPECT_TRUE(windows);
}
