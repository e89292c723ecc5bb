// Who and what a restore was for, kept when the restore starts and shown by the migration report.
#pragma once

#include <string>

struct IdentiteRapport {
  std::string client;      // trimmed of surrounding white space
  std::string technicien;  // trimmed
  std::string numero_bon;  // work order number, trimmed; may be empty
  std::string cible;       // the target profile or home folder, as text
  std::string date;        // local date and time of the start, "%Y-%m-%d %H:%M"
  bool operator==(const IdentiteRapport&) const = default;
};
