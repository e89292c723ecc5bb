#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reglages/remplacer_sans_casse.h"

TEST(RemplacerSansCasse, Cas) {
  struct Cas {
    std::string texte, motif, remplacement, attendu;
  };
  const std::vector<Cas> cas = {
      {"C:\\USERS\\Ancien\\x", "c:\\users\\ancien", "C:\\Users\\Nouveau", "C:\\Users\\Nouveau\\x"},
      {"C:\\USERS\\Ancien\\x", "", "y", "C:\\USERS\\Ancien\\x"},
      {"\"C:\\\\Users\\\\ANCIEN\\\\a\"=\"c:\\users\\ancien\\b\"", "c:\\\\users\\\\ancien", "D:\\\\N",
       "\"D:\\\\N\\\\a\"=\"c:\\users\\ancien\\b\""},
      {"aaaa", "AA", "b", "bb"},
      {"aaa", "aa", "X", "Xa"},
      {"Pas de correspondance", "zzz", "y", "Pas de correspondance"},
      // Accented letters fold too, the rest keeps its case.
      {"Dossier ÉLODIE et Élodie", "élodie", "Léa", "Dossier Léa et Léa"},
      // "İ" lower-cases to two characters (a longer text): the replacement becomes case-sensitive.
      {"C:\\Users\\İlker\\x C:\\users\\İlker", "C:\\Users\\İlker", "N", "N\\x C:\\users\\İlker"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(remplacer_sans_casse(c.texte, c.motif, c.remplacement), c.attendu) << c.texte;
}
