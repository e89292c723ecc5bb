// Restore of the saved printers onto Windows from "reglages/imprimantes.json": shared printers by their
// connection name, network printers with their driver and TCP/IP port, USB printers left to the technician.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "commun/progression.h"

inline constexpr std::uint64_t delai_imprimante = 300;

// One printer of the file; a missing key or a value of another kind reads as empty (false for `defaut`).
struct ImprimanteSauvee {
  std::string nom;
  std::string type;
  std::string pilote;
  std::string port;
  std::string ip;
  bool defaut = false;
};

// The printers of "reglages/imprimantes.json" (an array, or one object); none when the file is missing,
// unreadable, of another shape, or of values that would take more than six times its size (and 16 MiB).
// Read by the Windows and the Linux restores.
std::vector<ImprimanteSauvee> lire_imprimantes_sauvees(const std::filesystem::path& dossier);

// The scripts run for one printer, every value quoted with `texte_powershell`.
std::string script_imprimante_partagee(const ImprimanteSauvee& imprimante);
std::string script_imprimante_reseau(const ImprimanteSauvee& imprimante);
std::string script_imprimante_defaut(const ImprimanteSauvee& imprimante);

// Recreates the printers of the migration folder `dossier`; those left to the technician go to `a_faire`.
// Returns "{} sur {} installée(s)" followed by " : " and the names installed when there is one.
// Stops before the next printer once the job's cancel flag is up.
std::string restaurer_imprimantes(const std::filesystem::path& dossier, Progression& progression,
                                  std::vector<std::string>& a_faire);
