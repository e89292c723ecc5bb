#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plateforme/suite_recherche.h"

// A search of a folder that fails part of the way (a dying disk: Windows says ERROR_CRC, 23, to every
// further FindNextFile) gives the entries read before and the failure's code, once: it neither loops on
// the last entry nor says the folder ended.
TEST(SuiteRecherche, EchecEnCoursDeRoute) {
  constexpr std::uint32_t fin = 18;       // ERROR_NO_MORE_FILES
  constexpr std::uint32_t illisible = 23;  // ERROR_CRC
  const std::vector<std::string> dossier = {"a.txt", "b.txt", "c.txt"};
  std::size_t position = 0;
  std::size_t appels_apres_echec = 0;
  std::uint32_t derniere = 0;
  std::string donnees = dossier[0];
  std::vector<std::string> lues;
  const auto code = suivre_recherche(
      donnees,
      [&](std::string& d) {
        if (position + 1 < dossier.size()) {
          d = dossier[++position];
          return true;
        }
        // The system keeps failing; past a thousand calls the test stops it as an end, not to hang.
        derniere = ++appels_apres_echec > 1000 ? fin : illisible;
        return false;
      },
      [&] { return derniere; }, fin, [&](const std::string& d) { lues.push_back(d); });
  EXPECT_EQ(lues, dossier);
  EXPECT_EQ(appels_apres_echec, 1u);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, illisible);
}

TEST(SuiteRecherche, FinDeLaRecherche) {
  constexpr std::uint32_t fin = 18;
  std::string donnees = "seul";
  std::vector<std::string> lues;
  const auto code = suivre_recherche(
      donnees, [](std::string&) { return false; }, [] { return fin; }, fin,
      [&](const std::string& d) { lues.push_back(d); });
  EXPECT_EQ(lues, std::vector<std::string>{"seul"});
  EXPECT_FALSE(code.has_value());
}
