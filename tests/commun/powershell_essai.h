// What the tests of the PowerShell runner share: the fakes and their answers, a temporary folder of their own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/support.h"

namespace powershell_essai {

using kvt_test::DossierTemporaire;
using kvt_test::FauxProgrammes;
using kvt_test::VariableTemporaire;

inline const std::string prelude =
    "\xEF\xBB\xBF"
    "$ErrorActionPreference='SilentlyContinue'\r\n"
    "$ProgressPreference='SilentlyContinue'\r\n"
    "try{[Console]::OutputEncoding=[Text.Encoding]::UTF8}catch{}\r\n";

// Fakes first where the program looks, their canned answers in `sorties`, the temporary folder in `temp`.
struct Environnement {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  DossierTemporaire temp;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::DossierTemporaireSysteme var_temp{temp.chemin};
};

inline std::vector<std::string> decouper(const std::string& ligne) {
  std::vector<std::string> champs;
  std::size_t debut = 0;
  for (;;) {
    auto fin = ligne.find('|', debut);
    champs.push_back(ligne.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) return champs;
    debut = fin + 1;
  }
}

inline bool dossier_vide(const std::filesystem::path& d) { return std::filesystem::is_empty(d); }

}  // namespace powershell_essai
