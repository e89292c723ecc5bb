#include <gtest/gtest.h>

#include <map>

#include "plateforme/dossier_configuration.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

TEST(DossierConfiguration, RegleDesDeuxSystemes) {
  // Absolute paths of the system running the test ("/x/conf" on Linux, "C:/x/conf" on Windows).
  const std::string r = texte_natif_chemin(fs::temp_directory_path().root_name()) + "/";
  const auto abs = [&](const std::string& texte) { return chemin_utf8(r + texte); };
  using Env = std::map<std::string, std::string, std::less<>>;
  struct Cas {
    bool linux;
    Env env;
    std::optional<fs::path> maison;  // home of the user database
    std::optional<fs::path> attendu;
  };
  const Cas cas[] = {
      {true, {{"XDG_CONFIG_HOME", r + "x/conf"}, {"HOME", r + "h"}, {"APPDATA", r + "a"}}, abs("p"), abs("x/conf")},
      {true, {{"XDG_CONFIG_HOME", ""}, {"HOME", r + "h"}}, abs("p"), abs("h") / ".config"},
      {true, {{"XDG_CONFIG_HOME", "relatif"}, {"HOME", r + "h"}}, abs("p"), abs("h") / ".config"},
      {true, {{"HOME", "relatif"}}, abs("p"), abs("p") / ".config"},
      {true, {{"HOME", ""}}, abs("p"), abs("p") / ".config"},
      {true, {{"APPDATA", r + "a"}, {"USERPROFILE", r + "u"}}, std::nullopt, std::nullopt},  // never "."
      {true, {}, fs::path("relatif"), std::nullopt},
      {false, {{"APPDATA", "C:/A"}, {"USERPROFILE", "C:/U"}, {"XDG_CONFIG_HOME", "/x"}}, std::nullopt,
       fs::path("C:/A")},
      {false, {{"APPDATA", ""}, {"USERPROFILE", "C:/U"}}, std::nullopt, fs::path("C:/U")},
      {false, {}, std::nullopt, fs::path(".")},
  };
  for (const auto& c : cas) {
    auto variable = [&](std::string_view nom) -> std::optional<std::string> {
      auto it = c.env.find(nom);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(choisir_dossier_configuration(c.linux, variable, c.maison), c.attendu)
        << c.linux << " " << c.env.size() << " " << c.maison.value_or("-");
  }
}
