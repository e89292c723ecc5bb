// The cases of files of outside input, shared by the tests of both systems and those of Linux alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "socle/resultat.h"
#include "support/support.h"

namespace kvt_test {

struct CasEntrant {
  const char* nom;
  std::function<void(const std::filesystem::path&)> preparer;
  std::optional<std::string> contenu;  // the bytes read, or absent for a refusal
  std::string erreur;                  // the refusal's text
};

// What every system refuses or reads alike; the texts of a folder and of a missing file are the system's.
inline std::vector<CasEntrant> cas_entrants_communs(const std::string& texte_dossier, const std::string& texte_absent) {
  constexpr std::uint64_t gio = 1ull << 30;
  return {
      {"fichier ordinaire", [](const std::filesystem::path& p) { ecrire_fichier(p, "{\"a\": 1}"); }, "{\"a\": 1}", ""},
      {"fichier vide", [](const std::filesystem::path& p) { ecrire_fichier(p, ""); }, "", ""},
      {"au plus juste de la limite", [](const std::filesystem::path& p) { ecrire_fichier(p, std::string(100, 'x')); },
       std::string(100, 'x'), ""},
      {"un octet de trop", [](const std::filesystem::path& p) { ecrire_fichier(p, std::string(101, 'x')); },
       std::nullopt, "fichier trop grand (101 octets, au plus 100)"},
      {"dossier", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, std::nullopt,
       texte_dossier},
      {"fichier creux de 3 Go",
       [](const std::filesystem::path& p) {
         ecrire_fichier(p, "");
         std::filesystem::resize_file(p, 3 * gio);
       },
       std::nullopt, "fichier trop grand (3221225472 octets, au plus 100)"},
      {"absent", [](const std::filesystem::path&) {}, std::nullopt, texte_absent},
  };
}

// A whole read against the case: the bytes read, or the refusal's text.
inline void verifier_lecture(const CasEntrant& c, const Resultat<std::string>& lu) {
  if (c.contenu) {
    ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
    EXPECT_EQ(*lu, *c.contenu);
  } else {
    ASSERT_FALSE(lu.ok());
    EXPECT_EQ(lu.texte_erreur(), c.erreur);
  }
}

}  // namespace kvt_test
