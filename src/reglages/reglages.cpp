/*
 * Captures the settings of the old PC into files of the temporary folder, one kind per element id.
 * capturer_reglages sends each id to its capture function, and places_reglage gives, for the same
 * ids, where those files go in the migration folder. The Wi-Fi step is the only one that handles
 * secrets. Its clear exports live in a folder that a guard erases whatever the outcome, and only
 * sealed copies are returned. Remarks that do not stop an element travel back in ReglagesCaptures
 * alongside the files.
 */
#include "reglages/reglages.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/json.h"
#include "commun/octets_secrets.h"
#include "commun/texte.h"
#include "elements/identifiants.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/registre.h"
#include "plateforme/systeme.h"
#include "reglages/comptes.h"
#include "secret/scelle.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

// Time limits passed to the command runners for the Wi-Fi export and the printer script.
constexpr std::uint64_t delai_netsh_export = 120;
constexpr std::uint64_t delai_imprimantes = 300;

Resultat<void> ecrire_octets(const fs::path& chemin, std::span<const unsigned char> octets) {
  if (auto erreur = ecrire_fichier_entier(chemin, octets)) return Erreur{erreur->texte};
  return succes();
}

Resultat<void> creer_sous_dossier(const fs::path& dossier) {
  std::error_code e;
  fs::create_directories(dossier, e);
  // An error is ignored when the folder exists afterwards anyway; only a missing folder fails the
  // step.
  if (e && !fs::is_directory(dossier)) return Erreur{erreur_systeme(e)};
  return succes();
}

// Erases a folder of plain secrets when the step ends, whatever its outcome: its files zero-filled first.
struct DossierEnClair {
  fs::path chemin;
  ~DossierEnClair() { effacer_dossier_secret(chemin); }
};

// For the profile being run, the registry wallpaper path is used as it stands when it names an
// existing non-folder. Otherwise, or for another profile, the transcoded file in the profile's
// Themes folder is copied. Having no wallpaper at all is not an error: the result is simply empty.
Resultat<ReglagesCaptures> fond_ecran(const fs::path& dossier_temp, const fs::path& dossier_profil,
                                      bool profil_courant) {
  std::optional<fs::path> chemin;
  if (profil_courant) {
    auto valeur = valeur_texte_registre("HKCU\\Control Panel\\Desktop", "WallPaper");
    if (valeur && !valeur->empty()) {
      fs::path p = chemin_utf8(*valeur);
      auto meta = taille_et_date(p);
      std::error_code e;
      // A path that cannot be read or that is a folder is left aside, and the fallback below is
      // tried.
      if (meta && !fs::is_directory(p, e)) chemin = p;
    }
  }
  if (!chemin) {
    const fs::path source =
        joindre_relatif(dossier_profil, "AppData\\Roaming\\Microsoft\\Windows\\Themes\\TranscodedWallpaper");
    auto meta = taille_et_date(source);
    if (!meta || !meta->fichier) return ReglagesCaptures{};
    const fs::path copie = dossier_temp / "fond_ecran.jpg";
    std::error_code e;
    // The transcoded file has no extension, so it is copied under a .jpg name into the temporary
    // folder.
    fs::copy_file(source, copie, fs::copy_options::overwrite_existing, e);
    if (e) return Erreur{erreur_systeme(e)};
    chemin = copie;
  }
  // The stored name keeps the source extension without its dot: "pic.png" gives "fond_ecran.png",
  // and a name without an extension gets "jpg".
  std::string extension = texte_chemin(chemin->extension());
  if (!extension.empty()) extension.erase(0, 1);
  if (extension.empty()) extension = "jpg";
  ReglagesCaptures r;
  r.fichiers.push_back(FichierReglage{*chemin, "reglages/fond/fond_ecran." + extension});
  return r;
}

// Exports every saved Wi-Fi profile with its key in clear, seals each one with the protection
// code, and returns only the sealed copies.
Resultat<ReglagesCaptures> wifi(const fs::path& dossier_temp, const std::optional<std::string>& code) {
  // Without a protection code nothing is exported and the step fails with texte_wifi_sans_code.
  if (!code) return Erreur{std::string(texte_wifi_sans_code)};
  const fs::path clair = dossier_temp / "wifi";
  if (auto r = creer_sous_dossier(clair); !r) return r.erreur();
  // The exported profiles hold their keys in clear: none of them outlives the step.
  DossierEnClair garde{clair};
  (void)executer_avec_delai({"netsh", "wlan", "export", "profile", "folder=" + texte_chemin(clair), "key=clear"},
                            delai_netsh_export);
  const fs::path chiffre = dossier_temp / "wifi_chiffre";
  if (auto r = creer_sous_dossier(chiffre); !r) return r.erreur();

  // The netsh outcome is not checked: whatever regular files are in the folder are taken, and none
  // gives an empty result.
  std::vector<fs::path> exports;
  std::error_code e;
  fs::directory_iterator it(clair, e);
  if (e) return Erreur{erreur_systeme(e)};
  // Iteration errors end the loop quietly; entries whose type cannot be read are skipped.
  for (; !e && it != fs::directory_iterator(); it.increment(e)) {
    std::error_code e2;
    if (it->is_regular_file(e2)) exports.push_back(it->path());
  }
  // Sorted so the files are sealed and listed in a stable order.
  std::sort(exports.begin(), exports.end());

  ReglagesCaptures r;
  for (const auto& fichier : exports) {
    const std::string nom = texte_chemin(fichier.filename());
    OctetsSecrets profil;
    // A read or seal failure returns at once; the guard still erases the clear folder, but sealed
    // files written so far stay in wifi_chiffre.
    if (auto erreur = lire_secret(fichier, profil)) return Erreur{erreur->texte};
    auto scelle = sceller(*code, profil.octets);
    // The clear bytes are wiped before the seal result is even checked.
    profil.effacer();
    if (!scelle) return scelle.erreur();
    fs::path sortie = chiffre / fichier.filename();
    sortie += ".chiffre";
    if (auto ecrit = ecrire_octets(sortie, *scelle); !ecrit) return ecrit.erreur();
    (void)effacer_fichier_secret(fichier);
    // The sealed name is the export's name plus ".chiffre": "Maison.xml" gives
    // "secrets/wifi/Maison.xml.chiffre".
    r.fichiers.push_back(FichierReglage{sortie, "secrets/wifi/" + nom + ".chiffre"});
  }
  return r;
}

Resultat<ReglagesCaptures> comptes_courriel(const fs::path& dossier_temp) {
  const std::vector<Compte> comptes = comptes_outlook();
  // A serialisation failure writes an empty file instead of failing; finding no accounts still
  // produces the file.
  auto texte = ecrire_json(comptes);
  const fs::path sortie = dossier_temp / "comptes-courriel.json";
  if (auto ecrit = ecrire_octets(sortie, octets_texte(texte ? *texte : std::string())); !ecrit) return ecrit.erreur();
  ReglagesCaptures r;
  r.fichiers.push_back(FichierReglage{sortie, "reglages/comptes-courriel.json"});
  return r;
}

Resultat<ReglagesCaptures> imprimantes(const fs::path& dossier_temp) {
  // Only the output text of the script is looked at, not how it ended.
  const SortieCommande sortie = lancer_powershell(script_imprimantes(), delai_imprimantes);
  ReglagesCaptures r;
  std::string texte = "[]";
  // Output without both markers leaves "[]" with no remark; markers around text that is not JSON
  // give "[]" plus a remark for the journal.
  if (auto json = json_entre_marqueurs(sortie.texte)) {
    auto lu = lire_json<nlohmann::ordered_json>(*json);
    if (lu) {
      // The validated text is stored as printed, not re-serialised from the parsed value.
      texte = std::move(*json);
    } else {
      r.remarques.push_back(fmt::format("liste des imprimantes illisible ({}), enregistrée vide", lu.texte_erreur()));
    }
  }
  const fs::path fichier = dossier_temp / "imprimantes.json";
  if (auto ecrit = ecrire_octets(fichier, octets_texte(texte)); !ecrit) return ecrit.erreur();
  r.fichiers.push_back(FichierReglage{fichier, "reglages/imprimantes.json"});
  return r;
}

}  // namespace

// Printers whose names match the filter (PDF, XPS, fax and the like) are left out; each entry
// carries name, type, driver, port, host address, share, server and whether it is the default.
std::string script_imprimantes() {
  return "\n"
         "$def = (Get-CimInstance Win32_Printer -Filter \"Default=TRUE\").Name\n"
         "$l = @(Get-Printer | Where-Object { $_.Name -notmatch 'PDF|XPS|OneNote|Fax|Send To|Envoyer|Snagit' } | "
         "ForEach-Object {\n"
         "  $port = Get-PrinterPort -Name $_.PortName\n"
         "  @{ nom=$_.Name; type=[string]$_.Type; pilote=$_.DriverName; port=$_.PortName; ip=$port.PrinterHostAddress;\n"
         "     partage=$_.ShareName; serveur=$_.ComputerName; defaut=($_.Name -eq $def) } })\n"
         "Write-Output '<<<J'\n"
         "ConvertTo-Json -InputObject $l -Depth 4 -Compress\n"
         "Write-Output 'J>>>'";
}

std::optional<std::string> json_entre_marqueurs(std::string_view texte) {
  const auto debut = texte.find("<<<J");
  if (debut == std::string_view::npos) return std::nullopt;
  const auto fin = texte.find("J>>>");
  // The end marker is searched from the start, so one placed before the start marker, or
  // overlapping it as in "<<<J>>>", gives nothing. For example, "x<<<J [1] J>>>" gives "[1]".
  if (fin == std::string_view::npos || fin < debut + 4) return std::nullopt;
  std::string_view milieu = texte.substr(debut + 4, fin - debut - 4);
  return std::string(rogner(milieu));
}

// These paths must match the rel values that the capture functions above set.
std::vector<std::string_view> places_reglage(std::string_view id) {
  if (id == id_reglages_fond) return {"reglages/fond"};
  if (id == id_reglages_wifi) return {"secrets/wifi"};
  if (id == id_courriel_comptes) return {"reglages/comptes-courriel.json"};
  if (id == id_reglages_imprimantes) return {"reglages/imprimantes.json"};
  if (id == id_reglages_logiciels) return {"reglages/logiciels.json", "reglages/profil-vendrix.json"};
  if (id == id_reglages_auditlinux)
    return {"reglages/audit-linux.json", "Passage a Linux - audit.html", "reglages/audit-sondes.json"};
  return {};
}

Resultat<ReglagesCaptures> capturer_reglages(std::string_view id, const fs::path& dossier_temp,
                                             const fs::path& dossier_profil, bool profil_courant,
                                             const std::optional<std::string>& code_protection) {
  if (id == id_reglages_fond) return fond_ecran(dossier_temp, dossier_profil, profil_courant);
  if (id == id_reglages_wifi) return wifi(dossier_temp, code_protection);
  if (id == id_courriel_comptes) return comptes_courriel(dossier_temp);
  if (id == id_reglages_imprimantes) return imprimantes(dossier_temp);
  if (id == id_reglages_logiciels) return inventaire_logiciels_reglage(dossier_temp);
  if (id == id_reglages_auditlinux) return audit_linux_reglage(dossier_temp);
  // Any other id gives success with no files and no remarks.
  return ReglagesCaptures{};
}
