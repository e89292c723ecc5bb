#include "paquets_linux/appuis.h"

#include "commun/json.h"
#include "commun/lecture.h"

#if __has_include("audit/equivalences.h")
#include "audit/equivalences.h"
#define KVT_AVEC_AUDIT 1
#else
#define KVT_AVEC_AUDIT 0
#endif

namespace appuis_plan {

#if !KVT_AVEC_AUDIT
namespace {
// Only the list of programs of a saved audit; the other keys are read through and dropped.
struct AuditLogiciels {
  std::vector<Correspondance> logiciels;
};
template <class V>
void champs(V& v, AuditLogiciels& a) {
  v.enregistrement("Audit");
  v("logiciels", a.logiciels);
}
}  // namespace
#endif

std::optional<std::vector<Correspondance>> logiciels_audit_enregistre(const std::filesystem::path& dossier) {
  auto octets = lire_fichier_entier(dossier / "reglages" / "audit-linux.json");
  if (!octets) return std::nullopt;
#if KVT_AVEC_AUDIT
  auto audit = lire_audit(*octets);
#else
  auto audit = lire_json<AuditLogiciels>(*octets);
#endif
  if (!audit.ok() || audit->logiciels.empty()) return std::nullopt;
  return std::move(audit->logiciels);
}

std::vector<Correspondance> equivalences(const std::vector<std::string>& noms) {
#if KVT_AVEC_AUDIT
  return equivalences_logiciels(noms);
#else
  // Without the equivalence base every program is unknown.
  std::vector<Correspondance> r;
  for (const auto& n : noms) r.push_back(Correspondance{n, "unknown", {}, {}});
  return r;
#endif
}

}  // namespace appuis_plan
