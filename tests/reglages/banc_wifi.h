// What the tests of the Wi-Fi restore share: fake netsh, a private temporary folder, sealed profiles.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commun/progression.h"
#include "secret/scelle.h"
#include "support/support.h"

namespace banc_wifi {

inline const std::string code = "ABCD-EFGH";

// Fake netsh first on PATH, a private temporary folder, and a folder of profile files.
struct Banc {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::DossierTemporaire temp;
  kvt_test::DossierTemporaire wifi;
  kvt_test::VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::DossierTemporaireSysteme tmpdir{temp.chemin};
  Progression progression;

  static std::string profil(const std::string& nom) {
    return "<?xml version=\"1.0\"?>\r\n<WLANProfile><name>" + nom + "</name><keyMaterial>secret-" + nom +
           "</keyMaterial></WLANProfile>\r\n";
  }
  void scelle(const std::string& fichier, const std::string& clair, const std::string& avec = code) {
    auto s = sceller(avec, std::span(reinterpret_cast<const unsigned char*>(clair.data()), clair.size()));
    ASSERT_TRUE(s.ok());
    kvt_test::ecrire_fichier(wifi / fichier, std::string(s->begin(), s->end()));
  }
  std::vector<std::string> appels_netsh() const {
    std::vector<std::string> r;
    for (const auto& a : faux.appels())
      if (a.rfind("netsh|", 0) == 0) r.push_back(a);
    return r;
  }
  std::vector<std::string> journal() const { return progression.journal.lire(); }
  bool temp_vide() const { return std::filesystem::is_empty(temp.chemin); }
  std::string ajoute(const std::string& nom) const { return kvt_test::lire_fichier(sorties / "netsh_ajoutes" / nom); }
};

}  // namespace banc_wifi
