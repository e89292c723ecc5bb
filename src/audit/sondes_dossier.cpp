#include <fstream>
#include <sstream>

#include "audit/sondes.h"
#include "commun/texte.h"

namespace {

std::string lire_texte(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return {};
  std::ostringstream tampon;
  tampon << f.rdbuf();
  if (!f && !f.eof()) return {};
  std::string t = tampon.str();
  return utf8_valide(t) ? t : std::string();
}

}  // namespace

SondesEnregistrees sondes_depuis_dossier(const std::filesystem::path& dossier) {
  SondesEnregistrees r;
  for (const auto& s : sondes_wmi()) r.sondes[std::string(s.nom)] = lire_texte(dossier / (std::string(s.nom) + ".txt"));
  r.sondes["firmware"] = lire_texte(dossier / "firmware.txt") + "\n" + lire_texte(dossier / "faststartup.txt");
  r.sondes["bitlocker"] = lire_texte(dossier / "bitlocker.txt");
  r.sondes["wifi"] = lire_texte(dossier / "wifi_profiles.txt");
  for (const auto& rangee : lire_csv_powershell(lire_texte(dossier / "software.txt"))) {
    auto it = rangee.find("DisplayName");
    if (it != rangee.end()) r.logiciels.push_back(it->second);
  }
  return r;
}
