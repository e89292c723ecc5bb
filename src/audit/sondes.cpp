/*
 * Defines the audit probes and parses their raw outputs. sondes_wmi lists the WMI queries in
 * running order, and noms_sondes appends the three non-WMI probes after them in the order
 * sondes_audit runs them. Each WMI probe becomes a PowerShell pipeline that prints CSV, which
 * lire_csv_powershell turns into column-to-value maps with separer_ligne_csv. KEY=VALUE output
 * goes through paires_cle_valeur. Results live in a map keyed by probe name and are read back
 * through sonde.
 */
#include "audit/sondes.h"

#include <fmt/format.h>

#include "audit/texte_audit.h"
#include "commun/json.h"
#include "commun/ressources.h"
#include "socle/utf8.h"

namespace {

// Returns empty text when the resource is missing. The bytes are copied as they are, with no
// encoding check.
std::string ressource_texte(std::string_view nom) {
  auto octets = ressource_embarquee(nom);
  if (!octets) return {};
  return std::string(reinterpret_cast<const char*>(octets->data()), octets->size());
}

}  // namespace

const std::vector<SondeWmi>& sondes_wmi() {
  // Static, and built from string literals, so the string_view fields stay valid for the whole
  // program.
  static const std::vector<SondeWmi> sondes{
      {"computersystem", "Win32_ComputerSystem", "Manufacturer,Model,TotalPhysicalMemory,SystemType"},
      {"os", "Win32_OperatingSystem", "Caption,Version,BuildNumber,OSArchitecture,SystemDrive"},
      {"cpu", "Win32_Processor", "Name,Manufacturer,NumberOfCores,NumberOfLogicalProcessors,AddressWidth,DataWidth"},
      {"gpu", "Win32_VideoController", "Name,AdapterCompatibility,PNPDeviceID"},
      {"netadapter", "Win32_NetworkAdapter", "Name,Manufacturer,PNPDeviceID,AdapterType,PhysicalAdapter"},
      {"partition", "Win32_DiskPartition", "DiskIndex,Index,Type"},
      {"logicaldisk", "Win32_LogicalDisk", "DeviceID,DriveType,FreeSpace"},
      {"printer", "Win32_Printer", "Name,PortName"},
      {"battery", "Win32_Battery", "Name"},
      {"scsicontroller", "Win32_SCSIController", "Name"},
  };
  return sondes;
}

std::vector<std::string> noms_sondes() {
  std::vector<std::string> noms;
  for (const auto& s : sondes_wmi()) noms.emplace_back(s.nom);
  noms.emplace_back("firmware");
  noms.emplace_back("bitlocker");
  noms.emplace_back("wifi");
  return noms;
}

// The "printer" probe gives "Get-WmiObject -Class Win32_Printer | Select-Object Name,PortName |
// ConvertTo-Csv -NoTypeInformation". The last option drops the "#TYPE" line, which
// lire_csv_powershell skips anyway if it is present.
std::string script_sonde_wmi(const SondeWmi& sonde) {
  return fmt::format("Get-WmiObject -Class {} | Select-Object {} | ConvertTo-Csv -NoTypeInformation", sonde.classe,
                     sonde.proprietes);
}

std::string script_firmware() { return ressource_texte("ressources/audit-firmware.ps1"); }
std::string script_bitlocker() { return ressource_texte("ressources/audit-bitlocker.ps1"); }

// Splits on commas outside quotes. Inside quotes a doubled quote yields one quote; every other
// quote only toggles quoting and is dropped. So "a","b""c",,d gives a, b"c, an empty field, and d.
// Fields are not trimmed, and an empty line yields one empty field.
std::vector<std::string> separer_ligne_csv(std::string_view ligne) {
  std::vector<std::string> champs;
  std::string courant;
  bool entre_guillemets = false;
  for (std::size_t i = 0; i < ligne.size(); ++i) {
    char c = ligne[i];
    if (c == '"') {
      if (entre_guillemets && i + 1 < ligne.size() && ligne[i + 1] == '"') {
        courant += '"';
        ++i;
      } else {
        entre_guillemets = !entre_guillemets;
      }
    } else if (c == ',' && !entre_guillemets) {
      champs.push_back(std::move(courant));
      courant.clear();
    } else {
      courant += c;
    }
  }
  champs.push_back(std::move(courant));
  return champs;
}

// Each later line becomes a row keyed by the trimmed header names. Empty values are omitted and
// fields beyond the header are dropped, so a line of empty values still adds an empty map.
std::vector<RangeeCsv> lire_csv_powershell(std::string_view texte) {
  std::vector<RangeeCsv> rangees;
  std::vector<std::string> colonnes;
  bool entete = false;
  bool entre_guillemets = false;  // a PowerShell table: every row begins with a quote
  for (std::string_view ligne : lignes_audit(texte)) {
    if (rogner(ligne).empty() || ligne.starts_with("#TYPE")) continue;
    if (!entete) {
      colonnes = separer_ligne_csv(ligne);
      entete = true;
      entre_guillemets = ligne.starts_with('"');
      continue;
    }
    // What follows the table (an error text of the probe) is not a row; a null first value leaves a row
    // beginning with its comma.
    if (entre_guillemets && !ligne.starts_with('"') && !ligne.starts_with(',')) continue;
    auto champs = separer_ligne_csv(ligne);
    RangeeCsv rangee;
    for (std::size_t k = 0; k < champs.size() && k < colonnes.size(); ++k) {
      std::string_view valeur = rogner(champs[k]);
      if (valeur.empty()) continue;
      rangee[std::string(rogner(colonnes[k]))] = std::string(valeur);
    }
    rangees.push_back(std::move(rangee));
  }
  return rangees;
}

// Splits each line at its first '=', so values may themselves contain '=', and trims both sides.
// Lines without '=' are skipped, and repeated keys are all kept in order.
std::vector<std::pair<std::string, std::string>> paires_cle_valeur(std::string_view texte) {
  std::vector<std::pair<std::string, std::string>> paires;
  for (std::string_view ligne : lignes_audit(texte)) {
    auto egal = ligne.find('=');
    if (egal == std::string_view::npos) continue;
    paires.emplace_back(std::string(rogner(ligne.substr(0, egal))),
                        std::string(rogner(ligne.substr(egal + 1))));
  }
  return paires;
}

Resultat<std::string> ecrire_resultats_sondes(const ResultatsSondes& sondes) { return ecrire_json(sondes); }

// Unknown names get a reference to one static empty string, which stays valid for as long as the
// caller needs it.
const std::string& sonde(const ResultatsSondes& sondes, std::string_view nom) {
  static const std::string vide;
  auto it = sondes.find(std::string(nom));
  return it == sondes.end() ? vide : it->second;
}
