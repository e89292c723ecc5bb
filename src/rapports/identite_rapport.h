// Who and what a restore was for, kept when the restore starts and shown by the migration report.
#pragma once

#include <filesystem>
#include <string>

struct IdentiteRapport {
  std::string client;      // trimmed of surrounding white space
  std::string technicien;  // trimmed
  std::string numero_bon;  // work order number, trimmed; may be empty
  std::string cible;       // the target profile or home folder, as text
  std::string date;        // local date and time of the start, "%Y-%m-%d %H:%M"
  // The target folder itself, where the report is written (its text above may not name it: a name that
  // is not UTF-8)
  std::filesystem::path dossier_cible;
  bool operator==(const IdentiteRapport&) const = default;
};
