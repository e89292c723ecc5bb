/*
 * Reads the saved printers from the migration folder's JSON, then runs one PowerShell script per
 * printer and judges the outcome from the marker line the script prints. Shared printers (type
 * "connection", or a name starting with two backslashes) are connected by name. Network printers
 * with an IP get a check for an existing printer, then for the driver, a port when missing, and
 * the printer itself. Printers without an IP, failures and missing drivers become notes in the
 * caller's list. A printer added or already present is made default when flagged and named in the
 * returned summary.
 */
#include "reglages/restaurer_imprimantes.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "commun/commandes.h"
#include "commun/json.h"
#include "commun/texte.h"
#include "commun/texte_powershell.h"
#include "plateforme/fichier_entrant.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// A missing key or a non-string value (number, null) gives an empty text, so a malformed entry
// never throws.
std::string texte_de(const Json& objet, const char* cle) {
  auto it = objet.find(cle);
  if (it == objet.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// A non-object element yields a printer with every field empty; it is still listed, and its empty
// IP later sends it to the USB note.
ImprimanteSauvee imprimante_de(const Json& valeur) {
  ImprimanteSauvee i;
  if (!valeur.is_object()) return i;
  i.nom = texte_de(valeur, "nom");
  i.type = texte_de(valeur, "type");
  i.pilote = texte_de(valeur, "pilote");
  i.port = texte_de(valeur, "port");
  i.ip = texte_de(valeur, "ip");
  auto it = valeur.find("defaut");
  // Only a JSON true counts: the string "true" or the number 1 reads as false.
  i.defaut = it != valeur.end() && it->is_boolean() && it->get<bool>();
  return i;
}

// The script printed the marker on a line of its own. A name echoed inside an error message (a printer
// called "OKI C332") therefore never counts as the marker.
bool ligne_marqueur(std::string_view sortie, std::string_view marqueur) {
  // `<=` also visits the piece after a final '\n', and output without any newline is checked as
  // one line. For "x\nOK", "x" fails and "OK" matches.
  std::size_t debut = 0;
  while (debut <= sortie.size()) {
    std::size_t fin = sortie.find('\n', debut);
    if (fin == std::string_view::npos) fin = sortie.size();
    if (rogner(sortie.substr(debut, fin - debut)) == marqueur) return true;
    // At the last line fin equals the size, so debut goes one past it and the loop ends.
    debut = fin + 1;
  }
  return false;
}

// A script that could not be written, could not start or was stopped at its time-out did not run.
bool script_execute(const SortieCommande& s) { return s.code != -1 && s.code != -2; }

std::string ajout_impossible(const ImprimanteSauvee& i) {
  return fmt::format("Imprimante « {} » : ajout impossible, à faire à la main.", i.nom);
}

}  // namespace

std::vector<ImprimanteSauvee> lire_imprimantes_sauvees(const fs::path& dossier) {
  std::vector<ImprimanteSauvee> liste;
  auto texte = lire_fichier_entrant(dossier / "reglages" / "imprimantes.json", taille_max_texte_entrant);
  if (!texte) return liste;
  // Outside input: a printer's tree takes about four times its text and its record less; a text of tiny
  // values ("0,") would take tens of times more.
  const OptionsLectureJson options = lecture_bornee(texte->size(), 6);
  auto racine = lire_json<Json>(*texte, options);
  if (!racine) return liste;
  if (racine->is_array()) {
    // Each element costs at least one record, so an array too long for the bound is refused whole
    // before anything is copied.
    if (racine->size() * sizeof(ImprimanteSauvee) > options.memoire_max) return liste;
    for (const Json& v : *racine) liste.push_back(imprimante_de(v));
  } else if (racine->is_object()) {
    // A single object is read as a list of one.
    liste.push_back(imprimante_de(*racine));
  }
  return liste;
}

std::string script_imprimante_partagee(const ImprimanteSauvee& i) {
  // `$?` is true only when Add-Printer succeeded, so 'OK' appears alone on its line only then.
  return fmt::format("Add-Printer -ConnectionName {}; if($?){{'OK'}}", texte_powershell(i.nom));
}

std::string script_imprimante_reseau(const ImprimanteSauvee& i) {
  const std::string nom = texte_powershell(i.nom);
  const std::string pilote = texte_powershell(i.pilote);
  const std::string port = texte_powershell(i.port);
  // The script prints one marker: EXISTE when the name is already taken, with nothing changed;
  // PILOTE when the driver is absent; otherwise OK or ECHEC after adding the printer. The indexed
  // fields reuse the quoted name, driver and port.
  return fmt::format(
      "if (Get-Printer -Name {0}) {{ 'EXISTE' }}\r\n"
      "elseif (Get-PrinterDriver -Name {1}) {{\r\n"
      "if (-not (Get-PrinterPort -Name {2})) {{ Add-PrinterPort -Name {2} -PrinterHostAddress {3} }}\r\n"
      "Add-Printer -Name {0} -DriverName {1} -PortName {2}; if($?){{'OK'}} else {{'ECHEC'}}\r\n"
      "}} else {{ 'PILOTE' }}",
      nom, pilote, port, texte_powershell(i.ip));
}

std::string script_imprimante_defaut(const ImprimanteSauvee& i) {
  return fmt::format(
      "(Get-CimInstance Win32_Printer | Where-Object {{ $_.Name -eq {} }}) | Invoke-CimMethod -MethodName "
      "SetDefaultPrinter",
      texte_powershell(i.nom));
}

std::string restaurer_imprimantes(const fs::path& dossier, Progression& progression, std::vector<std::string>& a_faire) {
  const std::vector<ImprimanteSauvee> imprimantes = lire_imprimantes_sauvees(dossier);
  std::vector<std::string> installees;

  for (const ImprimanteSauvee& i : imprimantes) {
    // A cancel stops between two printers; the caller ends the restore.
    if (progression.annuler.load()) break;
    fixer_statut_partage(progression, i.nom);
    bool reussi = false;
    // Either sign marks a shared printer.
    if (egal_sans_casse_ascii(i.type, "connection") || i.nom.starts_with("\\\\")) {
      const SortieCommande s = lancer_powershell(script_imprimante_partagee(i), delai_imprimante);
      reussi = script_execute(s) && ligne_marqueur(s.texte, "OK");
      if (!reussi) a_faire.push_back(ajout_impossible(i));
    } else if (i.ip.empty()) {
      a_faire.push_back(fmt::format("Imprimante « {} » (USB) : la brancher ; Windows l'installera.", i.nom));
    } else {
      const SortieCommande s = lancer_powershell(script_imprimante_reseau(i), delai_imprimante);
      // A script that never ran is reported even if its partial output held a marker.
      if (!script_execute(s)) {
        a_faire.push_back(ajout_impossible(i));
      } else if (ligne_marqueur(s.texte, "EXISTE")) {
        reussi = true;
      } else if (ligne_marqueur(s.texte, "PILOTE")) {
        a_faire.push_back(fmt::format("Imprimante « {} » ({}) : installer le pilote « {} », puis l'ajouter.", i.nom,
                                      i.ip, i.pilote));
      } else if (ligne_marqueur(s.texte, "OK")) {
        reussi = true;
      } else {
        a_faire.push_back(ajout_impossible(i));
      }
    }
    if (!reussi) continue;
    // The default is set only for a printer now in place, and its outcome is not checked.
    if (i.defaut) (void)lancer_powershell(script_imprimante_defaut(i), delai_imprimante);
    installees.push_back(i.nom);
  }

  // Counts against every printer read, USB and failures included: 3 read and "HP" installed gives
  // "1 sur 3 installée(s) : HP".
  std::string texte = fmt::format("{} sur {} installée(s)", installees.size(), imprimantes.size());
  if (!installees.empty()) texte += fmt::format(" : {}", fmt::join(installees, ", "));
  return texte;
}
