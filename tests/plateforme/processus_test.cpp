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
  };
  for (const auto& c : cas) EXPECT_EQ(ligne_de_commande_windows(c.commande), c.ligne) << c.ligne;
}
