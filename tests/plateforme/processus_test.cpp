#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plateforme/processus.h"

// The quoting that Windows programs' C runtime reverses (built on every system, used on Windows).
TEST(Processus, LigneDeCommandeWindows) {
  struct Cas {
    std::vector<std::string> commande;
    std::string ligne;
  };
  const std::vector<Cas> cas{
      {{"reg", "query"}, "reg query"},
      {{"C:\\Program Files\\x.exe", "a"}, "\"C:\\Program Files\\x.exe\" a"},
      {{"p", ""}, "p \"\""},
      {{"p", "a b"}, "p \"a b\""},
      {{"p", "a\"b"}, "p \"a\\\"b\""},
      {{"p", "a\\\"b"}, "p \"a\\\\\\\"b\""},
      {{"p", "a\\b"}, "p a\\b"},
      {{"p", "fin\\ "}, "p \"fin\\ \""},
      {{"p", "fin \\"}, "p \"fin \\\\\""},
      {{"p", "é"}, "p é"},
      // cmd reads its own line: its separators stay inside quotes, or "rd" would remove C:\A.
      {{"cmd", "/c", "rd", "/s", "/q", "C:\\A&B\\Windows.old"}, "cmd /c rd /s /q \"C:\\A&B\\Windows.old\""},
      {{"C:\\Windows\\System32\\CMD.EXE", "/c", "x|y", "a<b>c^d"}, "C:\\Windows\\System32\\CMD.EXE /c \"x|y\" \"a<b>c^d\""},
      {{"p", "a&b"}, "p a&b"},
  };
  for (const auto& c : cas) EXPECT_EQ(ligne_de_commande_windows(c.commande), c.ligne) << c.ligne;
}
