/*
 * Turns a hardware inventory into ordered findings, an overall verdict and up to three recommended
 * distributions. Thresholds, patterns and lookup maps come from an embedded JSON rules table.
 * auditer builds the inventory from probe outputs. constats_inventaire then runs six rule groups
 * in a fixed order; each group appends Constat records to one shared vector, which is then
 * stable-sorted by severity. verdict_audit and distributions_recommandees read that inventory and
 * those findings. The table is parsed once, on the first call to table_regles, and shared
 * read-only by every rule. When it is missing or malformed it is JSON null, so lookups yield null
 * and the rules that depend on them either fall back to an "unknown" finding or add nothing.
 */
#include "audit/regles.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audit/equivalences.h"
#include "audit/materiel.h"
#include "commun/regex.h"
#include "commun/ressources.h"
#include "commun/texte.h"
#include "socle/utf8.h"

namespace {

// Bytes in one gibibyte (2^30). Sizes divided by it are labelled "Go" in the messages.
constexpr double GIO = 1073741824.0;

// Returns null both when the resource is absent and when its text is not valid JSON. Parsing with
// exceptions turned off yields a discarded value instead of throwing.
nlohmann::json charger_table() {
  auto octets = ressource_embarquee("donnees/regles.json");
  if (!octets) return nullptr;
  auto v = nlohmann::json::parse(octets->begin(), octets->end(), nullptr, false);
  return v.is_discarded() ? nlohmann::json(nullptr) : v;
}

// table[cle] when the table is an object holding it, else null.
const nlohmann::json& cle_table(const nlohmann::json& objet, std::string_view cle) {
  // A single static null lets callers chain lookups such as cle_table(cle_table(...), ...) and
  // keep the returned reference for as long as they like.
  static const nlohmann::json nul;
  if (!objet.is_object()) return nul;
  auto it = objet.find(cle);
  return it == objet.end() ? nul : *it;
}

// Falls back to defaut when the key is absent or holds a non-string value (a number, an array,
// null).
std::string texte_ou(const nlohmann::json& objet, std::string_view cle, std::string defaut) {
  const auto& v = cle_table(objet, cle);
  return v.is_string() ? v.get<std::string>() : defaut;
}

// Sort rank: "block" is 0, "warn" is 1, and everything else, "info" and unknown severities
// included, is 2. Sorting in ascending order therefore puts blocking findings first.
int rang_gravite(std::string_view g) { return g == "block" ? 0 : g == "warn" ? 1 : 2; }

// Formats with one decimal and swaps the point for a comma: 3.5 GiB gives "3,5 Go".
std::string taille_go(double gio) {
  std::string t = fmt::format("{:.1f} Go", gio);
  std::replace(t.begin(), t.end(), '.', ',');
  return t;
}

// Lowercases all controller names joined by spaces. Each table trap with at least one pattern
// found as a plain substring adds one finding. Patterns are compared as written, so they must be
// lower-case to match. The evidence lists the original names joined by "; ".
void regle_controleurs(const Inventaire& inv, std::vector<Constat>& c) {
  std::string texte = minuscules(fmt::format("{}", fmt::join(inv.controleurs, " ")));
  const auto& pieges = cle_table(table_regles(), "storage_controller_traps");
  if (!pieges.is_array()) return;
  for (const auto& piege : pieges) {
    const auto& motifs = cle_table(piege, "patterns");
    if (!motifs.is_array()) continue;
    bool trouve = false;
    for (const auto& m : motifs)
      if (m.is_string() && texte.find(m.get<std::string>()) != std::string::npos) trouve = true;
    if (!trouve) continue;
    c.push_back(nouveau_constat(texte_ou(piege, "id", ""), texte_ou(piege, "severity", "warn"),
                                texte_localise(cle_table(piege, "title")), texte_localise(cle_table(piege, "detail")),
                                texte_localise(cle_table(piege, "action")),
                                fmt::format("{}", fmt::join(inv.controleurs, "; "))));
  }
}

// Each flag is compared with true, so only a value known to be true raises a finding.
void regles_firmware_et_disque(const Inventaire& inv, std::vector<Constat>& c) {
  if (inv.secure_boot == true)
    c.push_back(nouveau_constat(
        "firmware.secureboot", "warn", "Secure Boot actif",
        "Ubuntu, Fedora et Mint démarrent avec Secure Boot, mais un pilote tiers (NVIDIA, Wi-Fi DKMS) devra être "
        "signé : mot de passe MOK à l'installation puis confirmation au redémarrage.",
        "Accompagner l'inscription de la clé MOK au premier redémarrage, ou désactiver Secure Boot dans le BIOS si "
        "Windows n'est pas conservé.",
        ""));
  if (inv.demarrage_rapide == true)
    c.push_back(nouveau_constat(
        "firmware.faststartup", "warn", "Démarrage rapide de Windows actif",
        "Windows met le disque en hibernation : Linux refuse alors d'écrire sur les partitions NTFS.",
        "Désactiver le démarrage rapide (Options d'alimentation > Choisir l'action des boutons) AVANT un dual-boot.",
        ""));
  // Both strings must match exactly as the inventory stores them.
  if (inv.firmware == "UEFI" && inv.schema == "MBR")
    c.push_back(nouveau_constat(
        "firmware.mixed", "warn", "Firmware UEFI mais disque partitionné en MBR",
        "Windows a été installé en mode legacy sur une machine UEFI ; un dual-boot mélangeant les deux modes ne "
        "marche pas.",
        "Si Windows reste : démarrer la clé dans le même mode (legacy). Sinon : UEFI pur et disque en GPT.", ""));
  if (inv.bitlocker == true)
    c.push_back(nouveau_constat(
        "storage.bitlocker", "block", "BitLocker actif : disque chiffré",
        "Linux ne pourra ni lire les données, ni redimensionner la partition ; un partitionnement forcé les rendrait "
        "irrécupérables.",
        "Déchiffrer complètement le disque depuis Windows et attendre la fin AVANT toute installation. Garder la clé "
        "de récupération.",
        ""));
  // Only the volume whose name equals the system drive is checked, both compared in upper case so
  // "c:" matches "C:". The loop stops at the first match.
  std::string lecteur = majuscules(inv.lecteur_systeme);
  for (const auto& [nom, libre] : inv.volumes) {
    if (majuscules(nom) != lecteur) continue;
    double gio = static_cast<double>(libre) / GIO;
    // A zero free size counts as unknown and is skipped. Below 40 GiB the finding warns, below 25
    // it blocks: 30 GiB free gives "warn", 20 gives "block". The title rounds to whole Go.
    if (libre != 0 && gio < 40.0)
      c.push_back(nouveau_constat(
          "storage.space", gio < 25.0 ? "block" : "warn",
          fmt::format("Espace libre insuffisant pour un dual-boot ({:.0f} Go)", gio),
          "Un Linux confortable demande 30 à 50 Go, et Windows a besoin d'au moins 20 Go libres pour ses mises à "
          "jour.",
          "Libérer de l'espace, ou renoncer au dual-boot et dédier le disque à Linux.", lecteur));
    break;
  }
}

void regles_systeme(const Inventaire& inv, std::vector<Constat>& c) {
  std::string phrase;
  // Only these four family strings produce a sentence. Any other family, or an empty one, leaves
  // phrase empty and skips the end-of-support finding.
  if (inv.os_famille == "7") phrase = "Windows 7 n'est plus mis à jour depuis janvier 2020.";
  else if (inv.os_famille == "8") phrase = "Windows 8 n'est plus mis à jour depuis janvier 2016.";
  else if (inv.os_famille == "8.1") phrase = "Windows 8.1 n'est plus mis à jour depuis janvier 2023.";
  else if (inv.os_famille == "10") phrase = "Windows 10 n'est plus mis à jour depuis octobre 2025.";
  if (!phrase.empty())
    c.push_back(nouveau_constat("os.eol", "info", fmt::format("Windows {} : fin de support", inv.os_famille),
                                fmt::format("{} La machine ne reçoit plus de correctifs de sécurité.", phrase), "",
                                inv.os_nom));
  if (!inv.imprimantes.empty()) {
    // The title counts every printer, but the evidence lists at most the first six names. Ten
    // printers give "10 imprimante(s)" followed by six names.
    std::vector<std::string> six(inv.imprimantes.begin(),
                                 inv.imprimantes.begin() + std::min<std::size_t>(6, inv.imprimantes.size()));
    c.push_back(nouveau_constat(
        "printer.check", "info", fmt::format("{} imprimante(s) à vérifier", inv.imprimantes.size()),
        "Les imprimantes réseau récentes marchent sans pilote (IPP Everywhere). Pour les modèles USB anciens, le "
        "support dépend du modèle.",
        "Vérifier chaque modèle dans la base OpenPrinting (openprinting.org) avant de promettre son fonctionnement "
        "au client.",
        fmt::format("{}", fmt::join(six, ", "))));
  }
}

// CPU findings require a CPU name. The three cases are exclusive, so a 64-bit CPU under a 64-bit
// system raises nothing. Memory findings are independent of the CPU ones.
void regles_processeur_memoire(const Inventaire& inv, std::vector<Constat>& c) {
  if (!inv.cpu.empty()) {
    auto [capacite, certitude] = verdict_cpu_64(inv);
    // os32 looks for "32" anywhere in the architecture text. verdict_cpu_64 reports "certain" only
    // when that text contains "64", so the 64-bit-but-32-bit-system finding normally carries the
    // "to confirm" suffix.
    bool os32 = inv.os_arch.find("32") != std::string::npos;
    if (capacite == Capacite64::Non)
      c.push_back(nouveau_constat(
          "cpu.32bit", "warn", "Processeur 32 bits : choix de distributions très restreint",
          "Ubuntu, Linux Mint et Fedora ne publient plus d'image 32 bits depuis 2019. Seules quelques distributions "
          "(MX Linux, antiX, Debian) restent installables sur cette machine.",
          "Retenir une distribution de la liste 32 bits proposée, et confirmer en démarrant sa clé d'installation "
          "avant de toucher au disque.",
          inv.cpu));
    else if (capacite == Capacite64::Inconnue)
      c.push_back(nouveau_constat(
          "cpu.bits_unknown", "warn", "Impossible de déterminer si le processeur gère le 64 bits",
          "Windows est installé en 32 bits, et il ne renseigne alors pas la largeur réelle du processeur.",
          "Démarrer une clé d'installation 64 bits en session live : si elle démarre, la machine gère le 64 bits.",
          inv.cpu));
    else if (os32)
      c.push_back(nouveau_constat(
          "cpu.64bit_but_os32", "info", "Processeur 64 bits bridé par un Windows 32 bits",
          fmt::format("La machine peut recevoir un Linux 64 bits et exploiter toute sa mémoire{}.",
                      certitude == "certain"
                          ? ""
                          : " (déduit du modèle de processeur, à confirmer en session live)"),
          "", inv.cpu));
  }
  // Zero RAM means unknown, so no memory finding is raised. Below 2.5 GiB the finding warns and
  // below 4.5 it informs: 2 GiB gives "ram.very_low", 4 GiB gives "ram.low", 8 GiB gives nothing.
  if (inv.ram != 0) {
    double gio = static_cast<double>(inv.ram) / GIO;
    std::string taille = taille_go(gio);
    if (gio < 2.5)
      c.push_back(nouveau_constat(
          "ram.very_low", "warn", fmt::format("Mémoire vive très limitée ({})", taille),
          "Un bureau moderne (GNOME, KDE, Cinnamon) sera inutilisable à cette capacité dès qu'un navigateur sera "
          "ouvert.",
          "S'en tenir à un bureau très léger (antiX, Lubuntu, MX Linux XFCE), ou ajouter de la mémoire.", taille));
    else if (gio < 4.5)
      c.push_back(nouveau_constat(
          "ram.low", "info", fmt::format("Mémoire vive limitée ({})", taille),
          "Suffisant pour un bureau léger, insuffisant pour un bureau complet avec de nombreux onglets.",
          "Préférer un bureau XFCE ou LXQt.", taille));
  }
}

// Picks a vendor word. The card's PCI key is first looked up in the table's "gpu_vendors" map,
// which may also return the virtual-machine words tested in regles_graphiques. Otherwise the word
// comes from substrings of the lowercased vendor plus name, tested in the order shown, with
// "inconnu" as the last resort.
std::string mot_vendeur_gpu(const Carte& carte) {
  if (carte.pci) {
    const auto& v = cle_table(cle_table(table_regles(), "gpu_vendors"), *carte.pci);
    if (v.is_string()) return v.get<std::string>();
  }
  std::string t = minuscules(carte.vendeur + " " + carte.nom);
  auto a = [&](std::string_view m) { return t.find(m) != std::string::npos; };
  if (a("nvidia") || a("geforce") || a("quadro")) return "nvidia";
  // The trailing space in "ati " stops it from matching inside words such as "corporation".
  if (a("amd") || a("ati ") || a("radeon")) return "amd";
  if (a("intel")) return "intel";
  return "inconnu";
}

// Adds one finding per card, chosen by its vendor word. The words are also collected for a
// dual-graphics check at the end. A card whose word is "inconnu", or any other unlisted word, adds
// no per-card finding.
void regles_graphiques(const Inventaire& inv, std::vector<Constat>& c) {
  std::vector<std::string> vendeurs;
  for (const auto& carte : inv.gpus) {
    std::string vendeur = mot_vendeur_gpu(carte);
    vendeurs.push_back(vendeur);
    const std::string& sujet = carte.nom;
    if (vendeur == "amd") {
      c.push_back(nouveau_constat("gpu.amd.native", "info", "Graphiques AMD/ATI : gérés nativement",
                                  "Les pilotes amdgpu et radeon sont intégrés au noyau ; aucun pilote propriétaire à "
                                  "installer.",
                                  "", sujet));
    } else if (vendeur == "qemu" || vendeur == "vmware" || vendeur == "microsoft") {
      c.push_back(nouveau_constat("gpu.virtual", "info", "Carte graphique virtuelle",
                                  "Machine virtuelle détectée : l'audit matériel ne reflète pas une machine physique.",
                                  "", sujet));
    } else if (vendeur == "intel") {
      // A case-insensitive whole word "arc" in the card name selects the newer-kernel warning.
      if (correspond(compiler_motif("(?i)\\barc\\b"), carte.nom))
        c.push_back(nouveau_constat(
            "gpu.intel.arc", "warn", "Carte Intel Arc : noyau récent requis",
            "Le pilote Xe des cartes Arc n'est mature qu'à partir du noyau 6.2.",
            "Choisir une distribution à noyau récent (Fedora, Ubuntu récent) plutôt qu'une LTS ancienne.", sujet));
      else
        c.push_back(nouveau_constat("gpu.intel.native", "info", "Graphiques Intel : gérés nativement",
                                    "Le pilote i915 est intégré au noyau. Rien à installer.", "", sujet));
    } else if (vendeur == "nvidia") {
      // Resolves the card's series (e.g. 1060 becomes 1000), then scans the table's generations in
      // order for the first whose "series" array holds it. Negative or non-integer entries are
      // skipped. With no series, or no matching generation, the generic unknown-model warning
      // follows.
      const nlohmann::json* generation = nullptr;
      if (auto serie = serie_gpu(carte.nom)) {
        const auto& generations = cle_table(table_regles(), "nvidia_generations");
        if (generations.is_array()) {
          for (const auto& g : generations) {
            const auto& series = cle_table(g, "series");
            if (!series.is_array()) continue;
            for (const auto& s : series)
              if (s.is_number_integer() && s.get<std::int64_t>() >= 0 &&
                  static_cast<std::uint64_t>(s.get<std::int64_t>()) == *serie)
                generation = &g;
            if (generation) break;
          }
        }
      }
      // The generation's "severity" chooses the wording. Only "info" gives the current-driver
      // message; any other value, including a missing one, gives the abandoned-driver warning. An
      // empty "id" leaves only the fixed id prefix.
      if (generation) {
        std::string id = "gpu.nvidia." + texte_ou(*generation, "id", "");
        std::string pilote = texte_ou(*generation, "driver", "");
        std::string libelle = texte_localise(cle_table(*generation, "label"));
        if (texte_ou(*generation, "severity", "") == "info")
          c.push_back(nouveau_constat(
              id, "info", fmt::format("Carte NVIDIA récente : pilote {} disponible", pilote),
              fmt::format("{}. Pilote propriétaire actuel, installable via le gestionnaire de pilotes.", libelle),
              "Installer le pilote NVIDIA proposé par la distribution après l'installation.", sujet));
        else
          c.push_back(nouveau_constat(
              id, "warn", fmt::format("Carte NVIDIA ancienne : pilote {}, abandonné", pilote),
              fmt::format("{}. Cette génération n'est plus gérée par les pilotes NVIDIA actuels ; le pilote libre "
                          "nouveau fonctionne sans 3D sérieuse.",
                          libelle),
              "Rester en session X11 avec le pilote figé, ou accepter le pilote libre si la machine ne sert pas à "
              "la 3D.",
              sujet));
      } else {
        c.push_back(nouveau_constat(
            "gpu.nvidia.unknown", "warn", "Carte NVIDIA : pilote propriétaire à installer",
            "Modèle non reconnu par la table interne. Les cartes NVIDIA demandent le pilote propriétaire pour la 3D.",
            "Vérifier la génération exacte de la carte sur le site de NVIDIA (nvidia.com) avant de choisir la "
            "distribution.",
            sujet));
      }
    }
  }
  // Checked across all cards, so a single card never triggers the warning, and neither do several
  // cards with the same word.
  bool nvidia = std::find(vendeurs.begin(), vendeurs.end(), "nvidia") != vendeurs.end();
  bool intel = std::find(vendeurs.begin(), vendeurs.end(), "intel") != vendeurs.end();
  if (nvidia && intel)
    c.push_back(nouveau_constat(
        "gpu.optimus", "warn", "Portable NVIDIA Optimus (double carte graphique)",
        "La commutation Intel / NVIDIA se fait par PRIME sous Linux, moins transparente que sous Windows ; "
        "l'autonomie peut baisser.",
        "Installer le pilote NVIDIA propriétaire et vérifier l'autonomie ; désactiver la carte dédiée dans le BIOS si "
        "inutile.",
        ""));
}

// Each wireless card gets exactly one finding. It is "unknown" when the card has no PCI key or the
// key is not in "wifi_vendors"; otherwise it takes the entry's severity. doute records whether any
// card's support is uncertain, meaning unknown or not "info".
void regles_wifi(const Inventaire& inv, std::vector<Constat>& c) {
  bool doute = false;
  for (const auto& carte : inv.reseau) {
    if (!carte.sans_fil) continue;
    const nlohmann::json* entree = nullptr;
    if (carte.pci) {
      const auto& e = cle_table(cle_table(table_regles(), "wifi_vendors"), *carte.pci);
      if (!e.is_null()) entree = &e;
    }
    if (!entree) {
      c.push_back(nouveau_constat("wifi.unknown", "warn", "Carte Wi-Fi de fabricant non reconnu",
                                  "Impossible de garantir le support par le noyau Linux.",
                                  "Tester le Wi-Fi depuis la clé USB en session live AVANT d'installer.", carte.nom));
      doute = true;
      continue;
    }
    // A missing severity counts as "warn". The id takes the first of the vendor's words,
    // lowercased, so vendor "Foo Bar" gives "wifi.foo".
    std::string gravite = texte_ou(*entree, "severity", "warn");
    std::string vendeur = texte_ou(*entree, "vendor", "?");
    const auto m = mots(vendeur);
    std::string id = "wifi." + (m.empty() ? std::string() : minuscules(m[0]));
    std::string titre = gravite == "info"    ? fmt::format("Wi-Fi {} : géré nativement", vendeur)
                        : gravite == "block" ? fmt::format("Wi-Fi {} : ne fonctionnera pas immédiatement", vendeur)
                                             : fmt::format("Wi-Fi {} : support à vérifier", vendeur);
    std::string action = gravite == "info" ? ""
                                           : "Vérifier le Wi-Fi en session live avant d'installer ; prévoir un câble "
                                             "réseau ou un partage de connexion par téléphone USB.";
    c.push_back(nouveau_constat(id, gravite, titre, texte_localise(cle_table(*entree, "note")), action, carte.nom));
    if (gravite != "info") doute = true;
  }
  // all_of is true on an empty list, but only a wireless card can set doute. The blocking finding
  // therefore needs at least one uncertain wireless card and no card that is not wireless.
  bool tout_sans_fil = std::all_of(inv.reseau.begin(), inv.reseau.end(), [](const Carte& k) { return k.sans_fil; });
  if (doute && tout_sans_fil)
    c.push_back(nouveau_constat(
        "net.no_fallback", "block", "Wi-Fi incertain et aucune carte Ethernet",
        "Sans port réseau filaire, si le Wi-Fi ne marche pas après l'installation, impossible de télécharger le "
        "pilote manquant.",
        "Prévoir un adaptateur USB-Ethernet, ou un téléphone Android en partage de connexion USB, ou les paquets du "
        "pilote sur une clé.",
        ""));
}

}  // namespace

// A function-local static: the table is parsed on the first call only, and that one object is
// returned by reference for the rest of the program.
const nlohmann::json& table_regles() {
  static const nlohmann::json table = charger_table();
  return table;
}

// Every field is taken by value and moved into the aggregate, so callers can pass temporaries or
// freshly formatted strings.
Constat nouveau_constat(std::string id, std::string gravite, std::string titre, std::string detail,
                        std::string action, std::string sujet) {
  return Constat{std::move(id), std::move(gravite), std::move(titre), std::move(detail), std::move(action),
                 std::move(sujet)};
}

// Each string under cle is compiled as a regular expression and tried against texte; the first
// match returns true. A missing key, a non-array value or an array with no strings gives false.
// Patterns are compiled again on every call.
bool correspond_liste_motifs(std::string_view texte, std::string_view cle) {
  const auto& motifs = cle_table(table_regles(), cle);
  if (!motifs.is_array()) return false;
  for (const auto& m : motifs) {
    if (!m.is_string()) continue;
    if (correspond(compiler_motif(m.get<std::string>()), texte)) return true;
  }
  return false;
}

// Order matters. A 64-bit system makes the answer certain. Otherwise the name loses its "(r)",
// "(tm)" and "(c)" marks and is rejoined with single spaces, so "acme(r) chip(tm) 500" becomes
// "acme chip 500". The 32-bit-only families are tested before the 64-bit ones, so a name matching
// both counts as 32-bit. A reported data width of 64 is the last fallback.
std::pair<Capacite64, std::string> verdict_cpu_64(const Inventaire& inv) {
  if (inv.os_arch.find("64") != std::string::npos) return {Capacite64::Oui, "certain"};
  std::string nom = remplacer_motif(compiler_motif("(?i)\\((?:r|tm|c)\\)"), minuscules(inv.cpu), " ");
  nom = fmt::format("{}", fmt::join(mots(nom), " "));
  if (correspond_liste_motifs(nom, "cpu_32bit_only_families")) return {Capacite64::Non, "probable"};
  if (correspond_liste_motifs(nom, "cpu_64bit_families")) return {Capacite64::Oui, "probable"};
  if (inv.data_width == 64) return {Capacite64::Oui, "probable"};
  return {Capacite64::Inconnue, "inconnu"};
}

// Reduces a model name to its series. Memory sizes such as "6GB" are removed first so they are not
// read as the number. Then the first 3- or 4-digit number, optionally after a prefix, is taken.
// Values from 1600 to 1699 give 1600, values below 1000 round down to hundreds, and the rest round
// down to thousands. So "Card 1060 6GB" gives 1000, "Card 1660" gives 1600 and "Card 730" gives
// 700.
std::optional<std::uint64_t> serie_gpu(std::string_view nom) {
  std::string sans_memoire = remplacer_motif(compiler_motif("(?i)\\b\\d+\\s*GB\\b"), nom, " ");
  auto m = chercher_motif(compiler_motif("(?i)\\b(?:GTX|RTX|GT|GTS|Quadro\\s*\\w?|MX)?\\s*([0-9]{3,4})\\b"), sans_memoire);
  if (!m || !m->groupes[1]) return std::nullopt;
  std::uint64_t n = nombre_sonde(*m->groupes[1]);
  if (n >= 1600 && n <= 1699) return 1600;
  if (n < 1000) return n / 100 * 100;
  return n / 1000 * 1000;
}

// The groups run in this fixed order. stable_sort keeps that order within each severity rank, so
// findings of equal severity stay in rule order.
std::vector<Constat> constats_inventaire(const Inventaire& inv) {
  std::vector<Constat> c;
  regle_controleurs(inv, c);
  regles_firmware_et_disque(inv, c);
  regles_systeme(inv, c);
  regles_processeur_memoire(inv, c);
  regles_graphiques(inv, c);
  regles_wifi(inv, c);
  std::stable_sort(c.begin(), c.end(),
                   [](const Constat& a, const Constat& b) { return rang_gravite(a.gravite) < rang_gravite(b.gravite); });
  return c;
}

// An inventory with neither a CPU name nor a system name is "inconnu", whatever the findings.
// Otherwise the worst severity present decides, and "info" findings alone give "ok".
std::string verdict_audit(const Inventaire& inv, const std::vector<Constat>& constats) {
  if (inv.cpu.empty() && inv.os_nom.empty()) return "inconnu";
  auto a = [&](std::string_view g) {
    return std::any_of(constats.begin(), constats.end(), [&](const Constat& k) { return k.gravite == g; });
  };
  if (a("block")) return "block";
  if (a("warn")) return "warn";
  return "ok";
}

// Filters the table's distributions by architecture, minimum memory and minimum cores, scores the
// survivors from their tags, and returns the names and reasons of the top three.
std::vector<Distro> distributions_recommandees(const Inventaire& inv) {
  // Zero RAM means unknown: the memory filter and the memory-based tag adjustments are then
  // skipped. Zero cores counts as one for the core filter only.
  double ram = inv.ram == 0 ? 0.0 : static_cast<double>(inv.ram) / GIO;
  std::uint64_t coeurs = inv.coeurs == 0 ? 1 : inv.coeurs;
  // Only a CPU judged not 64-bit selects "i386"; an unknown capability still gets the "x86_64"
  // entries.
  std::string arch = verdict_cpu_64(inv).first == Capacite64::Non ? "i386" : "x86_64";
  bool peu_de_memoire = ram > 0.0 && ram < 4.5;
  // Entries tagged "materiel-recent" gain 2 on a machine with at least 4 cores and 8 GiB, and lose
  // 3 otherwise, including when the core count is unknown.
  int bonus_recent = inv.coeurs >= 4 && ram >= 8.0 ? 2 : -3;
  bool carte_jeu = false;
  for (const auto& g : inv.gpus) {
    auto s = serie_gpu(g.nom);
    // A series in this list counts as a gaming card, which gives "jeu" entries +2 instead of −4.
    if (s && (*s == 1000 || *s == 1600 || *s == 2000 || *s == 3000 || *s == 4000 || *s == 5000)) carte_jeu = true;
  }
  int bonus_jeu = carte_jeu ? 2 : -4;

  struct Retenue {
    int score;
    std::string nom;
    std::string raison;
  };
  std::vector<Retenue> retenues;
  const auto& distros = cle_table(table_regles(), "distros");
  if (distros.is_array()) {
    for (const auto& d : distros) {
      // An entry without "arch" counts as "x86_64".
      if (texte_ou(d, "arch", "x86_64") != arch) continue;
      const auto& min_ram = cle_table(d, "min_ram_gb");
      // Allows half a GiB of tolerance: 3.6 GiB still passes a min_ram_gb of 4, while 3.4 does
      // not.
      if (ram > 0.0 && min_ram.is_number() && ram + 0.5 < min_ram.get<double>()) continue;
      const auto& min_coeurs = cle_table(d, "min_cores");
      // Only a non-negative integer min_cores is enforced; other types and negative values are
      // ignored.
      if ((min_coeurs.is_number_unsigned() ||
           (min_coeurs.is_number_integer() && min_coeurs.get<std::int64_t>() >= 0)) &&
          coeurs < min_coeurs.get<std::uint64_t>())
        continue;
      // Tags go into a set, so a repeated tag scores once. Tags "debutant" and "leger" score 3 + 4
      // = 7 on a 4 GiB machine, and 3 − 2 = 1 on a 16 GiB, 4-core machine.
      int score = 0;
      const auto& etiquettes = cle_table(d, "tags");
      if (etiquettes.is_array()) {
        std::set<std::string> t;
        for (const auto& e : etiquettes)
          if (e.is_string()) t.insert(e.get<std::string>());
        bool leger = t.count("leger") || t.count("tres-leger");
        if (t.count("debutant")) score += 3;
        if (t.count("windows-like")) score += 2;
        if (peu_de_memoire && leger) score += 4;
        if (ram >= 8.0 && leger) score -= 2;
        if (t.count("materiel-recent")) score += bonus_recent;
        if (t.count("jeu")) score += bonus_jeu;
        if (t.count("intermediaire")) score -= 1;
      }
      retenues.push_back({score, texte_ou(d, "name", ""), texte_localise(cle_table(d, "reason"))});
    }
  }
  // The sort is stable, so equal scores keep table order. At most three entries are returned,
  // fewer if fewer pass the filters.
  std::stable_sort(retenues.begin(), retenues.end(), [](const Retenue& a, const Retenue& b) { return a.score > b.score; });
  std::vector<Distro> choix;
  for (std::size_t k = 0; k < retenues.size() && k < 3; ++k) choix.push_back(Distro{retenues[k].nom, retenues[k].raison});
  return choix;
}

// Every later step reads the inventory, so it is built first, and the verdict also needs the
// findings. The software equivalences depend only on the names.
Audit auditer(const ResultatsSondes& sondes, const std::vector<std::string>& noms_logiciels) {
  Audit audit;
  audit.inventaire = inventaire_depuis_sondes(sondes);
  audit.constats = constats_inventaire(audit.inventaire);
  audit.verdict = verdict_audit(audit.inventaire, audit.constats);
  audit.distributions = distributions_recommandees(audit.inventaire);
  audit.logiciels = equivalences_logiciels(noms_logiciels);
  return audit;
}

// Any verdict other than the three listed, "block" included, yields the blocked sentence.
std::string phrase_verdict_audit(std::string_view verdict) {
  if (verdict == "ok") return "Passage à Linux simple : aucun obstacle détecté.";
  if (verdict == "warn") return "Passage à Linux possible, avec des points d'attention.";
  if (verdict == "inconnu") return "Audit incomplet : les informations sur le matériel n'ont pas pu être lues.";
  return "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.";
}
