// What the package plan borrows from the audit module (equivalence records, saved audit, equivalence base),
// gathered here so that the link to it is one place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if __has_include("audit/audit.h")
#include "audit/audit.h"
#else
// Stand-ins until the audit module is merged: same records, same keys.
struct Cible {
  std::string kind;  // "natif", "flatpak", "wine" or "web"
  std::string id;
  std::string label;
  bool operator==(const Cible&) const = default;
};

struct Correspondance {
  std::string windows;
  std::string verdict;
  std::vector<Cible> cibles;
  std::string note;
  bool operator==(const Correspondance&) const = default;
};

template <class V>
void champs(V& v, Cible& c) {
  v.enregistrement("Cible");
  v("kind", c.kind);
  v("id", c.id);
  v("label", c.label);
}

template <class V>
void champs(V& v, Correspondance& c) {
  v.enregistrement("Correspondance");
  v("windows", c.windows);
  v("verdict", c.verdict);
  v("cibles", c.cibles);
  v("note", c.note);
}
#endif

namespace appuis_plan {

// The `logiciels` of "reglages/audit-linux.json" of a migration folder; absent when the file is missing,
// unreadable or invalid, or when the list is empty.
std::optional<std::vector<Correspondance>> logiciels_audit_enregistre(const std::filesystem::path& dossier);
// The equivalences of these program names, sorted (programs without a Linux solution first).
std::vector<Correspondance> equivalences(const std::vector<std::string>& noms);
}  // namespace appuis_plan
