/*
 * Checks the .reg file helpers. decoder_fichier_reg turns raw bytes into UTF-8 text whatever mark
 * or encoding they carry, and encoder_fichier_reg goes the other way. cles_fichier_reg lists the
 * key headers in decoded text, cle_hors_utilisateur picks the first header outside the current
 * user's hive, and deplacer_profil_reg rewrites a profile path. Decoding feeds the key checks: one
 * key case takes its text straight from decoder_fichier_reg, so both steps are tested together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "restauration/fichier_reg.h"

TEST(FichierReg, Decodage) {
  struct Cas {
    std::string octets;
    std::string texte;
  };
  // Each case pairs the input bytes with the UTF-8 text expected. The explicit lengths keep the
  // embedded zero bytes, which a plain literal would cut off at the first NUL.
  std::vector<Cas> cas = {
      {std::string("\xFF\xFE[\0H\0\xE9\0]\0", 10), "[Hé]"},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},           // surrogate pair
      {std::string("\xFF\xFE\x00\xD8" "a\0x", 7), "\xEF\xBF\xBD" "a"},            // lone surrogate, odd byte
      {"\xEF\xBB\xBF[HKEY_CURRENT_USER]", "[HKEY_CURRENT_USER]"},                  // UTF-8 mark removed
      {std::string("\xFF\xFE\xFF\xFE[\0", 6), "["},                               // mark inside the UTF-16 text
      {"REGEDIT4\r\n\"a\"=\"\xE9\"", "REGEDIT4\r\n\"a\"=\"\xEF\xBF\xBD\""},         // ANSI byte replaced
  };
  // The expected text is streamed after the check so that a failure names the case.
  for (const auto& c : cas) EXPECT_EQ(decoder_fichier_reg(c.octets), c.texte) << c.texte;
  const std::string texte = "[HKEY_CURRENT_USER\\Software\\Été \xF0\x9F\x98\x80]\r\n";
  // Round trip with an accented letter and a four-byte character. Encoding then decoding must give
  // back the input byte for byte, so characters outside the basic plane survive as surrogate
  // pairs.
  EXPECT_EQ(decoder_fichier_reg(encoder_fichier_reg(texte)), texte);
  // Encoding starts with the same two-byte mark the first decoding case begins with. It then
  // writes each ASCII character followed by a zero byte, so "[a" gives 2 + 2 × 2 = 6 bytes.
  EXPECT_EQ(encoder_fichier_reg("[a"), std::string("\xFF\xFE[\0a\0", 6));
}

TEST(FichierReg, ClesHorsUtilisateur) {
  struct Cas {
    std::string texte;
    std::vector<std::string> cles;
    std::optional<std::string> hors;
  };
  // cles holds the header names in file order, with brackets and a leading '-' removed and the
  // case kept as written. hors is the first header not under HKEY_CURRENT_USER, or nullopt. The
  // cases show these rules. The hive name matches in any case. A lone '\r' ends a line. A '['
  // inside a value line is not a header. A missing ']' keeps the rest of the line.
  // HKEY_CURRENT_USER_X, HKCU and a leading space inside the brackets all count as outside.
  std::vector<Cas> cas = {
      {"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"v\"=\"[HKLM]\"\r\n",
       {"HKEY_CURRENT_USER\\Software\\A"}, std::nullopt},
      {"[hkey_current_user\\x]\n[-HKEY_CURRENT_USER\\y]\r[HKEY_CURRENT_USER]", {"hkey_current_user\\x",
       "HKEY_CURRENT_USER\\y", "HKEY_CURRENT_USER"}, std::nullopt},
      {"[HKEY_CURRENT_USER\\a]\r\n  [-HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n", {"HKEY_CURRENT_USER\\a",
       "HKEY_LOCAL_MACHINE\\SOFTWARE"}, "HKEY_LOCAL_MACHINE\\SOFTWARE"},
      {"\t[HKEY_USERS\\.DEFAULT\\x]", {"HKEY_USERS\\.DEFAULT\\x"}, "HKEY_USERS\\.DEFAULT\\x"},
      {"[HKEY_CURRENT_USER_X\\a]", {"HKEY_CURRENT_USER_X\\a"}, "HKEY_CURRENT_USER_X\\a"},
      {"[HKCU\\a]", {"HKCU\\a"}, "HKCU\\a"},
      {"[ HKEY_CURRENT_USER\\a]", {" HKEY_CURRENT_USER\\a"}, " HKEY_CURRENT_USER\\a"},
      {"[HKEY_CURRENT_USER\\a", {"HKEY_CURRENT_USER\\a"}, std::nullopt},
      {"\"pas de cle\"=\"1\"", {}, std::nullopt},
      // A header behind a NUL, a byte-order mark or bytes that were not text is still a header.
      {std::string("\"a\"=\"1\"") + '\0' + "[HKEY_LOCAL_MACHINE\\x]", {"HKEY_LOCAL_MACHINE\\x"}, "HKEY_LOCAL_MACHINE\\x"},
      {"\xEF\xBB\xBF[HKEY_CLASSES_ROOT\\x]", {"HKEY_CLASSES_ROOT\\x"}, "HKEY_CLASSES_ROOT\\x"},
      {decoder_fichier_reg(std::string("\xFE\xFF\0[\0H", 6)), {""}, ""},
  };
  // Both functions run on the same text, so the key reported as outside is always one of the
  // listed keys.
  for (const auto& c : cas) {
    EXPECT_EQ(cles_fichier_reg(c.texte), c.cles) << c.texte;
    EXPECT_EQ(cle_hors_utilisateur(c.texte), c.hors) << c.texte;
  }
}

// Every Unicode white space before the '[' leaves the line a header (reg reads it as one).
TEST(FichierReg, EnTeteApresDesBlancsUnicode) {
  const std::string hklm = "HKEY_LOCAL_MACHINE\\SOFTWARE\\x";
  // The last entry chains ASCII blanks, a no-break space, a vertical tab, a UTF-8 mark and an
  // ideographic space. This checks that a mixed run of blanks is skipped as a whole.
  const std::vector<std::string> blancs = {
      "\v",            // vertical tab
      "\f",            // form feed
      "\xC2\x85",      // next line
      "\xC2\xA0",      // no-break space
      "\xE2\x80\x83",  // em space
      "\xE2\x80\xA8",  // line separator
      "\xE2\x80\xA9",  // paragraph separator
      "\xE3\x80\x80",  // ideographic space
      " \t\xC2\xA0\v\xEF\xBB\xBF\xE3\x80\x80",
  };
  for (const auto& b : blancs) {
    // The outside header comes after a user header and a value line, so it is found only if every
    // line is scanned.
    const std::string texte = "[HKEY_CURRENT_USER\\a]\r\n\"v\"=\"1\"\r\n" + b + "[" + hklm + "]\r\n";
    EXPECT_EQ(cles_fichier_reg(texte), (std::vector<std::string>{"HKEY_CURRENT_USER\\a", hklm})) << b;
    EXPECT_EQ(cle_hors_utilisateur(texte), hklm) << b;
  }
  // A character that is not white space still hides the '['.
  for (const std::string avant : {"x", "\xE2\x80\x8B" /* zero-width space */, "\"v\"="}) {
    // An empty list means no header at all. The value prefix case shows that a '[' after "\"v\"="
    // belongs to the value.
    EXPECT_EQ(cles_fichier_reg(avant + "[" + hklm + "]"), std::vector<std::string>{}) << avant;
  }
}

TEST(FichierReg, DeplacerProfil) {
  struct Cas {
    std::string texte, ancien, nouveau, attendu;
  };
  // The old path is matched without regard to case, both with doubled backslashes (as escaped
  // inside .reg strings) and with single ones. The new path is written in its own case. An empty
  // old path leaves the text unchanged, and so does an old path equal to the new one.
  std::vector<Cas> cas = {
      {R"("a"="C:\\USERS\\Ancien\\x" "b"="c:\users\ancien\y")", R"(C:\Users\Ancien)", R"(D:\Users\Neuf)",
       R"("a"="D:\\Users\\Neuf\\x" "b"="D:\Users\Neuf\y")"},
      {"rien", "", "X", "rien"},
      {"C:\\Users\\Ancien", "C:\\Users\\Ancien", "C:\\Users\\Ancien", "C:\\Users\\Ancien"},
  };
  for (const auto& c : cas) EXPECT_EQ(deplacer_profil_reg(c.texte, c.ancien, c.nouveau), c.attendu) << c.texte;
}
