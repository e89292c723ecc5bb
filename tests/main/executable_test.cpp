#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/support.h"

using kvt_test::Execution;

namespace {

// Under a virtual X server: the program started, then its window waited for (a generous deadline) and the
// program stopped. Files tell what happened: "vue" when the window showed, "vivant" when the program still
// ran then, "code" its exit code (a hiccup of the X server while it stops does not count).
struct ExecutionFenetre {
  Execution e;
  bool vue = false;
  bool vivant = false;
};

ExecutionFenetre executer_fenetre(const std::vector<std::string>& arguments, const std::string& taille = "") {
  kvt_test::DossierTemporaire d;
  const auto fichier = [&](const char* nom) { return kvt_test::citer_shell((d / nom).string()); };
  std::string interieur = "env";
  interieur += taille.empty() ? " -u KVT_TAILLE" : " KVT_TAILLE=" + kvt_test::citer_shell(taille);
  interieur += " \"$0\" \"$@\" & p=$!; ";
  interieur += "if timeout " + std::to_string(kvt_test::delai_genereux) +
               " xdotool search --sync --onlyvisible --classname '^korvanet-migration$' >/dev/null 2>&1; then echo >" +
               fichier("vue") + "; fi; ";
  interieur += "if kill -0 $p 2>/dev/null; then echo >" + fichier("vivant") + "; fi; ";
  interieur += "kill $p 2>/dev/null; wait $p; echo $? >" + fichier("code");
  std::string prefixe = kvt_test::sous_xvfb() + " sh -c " + kvt_test::citer_shell(interieur);
  ExecutionFenetre r;
  r.e = kvt_test::executer_programme(arguments, prefixe);
  const std::string code = kvt_test::lire_fichier(d / "code");
  if (code.empty()) {
    ADD_FAILURE() << "le programme n'a pas été lancé : " << r.e.erreurs;
    r.e.code = -1;
  } else {
    r.e.code = std::stoi(code);
  }
  r.vue = std::filesystem::exists(d / "vue");
  r.vivant = std::filesystem::exists(d / "vivant");
  return r;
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
    const ExecutionFenetre r = executer_fenetre(c.arguments, c.taille);
    const Execution& e = r.e;
    std::string nom = c.arguments.empty() ? "(aucun)" : c.arguments[0];
    EXPECT_TRUE(r.vue) << nom << " " << c.taille << " : " << e.erreurs;
    EXPECT_TRUE(r.vivant) << nom << " " << c.taille << " : code " << e.code << " " << e.erreurs;
    EXPECT_EQ(e.erreurs.find("Fenêtre impossible"), std::string::npos) << e.erreurs;
    EXPECT_EQ(e.sortie, "");
  }
}
