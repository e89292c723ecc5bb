#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commun/remplacer_sans_casse.h"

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
      // "İ" lower-cases to two characters: the other letters still match in any case.
      {"C:\\Users\\İlker\\x C:\\users\\İlker", "C:\\Users\\İlker", "N", "N\\x N"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(remplacer_sans_casse(c.texte, c.motif, c.remplacement), c.attendu) << c.texte;
}

// Characters whose lower-case form has another UTF-8 length (K Kelvin sign 3 -> 1 byte, Å Angstrom sign
// 3 -> 2, Ⱥ 2 -> 3, İ 2 -> 3) around or inside the match: the match is found on the text itself, the rest
// is kept byte for byte.
TEST(RemplacerSansCasse, LongueursQuiChangentEnMinuscules) {
  struct Cas {
    std::string texte, motif, remplacement, attendu;
  };
  const std::string kelvin = "\xE2\x84\xAA", angstrom = "\xE2\x84\xAB", a_barre = "\xC8\xBA", i_point = "\xC4\xB0";
  const std::vector<Cas> cas = {
      // Lengths that cancel out over the whole text (-2, then +1 +1): offsets of a lower-cased copy shift.
      {"\"Unite\"=\"" + kelvin + "\"\r\n\"Chemin\"=\"C:\\\\Users\\\\alice\\\\Documents\"\r\n\"L\"=\"" + a_barre +
           a_barre + "\"",
       "C:\\\\Users\\\\alice", "C:\\\\Users\\\\bob",
       "\"Unite\"=\"" + kelvin + "\"\r\n\"Chemin\"=\"C:\\\\Users\\\\bob\\\\Documents\"\r\n\"L\"=\"" + a_barre +
           a_barre + "\""},
      // A length change before the match no longer turns the replacement case-sensitive.
      {kelvin + " C:\\USERS\\ALICE\\x " + angstrom, "C:\\Users\\alice", "C:\\Users\\bob",
       kelvin + " C:\\Users\\bob\\x " + angstrom},
      {i_point + a_barre + "c:\\users\\Alice", "C:\\Users\\alice", "N", i_point + a_barre + "N"},
      // Inside the match: the letter is compared folded, the matched bytes (of another length) are replaced.
      {"C:\\Users\\" + kelvin + "arl\\x", "c:\\users\\karl", "C:\\Users\\Karl", "C:\\Users\\Karl\\x"},
      {"C:\\Users\\" + a_barre + "na\\x c:\\users\\\xE2\xB1\xA5NA", "C:\\Users\\" + a_barre + "na", "N",
       "N\\x N"},
      // Bytes that are not UTF-8 match only themselves and are kept.
      {"\xFF" "C:\\USERS\\ALICE\xFE", "c:\\users\\alice", "N", "\xFF" "N\xFE"},
      {"a\xFF" "b a\xFE" "b", "A\xFF" "B", "X", "X a\xFE" "b"},
  };
  for (const auto& c : cas) EXPECT_EQ(remplacer_sans_casse(c.texte, c.motif, c.remplacement), c.attendu) << c.texte;
}
