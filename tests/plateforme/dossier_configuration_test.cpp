#include <gtest/gtest.h>

#include <map>

#include "plateforme/dossier_configuration.h"

namespace fs = std::filesystem;

TEST(DossierConfiguration, RegleDesDeuxSystemes) {
  using Env = std::map<std::string, std::string, std::less<>>;
  struct Cas {
    bool linux;
    Env env;
    std::optional<fs::path> maison;  // home of the user database
    std::optional<fs::path> attendu;
  };
  const Cas cas[] = {
      {true, {{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/h"}, {"APPDATA", "/a"}}, "/p", fs::path("/x/conf")},
      {true, {{"XDG_CONFIG_HOME", ""}, {"HOME", "/h"}}, "/p", fs::path("/h/.config")},
      {true, {{"XDG_CONFIG_HOME", "relatif"}, {"HOME", "/h"}}, "/p", fs::path("/h/.config")},
      {true, {{"HOME", "relatif"}}, "/p", fs::path("/p/.config")},
      {true, {{"HOME", ""}}, "/p", fs::path("/p/.config")},
      {true, {{"APPDATA", "/a"}, {"USERPROFILE", "/u"}}, std::nullopt, std::nullopt},  // never "."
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
