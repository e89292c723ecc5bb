#include "audit/audit.h"

#include "commun/json.h"

Resultat<std::string> ecrire_audit(const Audit& audit) { return ecrire_json(audit); }

Resultat<Audit> lire_audit(std::string_view octets) {
  // A byte order mark is no JSON whitespace: the file must start with the value itself.
  if (octets.starts_with("\xEF\xBB\xBF")) return Erreur{"byte order mark at line 1 column 1"};
  // Outside input: records take at most a few times their text; a text of tiny ones is refused.
  return lire_json<Audit>(octets, lecture_bornee(octets.size(), 3));
}
