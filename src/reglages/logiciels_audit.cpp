/*
 * Runs the two settings steps that inventory the old PC: the installed software with its install
 * profile, and the Linux-readiness audit with its HTML page and raw probe results. Each step
 * writes its files into the temporary folder through ecrire_fichier_audit. It returns them paired
 * with their relative place in the migration folder. A failed serialisation of the main document
 * or any failed write stops the step.
 */
#include <fmt/format.h>

#include "audit/audit.h"
#include "audit/regles.h"
#include "audit/sondes.h"
#include "commun/json.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "logiciels/inventaire_logiciels.h"
#include "logiciels/inventaire_registre.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/heure_locale.h"
#include "rapports/audit_html.h"
#include "reglages/reglages.h"

namespace fs = std::filesystem;

namespace {

// Writes the whole text and turns a write error into an Erreur carrying its message.
Resultat<void> ecrire_fichier_audit(const fs::path& chemin, std::string_view texte) {
  if (auto erreur = ecrire_fichier_entier(chemin, octets_texte(texte))) return Erreur{erreur->texte};
  return succes();
}

}  // namespace

Resultat<ReglagesCaptures> inventaire_logiciels_reglage(const fs::path& dossier_temp) {
  const InventaireLogiciels inventaire = inventorier_logiciels();
  auto texte = texte_logiciels(inventaire);
  if (!texte) return texte.erreur();
  const fs::path logiciels = dossier_temp / "logiciels.json";
  if (auto ecrit = ecrire_fichier_audit(logiciels, *texte); !ecrit) return ecrit.erreur();

  // Named from the machine and today's local date, as "Migration <name> <YYYY-MM-DD>".
  const std::string nom = fmt::format("Migration {} {}", nom_machine(), heure_locale("%Y-%m-%d"));
  auto profil = texte_profil_vendrix(nom, inventaire.winget);
  const fs::path vendrix = dossier_temp / "profil.json";
  // A profile that fails to serialise is written as an empty file rather than stopping the step; a
  // failed write does stop it.
  if (auto ecrit = ecrire_fichier_audit(vendrix, profil ? *profil : std::string()); !ecrit) return ecrit.erreur();

  ReglagesCaptures r;
  r.fichiers.push_back(FichierReglage{logiciels, "reglages/logiciels.json"});
  r.fichiers.push_back(FichierReglage{vendrix, "reglages/profil-vendrix.json"});
  return r;
}

Resultat<ReglagesCaptures> audit_linux_reglage(const fs::path& dossier_temp) {
  // The probes get a progress callback that ignores every message.
  const ResultatsSondes sondes = sondes_audit([](std::string_view) {});
  std::vector<std::string> noms;
  for (const auto& logiciel : inventaire_registre())
    if (!logiciel.bruit) noms.push_back(logiciel.nom);
  const Audit audit = auditer(sondes, noms);

  auto texte = ecrire_audit(audit);
  if (!texte) return texte.erreur();
  const fs::path json = dossier_temp / "audit-linux.json";
  if (auto ecrit = ecrire_fichier_audit(json, *texte); !ecrit) return ecrit.erreur();

  const fs::path page = dossier_temp / "audit-linux.html";
  if (auto ecrit = ecrire_fichier_audit(page, audit_html(audit, nom_machine(), heure_locale("%Y-%m-%d"))); !ecrit)
    return ecrit.erreur();

  // The raw probe results are kept too; as with the profile, a serialisation failure leaves an
  // empty file.
  auto texte_sondes = ecrire_json(sondes);
  const fs::path brut = dossier_temp / "sondes.json";
  if (auto ecrit = ecrire_fichier_audit(brut, texte_sondes ? *texte_sondes : std::string()); !ecrit)
    return ecrit.erreur();

  ReglagesCaptures r;
  r.fichiers.push_back(FichierReglage{json, "reglages/audit-linux.json"});
  // The page goes to the top of the migration folder, not under reglages; places_reglage lists the
  // same three paths.
  r.fichiers.push_back(FichierReglage{page, "Passage a Linux - audit.html"});
  r.fichiers.push_back(FichierReglage{brut, "reglages/audit-sondes.json"});
  return r;
}
