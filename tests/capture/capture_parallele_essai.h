// The parallel capture tests' capture: one Documents element, a temporary folder of its own, and the check
// that every file under its final name is whole.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "capture/capture.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace kvt_test {

inline Element element_documents(const std::filesystem::path& profil) {
  Element e = nouvel_element("fichiers.documents", "Fichiers", "Documents");
  e.sources = {{profil / "D", "fichiers/Documents"}};
  return e;
}

struct CaptureDeTest {
  DossierTemporaire temp;
  DossierTemporaireSysteme var_temp{temp.chemin};
  Progression p;
  Resultat<BilanCapture> bilan = Erreur{};

  void capturer(const std::filesystem::path& profil, std::unique_ptr<DestinationCapture> d) {
    bilan = executer_capture({element_documents(profil)}, std::move(d), p, profil, false, options_capture_essai(std::nullopt));
  }
};

// Every file under its final name in the migration folder is its source's exact copy.
inline void copies_exactes(const std::filesystem::path& profil, const std::filesystem::path& migration) {
  const std::filesystem::path base = migration / "fichiers/Documents";
  if (!std::filesystem::exists(base)) return;
  for (auto& e : std::filesystem::recursive_directory_iterator(base)) {
    if (!e.is_regular_file() || e.path().extension() == ".kvtpart") continue;
    EXPECT_EQ(lire_fichier(e.path()), lire_fichier(profil / "D" / std::filesystem::relative(e.path(), base))) << e.path();
  }
}

}  // namespace kvt_test
