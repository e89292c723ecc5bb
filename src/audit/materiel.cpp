/*
 * Builds an Inventaire from raw probe outputs looked up by name, most of them PowerShell CSV
 * tables read with lire_csv_powershell. Rows are read by column name, and a missing table, row or
 * column leaves the default value instead of failing. Helpers turn probe text into numbers, vendor
 * ids and the Windows family. Free text such as the BitLocker output is lower-cased before
 * matching, so the patterns and keyword lists are written in lower case. Each pattern is compiled
 * on first use and reused afterwards.
 */
#include "audit/materiel.h"

#include <array>
#include <charconv>
#include <map>

#include <fmt/format.h>

#include "audit/texte_audit.h"
#include "commun/regex.h"
#include "commun/texte.h"
#include "socle/utf8.h"

namespace {

// Captures the four hex digits after VEN_ or VID_; the first one found wins, so
// "PCI\VEN_10DE&DEV_1C82" gives "10DE", which id_vendeur lower-cases.
const Motif& motif_id_vendeur() {
  static const Motif m = compiler_motif("(?:VEN|VID)_([0-9A-Fa-f]{4})");
  return m;
}

// An encryption percentage followed by the word (as the given form), or the manage-bde line
// "Percentage Encrypted: 100.0%" / "Pourcentage chiffré : 100,0%" whose value is above zero.
const Motif& motif_chiffrement() {
  // Only 1 to 100 percent count, so "0%" does not match; "100.0% chiffré" and "50,5 % encrypted"
  // both match.
  static const Motif m = compiler_motif("(100(?:[.,]0+)?|[1-9][0-9]?([.,]\\d+)?)\\s*%\\s*(chiffr|encrypt)");
  return m;
}
const Motif& motif_pourcentage_chiffre() {
  // The value must be above zero: an integer of at least 1, leading zeros allowed, or 0 followed
  // by a fraction holding a non-zero digit; "0,5%" matches, "0.0%" does not.
  static const Motif m = compiler_motif(
      "(?:percentage encrypted|pourcentage chiffr\\S*)\\s*:\\s*(0*[1-9][0-9]*(?:[.,]\\d+)?|0+[.,]0*[1-9]\\d*)\\s*%");
  return m;
}
const Motif& motif_protection_active() {
  static const Motif m = compiler_motif("protectionstatus\\s*:\\s*1");
  return m;
}
// Positive evidence that the listed volumes are not protected.
const Motif& motif_protection_inactive() {
  static const Motif m = compiler_motif("protection off|protection désactiv|protectionstatus\\s*:\\s*0|fully decrypted|"
                       "entièrement déchiffré");
  return m;
}

// Keyword lists are in lower case and are checked against lower-cased text.
constexpr std::array<std::string_view, 7> MOTS_SANS_FIL{"wireless", "wi-fi", "wifi", "wlan", "802.11", "sans fil",
                                                        "centrino"};
constexpr std::array<std::string_view, 7> MOTS_IMPRIMANTE_VIRTUELLE{"pdf", "xps", "onenote", "fax",
                                                                    "microsoft print", "envoyer vers", "send to"};
constexpr std::array<std::string_view, 2> MOTS_BITLOCKER_ACTIF{"protection on", "protection activ"};

// Plain substring search, so a keyword also matches inside a longer word.
template <std::size_t N>
bool contient_un(std::string_view texte, const std::array<std::string_view, N>& mots) {
  for (auto m : mots)
    if (texte.find(m) != std::string_view::npos) return true;
  return false;
}

// An absent column gives the same empty string as an empty value; a_colonne tells the two apart
// where that matters.
std::string colonne(const RangeeCsv& r, const std::string& nom) {
  auto it = r.find(nom);
  return it == r.end() ? std::string() : it->second;
}

bool a_colonne(const RangeeCsv& r, const std::string& nom) { return r.find(nom) != r.end(); }

// Keeps the first two dot-separated parts of Version, so "10.0.22631" gives "10.0", and a build
// above 21999 means "11". Other versions fall back to the caption, checking "11" before "10".
std::string famille_windows(const RangeeCsv& r) {
  auto morceaux_version = [&] {
    std::string version = colonne(r, "Version");
    std::vector<std::string> morceaux;
    std::size_t debut = 0;
    while (true) {
      auto point = version.find('.', debut);
      morceaux.push_back(version.substr(debut, point == std::string::npos ? std::string::npos : point - debut));
      if (point == std::string::npos) break;
      debut = point + 1;
    }
    if (morceaux.size() > 2) morceaux.resize(2);
    return fmt::format("{}", fmt::join(morceaux, "."));
  }();
  std::uint64_t build = nombre_sonde(colonne(r, "BuildNumber"));
  if (morceaux_version == "6.3") return "8.1";
  if (morceaux_version == "6.2") return "8";
  if (morceaux_version == "6.1") return "7";
  if (morceaux_version == "10.0") return build > 21999 ? "11" : "10";
  std::string legende = colonne(r, "Caption");
  if (legende.find("11") != std::string::npos) return "11";
  if (legende.find("10") != std::string::npos) return "10";
  return "inconnu";
}

// Only the exact texts "1" and "0" give a value; a missing key or any other text gives absent.
std::optional<bool> drapeau(const std::map<std::string, std::string>& paires, const std::string& cle) {
  auto it = paires.find(cle);
  if (it == paires.end()) return std::nullopt;
  if (it->second == "1") return true;
  if (it->second == "0") return false;
  return std::nullopt;
}

// The header line of a PowerShell CSV text holds this column.
bool entete_csv_tient(std::string_view texte, std::string_view nom) {
  for (std::string_view ligne : lignes_audit(texte)) {
    if (rogner(ligne).empty() || ligne.starts_with("#TYPE")) continue;
    for (const auto& champ : separer_ligne_csv(ligne))
      if (rogner(champ) == nom) return true;
    return false;
  }
  return false;
}

}  // namespace

// " +42 " gives 42; "-1", "4.2", an empty text and anything above 2^64-1 (out of range for
// from_chars) give 0.
std::uint64_t nombre_sonde(std::string_view texte) {
  std::string_view t = rogner(texte);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  std::uint64_t v = 0;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc{} || fin != t.data() + t.size()) return 0;
  return v;
}

std::optional<std::string> id_vendeur(std::string_view id_pnp) {
  auto m = chercher_motif(motif_id_vendeur(), id_pnp);
  if (!m || !m->groupes[1]) return std::nullopt;
  return minuscules(*m->groupes[1]);
}

// "unavailable" anywhere gives absent. Positive evidence is tested before negative, so a text
// holding both gives true.
std::optional<bool> etat_bitlocker(std::string_view texte) {
  std::string t = minuscules(texte);
  if (rogner(t).empty() || t.find("unavailable") != std::string::npos) return std::nullopt;
  if (correspond(motif_chiffrement(), t) || correspond(motif_pourcentage_chiffre(), t) ||
      contient_un(t, MOTS_BITLOCKER_ACTIF) || correspond(motif_protection_active(), t))
    return true;
  if (correspond(motif_protection_inactive(), t)) return false;
  // Neither state stated: the probe failed (denied, timed out, not started).
  return std::nullopt;
}

// Each section reads its own probe independently; computersystem, os and cpu use only their first
// row.
Inventaire inventaire_depuis_sondes(const ResultatsSondes& sondes) {
  Inventaire inv;

  auto systeme = lire_csv_powershell(sonde(sondes, "computersystem"));
  if (!systeme.empty()) {
    inv.fabricant = colonne(systeme[0], "Manufacturer");
    inv.modele = colonne(systeme[0], "Model");
    inv.ram = nombre_sonde(colonne(systeme[0], "TotalPhysicalMemory"));
  }

  // Only the probe's own table counts: an error text of several lines would otherwise make data rows.
  inv.portable = entete_csv_tient(sonde(sondes, "battery"), "Name") &&
                 !lire_csv_powershell(sonde(sondes, "battery")).empty();

  auto os = lire_csv_powershell(sonde(sondes, "os"));
  if (!os.empty()) {
    inv.os_nom = colonne(os[0], "Caption");
    inv.os_famille = famille_windows(os[0]);
    inv.os_arch = colonne(os[0], "OSArchitecture");
    // The "C:" default applies only when the column is missing; a present but empty column gives
    // an empty drive.
    inv.lecteur_systeme = a_colonne(os[0], "SystemDrive") ? colonne(os[0], "SystemDrive") : "C:";
  }

  auto cpu = lire_csv_powershell(sonde(sondes, "cpu"));
  if (!cpu.empty()) {
    // The name is rebuilt from mots joined by single spaces.
    inv.cpu = fmt::format("{}", fmt::join(mots(colonne(cpu[0], "Name")), " "));
    inv.coeurs = nombre_sonde(colonne(cpu[0], "NumberOfCores"));
    inv.data_width = nombre_sonde(colonne(cpu[0], "DataWidth"));
  }

  for (const auto& r : lire_csv_powershell(sonde(sondes, "gpu"))) {
    if (!a_colonne(r, "Name")) continue;
    inv.gpus.push_back(Carte{fmt::format("{}", fmt::join(mots(colonne(r, "Name")), " ")),
                             colonne(r, "AdapterCompatibility"), id_vendeur(colonne(r, "PNPDeviceID")), false});
  }

  // An adapter is kept only when PhysicalAdapter reads "1" or "true" in any case and a vendor id
  // can be read; wireless is decided by keywords in the name plus AdapterType.
  for (const auto& r : lire_csv_powershell(sonde(sondes, "netadapter"))) {
    if (!a_colonne(r, "Name")) continue;
    std::string physique = minuscules(colonne(r, "PhysicalAdapter"));
    if (physique != "1" && physique != "true") continue;
    auto vendeur = id_vendeur(colonne(r, "PNPDeviceID"));
    if (!vendeur) continue;
    std::string nom = colonne(r, "Name");
    bool sans_fil = contient_un(minuscules(nom + " " + colonne(r, "AdapterType")), MOTS_SANS_FIL);
    inv.reseau.push_back(Carte{nom, colonne(r, "Manufacturer"), vendeur, sans_fil});
  }

  for (const auto& r : lire_csv_powershell(sonde(sondes, "logicaldisk"))) {
    // Only rows whose DriveType parses to 3 are kept; an unparsable type gives 0 and is skipped.
    if (nombre_sonde(colonne(r, "DriveType")) != 3) continue;
    inv.volumes.emplace_back(colonne(r, "DeviceID"), nombre_sonde(colonne(r, "FreeSpace")));
  }

  std::vector<std::string> types;
  for (const auto& r : lire_csv_powershell(sonde(sondes, "partition")))
    if (a_colonne(r, "Type")) types.push_back(colonne(r, "Type"));
  // Types are upper-cased, so "gpt" counts; any GPT entry wins, no types at all gives "inconnu",
  // anything else "MBR".
  std::string schema = majuscules(fmt::format("{}", fmt::join(types, " ")));
  if (schema.find("GPT") != std::string::npos) inv.schema = "GPT";
  else if (rogner(schema).empty()) inv.schema = "inconnu";
  else inv.schema = "MBR";

  for (const auto& r : lire_csv_powershell(sonde(sondes, "scsicontroller")))
    if (a_colonne(r, "Name")) inv.controleurs.push_back(colonne(r, "Name"));

  std::map<std::string, std::string> firmware;
  // A repeated key overwrites the earlier value.
  for (auto& [cle, valeur] : paires_cle_valeur(sonde(sondes, "firmware"))) firmware[cle] = valeur;
  auto type = firmware.find("firmware_type");
  inv.firmware = type == firmware.end() ? "Unknown" : type->second;
  inv.secure_boot = drapeau(firmware, "secureboot");
  inv.demarrage_rapide = drapeau(firmware, "hiberboot");

  inv.bitlocker = etat_bitlocker(sonde(sondes, "bitlocker"));

  for (const auto& r : lire_csv_powershell(sonde(sondes, "printer"))) {
    if (!a_colonne(r, "Name")) continue;
    std::string nom = colonne(r, "Name");
    // Virtual printers are skipped when a keyword appears in the name or the port.
    if (contient_un(minuscules(nom + " " + colonne(r, "PortName")), MOTS_IMPRIMANTE_VIRTUELLE)) continue;
    inv.imprimantes.push_back(nom);
  }

  // A line counts when it mentions a profile; the name is the trimmed text after its first colon,
  // and repeated names are dropped while first-seen order is kept.
  for (std::string_view ligne : lignes_audit(sonde(sondes, "wifi"))) {
    std::string bas = minuscules(ligne);
    if (bas.find("profil") == std::string::npos && bas.find("profile") == std::string::npos) continue;
    auto deux_points = ligne.find(':');
    if (deux_points == std::string_view::npos) continue;
    std::string nom(rogner(ligne.substr(deux_points + 1)));
    if (nom.empty()) continue;
    bool deja = false;
    for (const auto& w : inv.wifi) deja = deja || w == nom;
    if (!deja) inv.wifi.push_back(std::move(nom));
  }
  return inv;
}
