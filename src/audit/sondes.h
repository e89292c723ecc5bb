// The thirteen audit probes of a Windows PC (WMI through PowerShell, firmware and BitLocker scripts, netsh Wi-Fi
// profiles) and the readers of their raw output: PowerShell CSV and KEY=VALUE text.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "socle/resultat.h"

// Probe name -> raw output text; a missing key reads as empty text.
using ResultatsSondes = std::map<std::string, std::string>;
// One CSV data line: column name -> trimmed, non-empty value.
using RangeeCsv = std::map<std::string, std::string>;

struct SondeWmi {
  std::string_view nom;
  std::string_view classe;
  std::string_view proprietes;
};
// The ten WMI probes in running order.
const std::vector<SondeWmi>& sondes_wmi();
// Every probe name, in running order.
std::vector<std::string> noms_sondes();

std::string script_sonde_wmi(const SondeWmi& sonde);
std::string script_firmware();
std::string script_bitlocker();

// Runs every probe, one after the other (120 s each), calling `avant_sonde` with the name just before each one.
ResultatsSondes sondes_audit(const std::function<void(std::string_view)>& avant_sonde);

// The rows of a CSV table (the first line that is neither blank nor "#TYPE" is the header). After a
// quoted header, as PowerShell writes it, only the lines that begin with a quote (or with a comma: an
// empty first value) are rows: an error text printed after the table is not.
std::vector<RangeeCsv> lire_csv_powershell(std::string_view texte);
std::vector<std::string> separer_ligne_csv(std::string_view ligne);
std::vector<std::pair<std::string, std::string>> paires_cle_valeur(std::string_view texte);

// "reglages/audit-sondes.json": one object from probe name to raw text, two-space indent.
Resultat<std::string> ecrire_resultats_sondes(const ResultatsSondes& sondes);
// The value of a key, or empty text.
const std::string& sonde(const ResultatsSondes& sondes, std::string_view nom);

// Saved probe outputs of a folder ("computersystem.txt"..., "firmware.txt" + "\n" + "faststartup.txt",
// "bitlocker.txt", "wifi_profiles.txt"; a missing, unreadable or non-UTF-8 file counts as empty) and the program
// names of the column "DisplayName" of "software.txt".
struct SondesEnregistrees {
  ResultatsSondes sondes;
  std::vector<std::string> logiciels;
};
SondesEnregistrees sondes_depuis_dossier(const std::filesystem::path& dossier);
