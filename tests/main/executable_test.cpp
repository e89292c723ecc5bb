#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/support.h"

using kvt_test::Execution;

namespace {

// Under a virtual X server for 5 s: 124 means the window was still up when time ran out. The program's
// own exit code is written to a file, so a hiccup of the X server while it stops does not count.
Execution executer_fenetre(const std::vector<std::string>& arguments, const std::string& taille = "") {
  kvt_test::DossierTemporaire d;
  std::string interieur = "env";
  interieur += taille.empty() ? " -u KVT_TAILLE" : " KVT_TAILLE=" + kvt_test::citer_shell(taille);
  interieur += " timeout 5 \"$0\" \"$@\"; echo $? > " + kvt_test::citer_shell((d / "code").string());
  std::string prefixe = kvt_test::sous_xvfb() + " sh -c " + kvt_test::citer_shell(interieur);
  Execution e = kvt_test::executer_programme(arguments, prefixe);
  const std::string code = kvt_test::lire_fichier(d / "code");
  if (code.empty()) {
    ADD_FAILURE() << "le programme n'a pas été lancé : " << e.erreurs;
    e.code = -1;
  } else {
    e.code = std::stoi(code);
  }
  return e;
}

}  // namespace

TEST(Executable, EssaiSansModeNeDitRien) {
  const std::vector<std::string> cas[] = {
      {"--essai-inconnu"}, {"--essai"}, {"--essai-"}, {"--essai-Linux", "A", "B"}, {"--essaiX"},
  };
  for (const auto& arguments : cas) {
    Execution e = kvt_test::executer_programme(arguments, "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(e.code, 1) << arguments[0];
    EXPECT_EQ(e.sortie, "") << arguments[0];
    EXPECT_EQ(e.erreurs, "") << arguments[0];
  }
}

TEST(Executable, FenetreSansAffichage) {
  // No window system: the shell's failure text and a new line on stderr, code 1.
  Execution e = kvt_test::executer_programme({}, "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(e.sortie, "");
  ASSERT_FALSE(e.erreurs.empty());
  EXPECT_EQ(e.erreurs.rfind("Fenêtre impossible : ", 0), 0u) << e.erreurs;
  EXPECT_EQ(e.erreurs.back(), '\n');
  EXPECT_EQ(e.erreurs.find('\n'), e.erreurs.size() - 1) << "one line";
}

TEST(Executable, LaFenetreSOuvre) {
  struct Cas {
    std::vector<std::string> arguments;
    std::string taille;
  };
  const Cas cas[] = {
      {{}, ""},
      {{"--essa"}, "800x600"},
      {{"--essa", "--essai-capture"}, "0x-5"},  // only the first argument counts
      {{"autre"}, "1e308x1e308"},               // larger than any screen
  };
  for (const auto& c : cas) {
    Execution e = executer_fenetre(c.arguments, c.taille);
    std::string nom = c.arguments.empty() ? "(aucun)" : c.arguments[0];
    EXPECT_EQ(e.code, 124) << nom << " " << c.taille << " : " << e.erreurs;
    EXPECT_EQ(e.erreurs.find("Fenêtre impossible"), std::string::npos) << e.erreurs;
    EXPECT_EQ(e.sortie, "");
  }
}
