// "--essai-audit [dossier] [page]": Linux-readiness audit of saved probe outputs or of this PC, then its page.
#include <fstream>

#include <fmt/format.h>

#include "audit/regles.h"
#include "audit/sondes.h"
#include "commun/machine.h"
#include "logiciels/inventaire_registre.h"
#include "main/essai.h"
#include "main/essai_modes.h"
#include "plateforme/heure_locale.h"
#include "rapports/audit_html.h"

bool essai_audit(const std::vector<std::string>& arguments) {
  std::string dossier = arguments.size() > 1 ? arguments[1] : std::string();
  std::string sortie = arguments.size() > 2 ? arguments[2] : std::string();

  ResultatsSondes sondes;
  std::vector<std::string> logiciels;
  if (!dossier.empty()) {
    auto enregistrees = sondes_depuis_dossier(dossier);
    sondes = std::move(enregistrees.sondes);
    logiciels = std::move(enregistrees.logiciels);
  } else {
    for (const auto& programme : inventaire_registre())
      if (!programme.bruit) logiciels.push_back(programme.nom);
    sondes = sondes_audit([](std::string_view nom) { sonde_console(nom); });
  }

  Audit audit = auditer(sondes, logiciels);
  afficher_ligne(phrase_verdict_audit(audit.verdict));
  for (const auto& c : audit.constats) afficher_ligne(fmt::format("  [{}] {}", c.gravite, c.titre));

  std::string chemin = sortie.empty() ? std::string("audit-linux-essai.html") : sortie;
  std::string page = audit_html(audit, nom_machine(), heure_locale("%Y-%m-%d"));
  {
    std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
    f << page;  // a page that cannot be written is ignored
  }
  afficher_ligne(fmt::format("Rapport : {}", chemin));
  return true;
}
