/*
 * Builds the list of elements a capture can offer for one profile: known folders and copies inside
 * synced roots, extra folders, browsers, mail, office-suite files, system settings and
 * application-data folders, appended in that order. ajouter_fichiers fills `couverts` with the
 * known folders before ajouter_autres reads it, and the synced roots are added in between, so that
 * order of calls is needed for the extra-folder scan to skip what other elements already copy. The
 * profile's origin sets two flags: only the running user's profile gets registry-based settings
 * and folder redirections, and only a profile of this PC gets machine-wide settings and other
 * drives scanned. The finished list keeps only elements with an existing source or a setting, each
 * id once; mesurer_element later fills an element's file count and size.
 */
#include "elements/catalogue.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <unordered_set>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "elements/autres_dossiers.h"
#include "elements/identifiants.h"
#include "elements/liste_fichiers.h"
#include "elements/navigateurs.h"
#include "plateforme/environnement.h"
#include "socle/utf8.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view note_onedrive = "Dans OneDrive : se resynchronisera en connectant le même compte sur le nouveau PC.";
constexpr std::string_view note_copie_onedrive = "Copie locale OneDrive : peut contenir des fichiers « en ligne seulement ».";

// Metadata with links followed.
fs::file_status statut(const fs::path& chemin) {
  std::error_code e;
  return fs::status(chemin, e);
}

bool existe(const fs::path& chemin) { return fs::exists(statut(chemin)); }
bool dossier_suivi(const fs::path& chemin) { return fs::is_directory(statut(chemin)); }
// These types are left out of captures because reading one can block.
bool special(const fs::file_status& s) {
  return fs::is_fifo(s) || fs::is_socket(s) || fs::is_block_file(s) || fs::is_character_file(s);
}

// The folder's own name, also when its path ends with a separator.
std::string nom_de_dossier(const fs::path& dossier) {
  const std::string nom = texte_chemin(dossier.has_filename() ? dossier.filename() : dossier.parent_path().filename());
  return nom.empty() ? "OneDrive" : nom;
}

// One source only; more can be pushed onto e.sources afterwards, as ajouter_office does for the
// dictionary.
Element element_dossier(std::string id, std::string_view cat, std::string nom, fs::path source, std::string prefixe) {
  Element e = nouvel_element(std::move(id), std::string(cat), std::move(nom));
  e.sources.push_back(SourceElement{std::move(source), std::move(prefixe)});
  return e;
}

// Hands each entry of one folder, in the system's order, to `f` (path, name, lower-cased name). FIFOs,
// sockets and devices are left out: the capture would block on one.
template <typename F>
void entrees_directes(const fs::path& dossier, F f) {
  // Not recursive, and a read error ends the walk without a report.
  std::error_code e;
  fs::directory_iterator it(dossier, e);
  for (; !e && it != fs::directory_iterator(); it.increment(e)) {
    const fs::path chemin = it->path();
    if (special(statut(chemin))) continue;
    const std::string nom = texte_chemin(chemin.filename());
    f(chemin, nom, minuscules(nom));
  }
}

// Every known folder becomes an element and goes into `couverts`, even when it does not exist; the
// existence filter in catalogue_elements removes it later.
void ajouter_fichiers(const fs::path& profil, bool profil_courant, const std::vector<fs::path>& racines,
                      std::vector<Element>& catalogue, std::vector<fs::path>& couverts) {
  for (auto& [label, chemin] : dossiers_connus(profil, profil_courant)) {
    Element e =
        element_dossier(std::string(prefixe_fichiers) + label, cat_fichiers, label, chemin, "fichiers/" + label);
    definir_exclusions(e, exclusions_dossiers_connus());
    // A known folder under a synced root keeps its element but is unticked with a note, since
    // signing in to the same account brings it back.
    if (std::any_of(racines.begin(), racines.end(), [&](const fs::path& r) { return sous_chemin(chemin, r); })) {
      e.note = note_onedrive;
      e.coche = false;
    }
    couverts.push_back(chemin);
    catalogue.push_back(std::move(e));
  }
  // Copies of folders inside synced roots are offered only for a profile other than the running
  // one.
  if (profil_courant) return;
  // English and French sub-folder names map to one French label, so "Desktop" and "Bureau" both
  // land under "fichiers/Bureau".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> copies{{
      {"Desktop", "Bureau"}, {"Bureau", "Bureau"}, {"Documents", "Documents"}, {"Pictures", "Images"}, {"Images", "Images"}}};
  // A label that an earlier OneDrive folder holds already is named after this folder, so that both
  // copies are offered and land in folders of their own.
  std::unordered_set<std::string> labels_pris;
  // labels_pris grows only after a whole root is done. Example: root "Sync1" has Desktop, giving
  // label "Bureau"; root "Sync2" also has Desktop and gets "Bureau (Sync2)". Within one root,
  // Desktop and Bureau both keep "Bureau", so they share an id and the final filter keeps the
  // first.
  for (const auto& racine : racines) {
    std::unordered_set<std::string> labels_de_la_racine;
    for (auto [sous_dossier, label_connu] : copies) {
      fs::path dossier = racine / chemin_utf8(sous_dossier);
      if (!dossier_suivi(dossier)) continue;
      std::string label(label_connu), nom = label + " (OneDrive)";
      if (labels_pris.contains(label)) {
        label = fmt::format("{} ({})", label_connu, nom_de_dossier(racine));
        nom = label;
      }
      labels_de_la_racine.insert(std::string(label_connu));
      Element e =
          element_dossier(std::string(prefixe_onedrive) + label, cat_fichiers, nom, dossier, "fichiers/" + label);
      e.note = note_copie_onedrive;
      e.coche = false;
      catalogue.push_back(std::move(e));
    }
    labels_pris.insert(labels_de_la_racine.begin(), labels_de_la_racine.end());
  }
}

// Scans the profile folder, then the root of the profile's drive when its path starts "X:\" (for
// "C:\Users\a" that is "C:\"), then, only for a profile of this PC, the other fixed drives;
// chercher_autres_dossiers drops ids seen twice.
void ajouter_autres(const fs::path& profil, bool profil_de_ce_pc, const std::vector<fs::path>& couverts,
                    std::vector<Element>& catalogue) {
  chercher_autres_dossiers(profil, exclusions_profil(), couverts, catalogue);
  const std::string texte = texte_chemin(profil);
  if (texte.size() > 2 && texte.compare(1, 2, ":\\") == 0)
    chercher_autres_dossiers(chemin_utf8(texte.substr(0, 3)), exclusions_racine_lecteur(), couverts, catalogue);
  if (profil_de_ce_pc)
    for (const auto& racine : lecteurs_a_parcourir())
      chercher_autres_dossiers(racine, exclusions_racine_lecteur(), couverts, catalogue);
}

void ajouter_navigateurs(const fs::path& profil, std::vector<Element>& catalogue) {
  for (const auto& n : navigateurs_connus()) {
    Element e = element_dossier(std::string(prefixe_navigateur) + n.cle, cat_navigateurs,
                                n.nom + " (favoris, historique, extensions)",
                                dossier_navigateur(profil, n), "navigateurs/" + n.cle);
    definir_exclusions(e, exclusions_navigateurs());
    e.processus = {n.programme};
    // The note depends on whether the browser is Chromium-based, whose passwords are handled by a
    // separate element.
    e.note = n.chromium ? "Favoris, historique, extensions. Mots de passe : voir « Mots de passe des sites » plus bas."
                        : "Favoris, historique, extensions et mots de passe.";
    catalogue.push_back(std::move(e));
  }
}

// The .pst and .ost elements gather their files from the direct entries of four folders, matched
// on the lower-cased extension; they are appended even with no source and dropped later if none
// exists.
void ajouter_courriel(const fs::path& local, const fs::path& roaming, const fs::path& documents, bool profil_courant,
                      std::vector<Element>& catalogue) {
  Element pst =
      nouvel_element(std::string(id_courriel_outlook), std::string(cat_courriel), "Outlook — fichiers de données (.pst)");
  pst.note = "Archives et comptes POP. Les comptes IMAP / Exchange / Microsoft 365 se resynchronisent seuls.";
  pst.processus = {"outlook.exe"};
  Element ost = nouvel_element(std::string(id_courriel_ost), std::string(cat_courriel),
                               "Outlook — cache des boîtes (.ost), copie de secours");
  ost.note = "Ne s'ouvre pas sur un autre PC (se recrée en reconnectant le compte). Utile seulement si des courriels "
             "n'existent plus sur le serveur.";
  ost.processus = {"outlook.exe"};
  // The .ost cache starts unticked because it cannot be opened on another PC.
  ost.coche = false;
  for (const fs::path& dossier : {joindre_relatif(local, "Microsoft\\Outlook"), joindre_relatif(roaming, "Microsoft\\Outlook"),
                                  documents / "Outlook Files", documents / "Fichiers Outlook"}) {
    entrees_directes(dossier, [&](const fs::path& chemin, const std::string& nom, const std::string& nom_min) {
      if (nom_min.ends_with(".pst")) pst.sources.push_back(SourceElement{chemin, "courriel/outlook/" + nom});
      if (nom_min.ends_with(".ost")) ost.sources.push_back(SourceElement{chemin, "courriel/ost/" + nom});
    });
  }
  catalogue.push_back(std::move(pst));
  catalogue.push_back(std::move(ost));

  catalogue.push_back(element_dossier(std::string(id_courriel_signatures), cat_courriel, "Outlook — signatures",
                                      joindre_relatif(roaming, "Microsoft\\Signatures"), "courriel/signatures"));
  // The account list is a setting, read from the running user's own configuration, so it is
  // offered only for that profile.
  if (profil_courant) {
    Element comptes = nouvel_element(std::string(id_courriel_comptes), std::string(cat_courriel),
                                     "Outlook — liste des comptes (pour les reconfigurer)");
    comptes.note = "Adresses et serveurs, inscrits au rapport (sans les mots de passe).";
    comptes.reglage = true;
    catalogue.push_back(std::move(comptes));
  }
  Element thunderbird = element_dossier(std::string(id_courriel_thunderbird), cat_courriel,
                                        "Thunderbird (comptes et courriels)",
                                        roaming / "Thunderbird", "courriel/thunderbird");
  // Thunderbird's profile is filtered with the browser exclusions.
  definir_exclusions(thunderbird, exclusions_navigateurs());
  thunderbird.processus = {"thunderbird.exe"};
  catalogue.push_back(std::move(thunderbird));
}

void ajouter_office(const fs::path& local, const fs::path& roaming, std::vector<Element>& catalogue) {
  Element notes = element_dossier(
      std::string(id_office_pensebetes), cat_office, "Pense-bêtes (Sticky Notes)",
      joindre_relatif(local, "Packages\\Microsoft.MicrosoftStickyNotes_8wekyb3d8bbwe\\LocalState"), "office/pensebetes");
  notes.note = "Aussi synchronisés si l'utilisateur se connecte à son compte Microsoft.";
  notes.processus = {"Microsoft.Notes.exe"};
  catalogue.push_back(std::move(notes));

  Element modeles = element_dossier(std::string(id_office_modeles), cat_office,
                                    "Modèles Word et Office (Normal.dotm…)",
                                    joindre_relatif(roaming, "Microsoft\\Templates"), "office/modeles");
  modeles.processus = {"winword.exe"};
  catalogue.push_back(std::move(modeles));

  Element dico = element_dossier(std::string(id_office_dictionnaire), cat_office,
                                 "Dictionnaire personnel et corrections automatiques",
                                 joindre_relatif(roaming, "Microsoft\\UProof"), "office/uproof");
  dico.sources.push_back(SourceElement{joindre_relatif(roaming, "Microsoft\\Proof"), "office/proof"});
  dico.processus = {"winword.exe", "outlook.exe"};
  catalogue.push_back(std::move(dico));

  Element blocs = element_dossier(std::string(id_office_blocs), cat_office, "Blocs de construction Word (QuickParts)",
                                  joindre_relatif(roaming, "Microsoft\\Document Building Blocks"), "office/blocs");
  blocs.processus = {"winword.exe"};
  catalogue.push_back(std::move(blocs));

  Element saisie = nouvel_element(std::string(id_office_autocomplete), std::string(cat_office),
                                  "Outlook — saisie semi-automatique des adresses");
  saisie.note = "Copiée dans Documents\\Fichiers Outlook ; marche à suivre dans le rapport.";
  saisie.processus = {"outlook.exe"};
  // Only files whose lower-cased name starts with "stream_autocomplete" are taken; a missing
  // folder leaves the element without sources, so the final filter drops it.
  entrees_directes(joindre_relatif(local, "Microsoft\\Outlook\\RoamCache"),
                   [&](const fs::path& chemin, const std::string& nom, const std::string& nom_min) {
                     if (nom_min.starts_with("stream_autocomplete"))
                       saisie.sources.push_back(SourceElement{chemin, "office/autocomplete/" + nom});
                   });
  catalogue.push_back(std::move(saisie));

  catalogue.push_back(element_dossier(std::string(id_office_polices), cat_office,
                                      "Polices installées par l'utilisateur",
                                      joindre_relatif(local, "Microsoft\\Windows\\Fonts"), "office/polices"));
}

// `reglage` set to true keeps the element in the catalogue even though it has no source to copy.
Element reglage(std::string id, std::string nom, std::string note) {
  Element e = nouvel_element(std::move(id), std::string(cat_reglages), std::move(nom));
  e.note = std::move(note);
  e.reglage = true;
  return e;
}

void ajouter_reglages(const fs::path& roaming, bool profil_courant, bool profil_de_ce_pc, std::vector<Element>& catalogue) {
  // The wallpaper is offered for the running user, or for another profile when its transcoded
  // wallpaper file exists.
  if (profil_courant || existe(joindre_relatif(roaming, "Microsoft\\Windows\\Themes\\TranscodedWallpaper")))
    catalogue.push_back(reglage(std::string(id_reglages_fond), "Fond d'écran", ""));
  // The remaining settings describe this machine, so a profile from an old disk gets only the
  // wallpaper.
  if (!profil_de_ce_pc) return;
  catalogue.push_back(reglage(std::string(id_reglages_wifi), "Réseaux Wi-Fi (avec mots de passe)",
                              "Mots de passe chiffrés dans la migration."));
  if (profil_courant)
    catalogue.push_back(reglage(std::string(id_reglages_imprimantes), "Imprimantes",
                                "Les imprimantes réseau sont recréées ; un pilote manquant est signalé."));
  catalogue.push_back(reglage(std::string(id_reglages_logiciels), "Inventaire des logiciels (pour les réinstaller)",
                              "Liste winget + registre : réinstallation automatique sur le nouveau PC. winget est "
                              "installé s'il manque (Internet)."));
  Element audit = reglage(std::string(id_reglages_auditlinux), "Audit pour un passage à Linux",
                          "Matériel, points bloquants, distributions conseillées et équivalents Linux des logiciels.");
  // The Linux audit starts unticked.
  audit.coche = false;
  catalogue.push_back(std::move(audit));
}

}  // namespace

// Collects synced-folder roots from three environment variables, keeping only values inside this
// profile, plus any folder of the profile whose lower-cased name starts with "onedrive".
std::vector<fs::path> racines_onedrive(const fs::path& profil) {
  std::vector<fs::path> racines;
  for (const char* variable : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    auto valeur = variable_environnement(variable);
    if (valeur && !valeur->empty() && sous_chemin(chemin_utf8(*valeur), profil)) racines.push_back(chemin_utf8(*valeur));
  }
  std::error_code e;
  fs::directory_iterator it(profil, e);
  for (; !e && it != fs::directory_iterator(); it.increment(e)) {
    const fs::path chemin = it->path();
    if (minuscules(texte_chemin(chemin.filename())).starts_with("onedrive") && dossier_suivi(chemin))
      racines.push_back(chemin);
  }
  // Sorting puts identical paths found both by a variable and by the listing next to each other,
  // so comparing each root with the last one kept removes the repeats.
  std::stable_sort(racines.begin(), racines.end());
  std::vector<fs::path> uniques;
  for (auto& r : racines)
    if (uniques.empty() || !meme_chemin(uniques.back(), r)) uniques.push_back(std::move(r));
  return uniques;
}

std::vector<Element> catalogue_elements(const fs::path& profil, OrigineProfil origine) {
  const bool profil_courant = origine == OrigineProfil::Courant;
  // Every origin except AncienDisque counts as a profile of this PC; the running user's profile is
  // both.
  const bool profil_de_ce_pc = origine != OrigineProfil::AncienDisque;
  const fs::path local = joindre_relatif(profil, "AppData\\Local");
  const fs::path roaming = joindre_relatif(profil, "AppData\\Roaming");
  const fs::path documents = dossier_connu(profil, profil_courant, "Documents");
  const std::vector<fs::path> racines = racines_onedrive(profil);

  std::vector<Element> catalogue;
  std::vector<fs::path> couverts;
  ajouter_fichiers(profil, profil_courant, racines, catalogue, couverts);
  // The synced roots join `couverts` after ajouter_fichiers, so the extra-folder scan also skips
  // any folder that holds one.
  couverts.insert(couverts.end(), racines.begin(), racines.end());
  ajouter_autres(profil, profil_de_ce_pc, couverts, catalogue);
  ajouter_navigateurs(profil, catalogue);
  ajouter_courriel(local, roaming, documents, profil_courant, catalogue);
  ajouter_office(local, roaming, catalogue);
  ajouter_reglages(roaming, profil_courant, profil_de_ce_pc, catalogue);
  ajouter_elements_appdata(profil, profil_courant, catalogue);

  // Keep what has something to copy, each id once: two elements of one id would write the same paths.
  std::vector<Element> gardes;
  std::unordered_set<std::string> ids;
  for (auto& e : catalogue) {
    bool utile = e.reglage || std::any_of(e.sources.begin(), e.sources.end(),
                                          [](const SourceElement& s) { return existe(s.chemin); });
    if (utile && ids.insert(e.id).second) gardes.push_back(std::move(e));
  }
  return gardes;
}

// `arret_mesure` is handed on to compter_fichiers unchanged, and `ecartes` may be null. The totals
// replace the element's previous counts instead of adding to them.
void mesurer_element(Element& element, const std::atomic<bool>* arret_mesure, const FichiersEcartes* ecartes) {
  std::uint64_t fichiers = 0, taille = 0;
  for (const auto& source : element.sources) {
    const fs::file_status s = statut(source.chemin);
    // Folders are counted recursively, minus the element's exclusions; a missing source or one of
    // another type adds nothing.
    if (fs::is_directory(s)) {
      const CompteFichiers c = compter_fichiers(source.chemin, element.exclusions, arret_mesure, ecartes);
      fichiers += c.fichiers;
      taille += c.octets;
    } else if (fs::is_regular_file(s)) {
      std::error_code e;
      auto octets = fs::file_size(source.chemin, e);
      // A file whose size cannot be read, or that `ecartes` holds at that size, is not counted.
      if (e || (ecartes && ecartes->contient(source.chemin, octets))) continue;
      ++fichiers;
      taille += octets;
    }
  }
  element.fichiers = fichiers;
  element.taille = taille;
}
