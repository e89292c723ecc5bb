/*
 * Runs each probe in turn with a 120-second limit. Each name goes to the optional callback first.
 * The order is the WMI queries, then the firmware and BitLocker scripts, then the netsh Wi-Fi
 * profile list. Each output text is stored under its probe name.
 */
#include <cstdint>

#include "audit/sondes.h"
#include "commun/commandes.h"

namespace {

constexpr std::uint64_t DELAI_SONDE = 120;

}  // namespace

ResultatsSondes sondes_audit(const std::function<void(std::string_view)>& avant_sonde) {
  ResultatsSondes r;
  auto annoncer = [&](std::string_view nom) {
    if (avant_sonde) avant_sonde(nom);
  };
  for (const auto& s : sondes_wmi()) {
    annoncer(s.nom);
    r[std::string(s.nom)] = lancer_powershell(script_sonde_wmi(s), DELAI_SONDE).texte;
  }
  annoncer("firmware");
  r["firmware"] = lancer_powershell(script_firmware(), DELAI_SONDE).texte;
  annoncer("bitlocker");
  r["bitlocker"] = lancer_powershell(script_bitlocker(), DELAI_SONDE).texte;
  annoncer("wifi");
  r["wifi"] = executer_avec_delai({"netsh", "wlan", "show", "profiles"}, DELAI_SONDE).sortie;
  return r;
}

