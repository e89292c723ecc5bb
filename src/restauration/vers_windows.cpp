/*
 * Restores the selected elements of a migration folder into one Windows user profile and returns
 * the record the report is built from. restaurer_vers_windows checks the manifest, fills a
 * Restauration with the copy context, the target folders and the record, and walks the selected
 * elements in group order. Restauration::element dispatches on the id's prefix to one method per
 * kind, which copies, sets an earlier profile aside, imports registry files and adds done and
 * to-do lines. A cancel seen between elements or inside the longer loops ends the run with no
 * record. The free functions choose where an outside folder goes, spot system places, order the
 * elements and size a selection.
 */
#include "restauration/vers_windows.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/empreinte.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "elements/controle.h"
#include "elements/identifiants.h"
#include "elements/liste_fichiers.h"
#include "elements/navigateurs.h"
#include "logiciels/inventaire_logiciels.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_exclusif.h"
#include "plateforme/fichiers.h"
#include "plateforme/fond_ecran.h"
#include "plateforme/systeme.h"
#include "reglages/comptes_courriel.h"
#include "reglages/restaurer_imprimantes.h"
#include "reglages/restaurer_wifi.h"
#include "restauration/copie.h"
#include "restauration/fichier_reg.h"
#include "restauration/garde_maison.h"
#include "restauration/mots_de_passe.h"
#include "restauration/validation.h"
#include "secret/scelle.h"
#include "socle/utf8.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

// Time limit passed to each run of reg.exe, for font registration and registry import.
constexpr std::uint64_t delai_reg = 120;
// A registry export of one application's key.
constexpr std::uint64_t taille_max_reg = 256ull * 1024 * 1024;

// Whether `id` is among the selected ids, by linear search.
bool selectionne(const std::vector<std::string>& elements, std::string_view id) {
  return std::find(elements.begin(), elements.end(), id) != elements.end();
}

// Sort key of ordre_restauration: settings come after files, browsers and mail, and application
// data comes last.
int groupe(std::string_view id) {
  if (id.starts_with(prefixe_reglages)) return 1;
  if (id.starts_with(prefixe_appdata)) return 2;
  return 0;
}


// The state of one restore run, shared by the per-kind methods. `contexte` keeps pointers to this
// object's `controle` and `garde`, so the object must stay where restaurer_vers_windows built it
// for the whole run.
struct Restauration {
  fs::path dossier;
  Manifeste manifeste;  // checked copy
  fs::path profil;
  bool profil_courant = false;
  std::optional<std::string> code;
  // Borrowed, so it must outlive the run; the cancel flag and the journal are reached through it.
  Progression& progression;

  // Expected file hashes read from the folder's control file, if any; without it no registry file
  // is imported.
  std::optional<Controle> controle;
  ContexteCopie contexte;
  // Guard of the target profile, passed to copier_dans_maison and lien_refuse; the copy context
  // points to it.
  GardeMaison garde;
  // Target folders set once per run from the profile.
  fs::path local, roaming, documents, images, outlook;
  BilanRestauration bilan;
  // Applications restored whole, reported together in one line at the end.
  std::uint64_t appdata = 0;
  std::uint64_t copies = 0;  // files copied by the whole run
  const ManElement* courant = nullptr;  // the element being restored

  explicit Restauration(Progression& p) : progression(p) {}

  void fait(std::string titre, std::string detail) { bilan.faits.push_back({std::move(titre), std::move(detail)}); }
  // The line of an element made of copies: its detail, or what was left out and why.
  void ligne(std::string titre, std::string detail, const BilanCopieElement& copie) {
    // When the capture counted files that the copy did not find, the element's line becomes an
    // error line instead of the usual copy summary.
    if (auto absents = courant ? fichiers_absents(*courant, copie) : std::nullopt) {
      bilan.faits.push_back(ElementFait{std::move(titre), fmt::format("non restauré : {}", *absents), true});
      return;
    }
    bilan.faits.push_back(ligne_copie(std::move(titre), std::move(detail), copie));
  }
  // The same for a profile restored afresh over one set aside (`garde` says where).
  void ligne_profil(std::string titre, std::string detail, const BilanCopieElement& copie, std::string_view garde) {
    bilan.faits.push_back(ligne_copie_profil(std::move(titre), std::move(detail), copie, garde));
  }
  // The capture counted files for the element and its folder `relatif` holds none: said on its line.
  bool dossier_manquant(const std::string& titre, std::string_view relatif) {
    // Without a current element there is nothing to compare, so the folder counts as present.
    auto absent = courant ? dossier_absent(dossier, *courant, relatif) : std::nullopt;
    if (!absent) return false;
    bilan.faits.push_back(ElementFait{titre, fmt::format("non restauré : {}", *absent), true});
    return true;
  }
  // The folder `relatif`, or one on its way, is a link out of the migration folder: never restored, said on
  // the element's line, before anything of the profile is moved for it.
  bool source_en_lien(const std::string& titre, std::string_view relatif) {
    auto lien = lien_dans(dossier, relatif);
    if (!lien) return false;
    const std::string raison = fmt::format("{} : lien symbolique ignoré", texte_chemin(*lien));
    journal(raison);
    bilan.faits.push_back(ElementFait{titre, fmt::format("non restauré : {}", raison), true});
    return true;
  }
  void a_faire(std::string ligne) { bilan.a_faire.push_back(std::move(ligne)); }
  void journal(std::string ligne) { ajouter_journal(progression, std::move(ligne)); }
  // The technician cancelled: noticed between items, the run then ends without a record.
  bool arrete() const { return progression.annuler.load(); }
  std::optional<Proprietaire> proprietaire() const { return identite_ecriture(&garde); }

  // What the copies did, or none when the job was cancelled.
  std::optional<BilanCopieElement> copier(std::string_view relatif, const fs::path& destination, bool ecraser) {
    // `copies` feeds the run's last check: files copied with no control file get a to-do line.
    auto r = copier_element(contexte, relatif, destination, ecraser);
    if (r.annule) return std::nullopt;
    copies += r.copies;
    return r;
  }

  bool element(const ManElement& e);  // false when cancelled
  bool fichiers(const ManElement& e);
  bool autre(const ManElement& e);
  bool navigateur(const ManElement& e);
  bool fixe(const ManElement& e);
  bool application(const ManElement& e);
  bool polices();
  void wifi();
  void fond();
  // The earlier folder moved aside, with the owner's rights and only in reach of the rule on links: where
  // it went, if it was moved; nothing when it holds files and could not be moved (the element's line
  // says so, and nothing is restored into it).
  std::optional<std::optional<fs::path>> mettre_de_cote_pour(const fs::path& cible, const std::string& titre);
  void registre(const std::string& cle, const std::string& relatif, std::string_view nom);
  void mots_de_passe();
};

// Records the element in `courant` first, since the line helpers read it. The prefixes are tried
// in this order, and any other id goes to fixe.
bool Restauration::element(const ManElement& e) {
  courant = &e;
  if (e.id.starts_with(prefixe_fichiers)) return fichiers(e);
  if (e.id.starts_with(prefixe_autre)) return autre(e);
  if (e.id.starts_with(prefixe_navigateur)) return navigateur(e);
  if (e.id.starts_with(prefixe_appdata)) return application(e);
  return fixe(e);
}

bool Restauration::fichiers(const ManElement& e) {
  // The label is the id after the prefix, with every leading "od." removed as validation did;
  // "od.od.Bureau" becomes "Bureau".
  std::string_view label = std::string_view(e.id).substr(prefixe_fichiers.size());
  while (label.starts_with("od.")) label.remove_prefix(3);
  // dossier_connu resolves the label to the profile's folder of that name; the copy does not
  // overwrite files already there.
  const fs::path cible = dossier_connu(profil, profil_courant, label);
  auto n = copier(fmt::format("fichiers/{}", label), cible, false);
  if (!n) return false;
  ligne(fmt::format("Fichiers — {}", label), fmt::format("{} fichier(s) copié(s) dans {}", n->copies, texte_chemin(cible)),
        *n);
  return true;
}

bool Restauration::autre(const ManElement& e) {
  // An element without a prefix has nothing to copy and is passed over; only the first prefix is
  // copied.
  if (e.prefixes.empty()) return true;
  const fs::path cible = cible_autre_dossier(e, manifeste.profil, profil, documents);
  // The folder's own place differs from the target only when it was judged a system or start-up
  // place, so the technician is told where the copy went instead.
  if (auto place = place_propre_windows(e, manifeste.profil, profil); place && *place != cible)
    a_faire(fmt::format("{} : emplacement système ou de démarrage, dossier copié dans {}", texte_chemin(*place),
                        texte_chemin(cible)));
  auto n = copier(e.prefixes.front(), cible, false);
  if (!n) return false;
  ligne(fmt::format("Dossier — {}", chemin_texte(cible)), fmt::format("{} fichier(s) dans {}", n->copies, texte_chemin(cible)),
        *n);
  return true;
}

bool Restauration::navigateur(const ManElement& e) {
  const std::string cle = e.id.substr(prefixe_navigateur.size());
  const Navigateur* ligne = navigateur_par_cle(cle);
  // Unknown browser keys are passed over without a line.
  if (!ligne) return true;
  const fs::path cible = dossier_navigateur(profil, *ligne);
  // Nothing to put in its place: the profile of the new PC stays where it is.
  const std::string source = fmt::format("navigateurs/{}", cle);
  if (source_en_lien(ligne->nom, source) || dossier_manquant(ligne->nom, source)) return true;
  // An empty outer value means an earlier profile could not be set aside: the line says so and
  // nothing is copied. An empty inner value means nothing was set aside, and the copy goes ahead.
  const auto de_cote = mettre_de_cote_pour(cible, ligne->nom);
  if (!de_cote) return true;
  const auto& cote = *de_cote;
  // Overwrites, since the earlier profile is already out of the way.
  auto n = copier(source, cible, true);
  if (!n) return false;
  const std::string garde = cote ? fmt::format(" ; ancien profil gardé dans {}", chemin_texte(*cote)) : "";
  ligne_profil(ligne->nom, fmt::format("{} fichier(s) restauré(s){}", n->copies, garde), *n, garde);
  // Chromium-based browsers get the sign-in to-do unless the manifest lists a password file for
  // this key.
  if (ligne->chromium && !selectionne(manifeste.mots_de_passe, cle))
    a_faire(fmt::format("{} : se connecter au compte du navigateur pour récupérer les mots de passe (ils ne suivent "
                        "pas d'un Windows à l'autre).",
                        ligne->nom));
  return true;
}

// The fixed ids; ids of no rule are passed over.
bool Restauration::fixe(const ManElement& e) {
  const std::string& id = e.id;
  // Copies one folder and writes its line, with `avec_dossier` adding the target to the detail; it
  // returns false only on cancel.
  auto simple = [&](std::string_view relatif, const fs::path& cible, bool ecraser, std::string titre,
                    bool avec_dossier) {
    auto n = copier(relatif, cible, ecraser);
    if (!n) return false;
    ligne(std::move(titre),
          avec_dossier ? fmt::format("{} fichier(s) dans {}", n->copies, texte_chemin(cible))
                       : fmt::format("{} fichier(s)", n->copies),
          *n);
    return true;
  };
  if (id == id_courriel_outlook) {
    // The .pst files go to Documents\Fichiers Outlook without overwriting; the to-do on opening
    // them follows only when they were in the migration folder.
    if (!simple("courriel/outlook", outlook, false, "Outlook (.pst)", true)) return false;
    // Its files missing from the migration folder: nothing to open, said on the line alone (here and below).
    if (dossier_absent(dossier, e, "courriel/outlook")) return true;
    a_faire(
        "Outlook : Fichier > Ouvrir et exporter > Ouvrir un fichier de données Outlook, puis choisir les .pst dans "
        "Documents\\Fichiers Outlook.");
  } else if (id == id_courriel_ost) {
    return simple("courriel/ost", outlook / "Copie de secours (OST)", false, "Outlook (.ost, secours)", true);
  } else if (id == id_courriel_signatures) {
    return simple("courriel/signatures", roaming / "Microsoft" / "Signatures", false, "Signatures Outlook", false);
  } else if (id == id_courriel_thunderbird) {
    const fs::path cible = roaming / "Thunderbird";
    // Same steps as a browser profile: a link or a missing folder ends with the line alone, then
    // the earlier profile is set aside before an overwriting copy.
    if (source_en_lien("Thunderbird", "courriel/thunderbird") || dossier_manquant("Thunderbird", "courriel/thunderbird"))
      return true;
    const auto cote = mettre_de_cote_pour(cible, "Thunderbird");
    if (!cote) return true;
    auto n = copier("courriel/thunderbird", cible, true);
    if (!n) return false;
    const std::string garde = *cote ? " (ancien profil mis de côté)" : "";
    ligne_profil("Thunderbird", fmt::format("{} fichier(s) restauré(s){}", n->copies, garde), *n, garde);
  } else if (id == id_courriel_comptes) {
    if (dossier_manquant("Comptes de courriel", "reglages/comptes-courriel.json")) return true;
    // The list is kept in the record, where the report prints it as a table.
    bilan.comptes = lire_comptes_courriel(dossier);
    fait("Comptes de courriel", fmt::format("{} compte(s) à reconfigurer, liste au rapport", bilan.comptes.size()));
    if (!bilan.comptes.empty())
      a_faire("Outlook : ajouter les comptes de la liste du rapport (Fichier > Ajouter un compte).");
  } else if (id == id_office_blocs) {
    return simple("office/blocs", roaming / "Microsoft" / "Document Building Blocks", true,
                  "Blocs de construction Word", false);
  } else if (id == id_office_modeles) {
    return simple("office/modeles", roaming / "Microsoft" / "Templates", true, "Modèles Office", false);
  } else if (id == id_office_dictionnaire) {
    // Two folders make one element: both copies must finish, then their counts are summed into one
    // line.
    auto n1 = copier("office/uproof", roaming / "Microsoft" / "UProof", true);
    if (!n1) return false;
    auto n2 = copier("office/proof", roaming / "Microsoft" / "Proof", true);
    if (!n2) return false;
    *n1 += *n2;
    ligne("Dictionnaire personnel", fmt::format("{} fichier(s)", n1->copies), *n1);
  } else if (id == id_office_autocomplete) {
    if (!simple("office/autocomplete", outlook / "Saisie semi-automatique", false, "Saisie semi-automatique Outlook",
                true))
      return false;
    if (dossier_absent(dossier, e, "office/autocomplete")) return true;
    a_faire(
        "Saisie semi-automatique Outlook (comptes POP/IMAP) : après avoir configuré le compte et fermé Outlook, "
        "remplacer le fichier Stream_Autocomplete de %LOCALAPPDATA%\\Microsoft\\Outlook\\RoamCache par celui de "
        "Documents\\Fichiers Outlook\\Saisie semi-automatique, en gardant le nom du nouveau.");
  } else if (id == id_office_pensebetes) {
    // joindre_relatif takes the Windows-style relative path into the Local folder.
    if (!simple("office/pensebetes",
                joindre_relatif(local, "Packages\\Microsoft.MicrosoftStickyNotes_8wekyb3d8bbwe\\LocalState"), true,
                "Pense-bêtes", false))
      return false;
    if (dossier_absent(dossier, e, "office/pensebetes")) return true;
    a_faire("Pense-bêtes : ouvrir l'application Pense-bêtes (Sticky Notes) pour vérifier les notes.");
  } else if (id == id_office_polices) {
    return polices();
  } else if (id == id_reglages_wifi) {
    wifi();
  } else if (id == id_reglages_imprimantes) {
    if (dossier_manquant("Imprimantes", "reglages/imprimantes.json")) return true;
    // restaurer_imprimantes may add its own to-do lines straight into the record.
    fait("Imprimantes", restaurer_imprimantes(dossier, progression, bilan.a_faire));
  } else if (id == id_reglages_fond) {
    fond();
  } else if (id == id_reglages_logiciels) {
    // Only the number of manual programs is read; nothing is installed here.
    const auto manuels = lire_logiciels(dossier).manuels.size();
    if (manuels > 0)
      a_faire(fmt::format("Logiciels sans paquet winget ({}) : à réinstaller à la main — liste au rapport.", manuels));
  }
  return true;
}

// Copies fonts into the profile's own Fonts folder without overwriting. For the running user, each
// font file there is then registered under HKCU so it is usable without an install. For another
// profile, a to-do asks for an install from that user's session.
bool Restauration::polices() {
  const fs::path cible = joindre_relatif(local, "Microsoft\\Windows\\Fonts");
  auto n = copier("office/polices", cible, false);
  if (!n) return false;
  std::uint64_t declarees = 0;
  if (profil_courant) {
    if (auto listing = ouvrir_listing(cible)) {
      // Every font file in the folder is registered, including ones present before this copy; a
      // cancel is checked before each.
      while (auto chemin = chemins_du_dossier(*listing)) {
        if (arrete()) return false;
        const std::string extension = minuscules(texte_chemin(chemin->extension()));
        // Extensions are compared in lower case, and only .otf is called OpenType: "Arial.TTF"
        // gives the value "Arial (TrueType)".
        if (extension != ".ttf" && extension != ".otf" && extension != ".ttc" && extension != ".fon") continue;
        const std::string valeur = fmt::format("{} ({})", texte_chemin(chemin->stem()),
                                               extension == ".otf" ? "OpenType" : "TrueType");
        auto r = executer_avec_delai({"reg", "add", "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                                      "/v", valeur, "/t", "REG_SZ", "/d", texte_chemin(*chemin), "/f"},
                                     delai_reg);
        // `declarees` counts the reg runs that returned 0; a failed run is not logged.
        if (r.code == 0) ++declarees;
      }
    }
  } else if (n->copies > 0) {
    a_faire(fmt::format("Polices : ouvrir la session de l'utilisateur, puis installer les polices de {}.",
                        texte_chemin(cible)));
  }
  ligne("Polices", fmt::format("{} fichier(s), {} déclarée(s)", n->copies, declarees), *n);
  return true;
}

void Restauration::wifi() {
  const fs::path clair = dossier / "reglages" / "wifi";
  const fs::path scelle = dossier / "secrets" / "wifi";
  // With the code, networks are added from either folder: neither holds what the capture counted.
  if (code && courant && dossier_absent(dossier, *courant, "secrets/wifi") &&
      dossier_manquant("Réseaux Wi-Fi", "reglages/wifi"))
    return;
  std::string detail;
  // Without a code only the clear folder can be used; with one, the sealed folder is preferred and
  // the clear one is the fallback.
  if (!code) {
    if (est_dossier(clair)) {
      detail = restaurer_wifi(clair, std::nullopt, progression);
    } else {
      a_faire("Réseaux Wi-Fi : code de protection non fourni, à ajouter à la main.");
      detail = "non restaurés (code de protection manquant)";
    }
  } else if (est_dossier(scelle)) {
    detail = restaurer_wifi(scelle, code, progression);
  } else {
    detail = restaurer_wifi(clair, std::nullopt, progression);
  }
  fait("Réseaux Wi-Fi", std::move(detail));
}

void Restauration::fond() {
  // The folder, or one on its way, may lead out of the migration folder (to a secret of this PC).
  if (auto lien = lien_dans(dossier, "reglages/fond")) {
    journal(fmt::format("{} : lien symbolique ignoré", texte_chemin(*lien)));
    bilan.faits.push_back(ElementFait{"Fond d'écran", "non copié", true});
    return;
  }
  if (dossier_manquant("Fond d'écran", "reglages/fond")) return;
  auto listing = ouvrir_listing(dossier / "reglages" / "fond");
  // An unreadable or empty folder ends the step without a line.
  if (!listing) return;
  // Only the first entry the listing yields is used.
  auto premier = chemins_du_dossier(*listing);
  if (!premier) return;
  const fs::path dossier_fond = images / chemin_utf8("Fond d'écran (migration)");
  // The copy keeps the file's name, inside a folder of its own under Images.
  const fs::path copie = dossier_fond / premier->filename();
  // A link of the migration folder is not followed out of it.
  if (!est_fichier_regulier(*premier)) {
    journal(fmt::format("{} : fond d'écran ignoré (pas un fichier)", texte_chemin(*premier)));
    bilan.faits.push_back(ElementFait{"Fond d'écran", "non copié", true});
    return;
  }
  // Written through the profile guard with a size cap; a refusal is logged and becomes the
  // element's line.
  auto copie_faite = copier_dans_maison(garde, *premier, copie, taille_max_fond);
  if (!copie_faite) {
    journal(copie_faite.texte_erreur());
    bilan.faits.push_back(
        ElementFait{"Fond d'écran", fmt::format("non restauré : {}", copie_faite.texte_erreur()), true});
    return;
  }
  // Checked as every copied file is: a damaged one stays, listed.
  verifier_copie_seule(contexte, "reglages/fond/" + texte_chemin(premier->filename()), copie);
  // Set as wallpaper only for the running user's session; otherwise the line says where it was
  // copied.
  const bool applique = profil_courant && appliquer_fond_windows(copie);
  fait("Fond d'écran", applique ? std::string("appliqué") : fmt::format("copié dans {}", texte_chemin(copie)));
}

bool Restauration::application(const ManElement& e) {
  std::string_view reste = std::string_view(e.id).substr(prefixe_appdata.size());
  const auto point = reste.find('.');
  // An id without a second dot is passed over, as validation left its name unchecked.
  if (point == std::string_view::npos) return true;
  const std::string_view genre = reste.substr(0, point);
  const std::string_view nom = reste.substr(point + 1);
  // Kind "R" goes under Roaming and any other kind under Local. A rest "R.Mozilla" copies
  // appdata/roaming/Mozilla into Roaming\Mozilla, overwriting.
  const bool itinerant = genre == "R";
  const fs::path cible = (itinerant ? roaming : local) / chemin_utf8(nom);
  auto n = copier(fmt::format("appdata/{}/{}", itinerant ? "roaming" : "local", nom), cible, true);
  if (!n) return false;
  // One with files left out has a line of its own: the count below is of those restored whole.
  if (n->echecs > 0 || fichiers_absents(e, *n))
    ligne(fmt::format("Réglages des logiciels — {}", e.nom), fmt::format("{} fichier(s)", n->copies), *n);
  else
    ++appdata;
  // Registry files need the user's live registry, so they are imported only for the running user;
  // for another profile each becomes a to-do. A cancel is checked before each.
  for (const auto& [cle, relatif] : e.registre) {
    if (arrete()) return false;
    if (!profil_courant)
      a_faire(fmt::format("Registre {} : à importer depuis la session de l'utilisateur ({}).", texte_affichable(cle), relatif));
    else
      registre(cle, relatif, nom);
  }
  return true;
}

// Imports one registry file into the running user's registry, only when it is the file the capture wrote
// and it touches nothing outside HKEY_CURRENT_USER nor outside the application's own key.
void Restauration::registre(const std::string& cle, const std::string& relatif, std::string_view nom) {
  const std::string cle_affichee = texte_affichable(cle);
  // A path refused by joindre_chemin_relatif is only logged.
  auto chemin = joindre_chemin_relatif(dossier, relatif);
  if (!chemin) {
    journal(fmt::format("Registre {} : {}", cle_affichee, chemin.texte_erreur()));
    return;
  }
  auto octets = lire_fichier_entrant(*chemin, taille_max_reg);
  if (!octets) {
    journal(fmt::format("Registre {} : {}", cle_affichee, octets.texte_erreur()));
    return;
  }
  // A file is imported only when the control file lists it and its hash matches, so with no
  // control file nothing is imported.
  const std::string* attendue = nullptr;
  if (controle)
    if (auto it = controle->find(relatif); it != controle->end()) attendue = &it->second;
  if (!attendue || empreinte_hex(std::string_view(*octets)) != *attendue) {
    a_faire(fmt::format("Registre {} : non importé, le fichier {} ne correspond pas à controle.json.", cle_affichee,
                        relatif));
    return;
  }
  std::string texte = decoder_fichier_reg(*octets);
  // Old-profile paths in the file are rewritten to the new profile before the key checks, so the
  // checks see the text that will be imported.
  if (!manifeste.profil.empty() && !meme_chemin(chemin_utf8(manifeste.profil), profil))
    texte = deplacer_profil_reg(texte, manifeste.profil, texte_chemin(profil));
  if (auto hors = cle_hors_utilisateur(texte)) {
    a_faire(fmt::format("Registre {} : non importé, le fichier {} touche la clé {} hors de HKEY_CURRENT_USER.",
                        cle_affichee, relatif, texte_affichable(*hors)));
    return;
  }
  if (auto hors = cle_hors_application(texte, cle, nom)) {
    a_faire(fmt::format("Registre {} : non importé, le fichier {} touche la clé {} hors de celle du logiciel.",
                        cle_affichee, relatif, texte_affichable(*hors)));
    return;
  }
  // A random name, created only if no file of that name exists, so an existing file is never
  // written over.
  const fs::path temporaire = dossier_temporaire() / fmt::format("kvt_reg_{}.reg", hex_aleatoire(4));
  if (auto ecrit = creer_fichier_exclusif(temporaire, encoder_fichier_reg(texte)); !ecrit) {
    journal(fmt::format("Registre {} : {}", cle_affichee, ecrit.texte_erreur()));
    return;
  }
  auto r = executer_avec_delai({"reg", "import", texte_chemin(temporaire)}, delai_reg);
  std::error_code e;
  // The temporary file is removed whatever reg.exe returned, and a failed removal is ignored.
  fs::remove(temporaire, e);
  if (r.code != 0) journal(fmt::format("Registre {} : {}", cle_affichee, rogner(r.sortie + r.erreur)));
}

std::optional<std::optional<fs::path>> Restauration::mettre_de_cote_pour(const fs::path& cible,
                                                                        const std::string& titre) {
  // The rest of an interrupted restore is not kept with the earlier folder.
  retirer_partiels(contexte, cible);
  // Kept alive until the function returns, so the move aside happens under the identity from
  // proprietaire().
  IdentiteFichiers identite(proprietaire());
  if (lien_refuse(garde, cible)) return std::optional<fs::path>();  // the copy says why
  auto cote = mettre_de_cote_profil(cible);
  // On failure the reason is logged and becomes the element's error line, and the empty result
  // tells the caller to skip the copy.
  if (!cote) {
    const std::string raison = raison_profil_garde(chemin_texte(cible));
    ajouter_journal(progression, fmt::format("{} : {}", titre, raison));
    bilan.faits.push_back(ElementFait{titre, fmt::format("non restauré : {}", raison), true});
  }
  return cote;
}

void Restauration::mots_de_passe() {
  // The call may return its own to-do. The files and their lock are moved into the record, and the
  // import to-do is added only when files came out.
  auto dechiffres = dechiffrer_mots_de_passe(dossier, manifeste.mots_de_passe, code, progression);
  if (dechiffres.a_faire) a_faire(std::move(*dechiffres.a_faire));
  bilan.mots_de_passe = std::move(dechiffres.fichiers);
  bilan.verrou_mots_de_passe = std::move(dechiffres.verrou);
  if (!bilan.mots_de_passe.empty())
    a_faire(
        "Mots de passe des sites : les importer dans chaque navigateur (boutons de la fin de la migration), puis "
        "effacer les fichiers.");
}

}  // namespace

// Returns pointers into `elements_manifeste` for the selected ids, in manifest order; the vector
// must not change while they are used. The stable sort then groups them: [appdata A, files B,
// settings C, files D] becomes [B, D, C, A].
std::vector<const ManElement*> ordre_restauration(const std::vector<ManElement>& elements_manifeste,
                                                  const std::vector<std::string>& elements) {
  std::vector<const ManElement*> ordre;
  for (const auto& e : elements_manifeste)
    if (selectionne(elements, e.id)) ordre.push_back(&e);
  std::stable_sort(ordre.begin(), ordre.end(),
                   [](const ManElement* a, const ManElement* b) { return groupe(a->id) < groupe(b->id); });
  return ordre;
}

// An origin under the old profile maps to the same place under the new one. A drive path maps to
// itself when that drive exists here, and anything else has no place.
std::optional<fs::path> place_propre_windows(const ManElement& element, std::string_view ancien_profil,
                                             const fs::path& profil) {
  if (!element.origine) return std::nullopt;
  const std::string& origine = *element.origine;

  if (!ancien_profil.empty() && sous_chemin(chemin_utf8(origine), chemin_utf8(ancien_profil))) {
    std::string_view ancien = ancien_profil;
    while (!ancien.empty() && (ancien.back() == '\\' || ancien.back() == '/')) ancien.remove_suffix(1);
    std::string_view reste = origine.size() > ancien.size() ? std::string_view(origine).substr(ancien.size()) : "";
    while (!reste.empty() && (reste.front() == '\\' || reste.front() == '/')) reste.remove_prefix(1);
    bool valide = true;
    for (std::size_t debut = 0; debut <= reste.size();) {
      std::size_t fin = reste.find_first_of("\\/", debut);
      if (fin == std::string_view::npos) fin = reste.size();
      auto morceau = reste.substr(debut, fin - debut);
      // Every non-empty piece must pass refus_composant; if one fails, the drive form below is
      // tried instead.
      if (!morceau.empty() && refus_composant(morceau)) valide = false;
      debut = fin + 1;
    }
    if (valide) return joindre_relatif(profil, reste);
  }

  // Only a drive path of this system is put back in its place.
  if (origine_sur_lecteur(origine)) {
    const fs::path lecteur = chemin_utf8(std::string_view(origine).substr(0, 3));
    // The first three characters name the drive root, which must exist on this system.
    if (lecteur.is_absolute() && attributs_fichier(lecteur)) return chemin_utf8(origine);
  }
  return std::nullopt;
}

namespace {

// The path as the system reaches it: the final path of its nearest part that exists (every link, junction
// and short name on the way resolved), then the rest as written; without the "\\?\" of the long form.
fs::path chemin_atteint(const fs::path& chemin) {
  // A relative path is returned unchanged.
  if (!chemin.is_absolute()) return chemin;
  std::vector<fs::path> reste;
  // Climbs from the path to its parents until one resolves, then re-adds the names climbed over in
  // order. "C:\PROGRA~1\Nouveau", with only "C:\PROGRA~1" existing, resolves that part and re-adds
  // "Nouveau".
  for (fs::path existant = chemin;;) {
    if (auto final = chemin_final_systeme(existant)) {
      std::string texte = texte_chemin(*final);
      // "\\?\UNC\srv\x" becomes "\\srv\x" and "\\?\C:\x" becomes "C:\x", so comparisons with
      // ordinary paths can match.
      if (texte.starts_with("\\\\?\\UNC\\"))
        texte = "\\\\" + texte.substr(8);
      else if (texte.starts_with("\\\\?\\"))
        texte = texte.substr(4);
      fs::path atteint = chemin_utf8(texte);
      for (auto it = reste.rbegin(); it != reste.rend(); ++it) atteint /= *it;
      return atteint;
    }
    const fs::path parent = existant.parent_path();
    // An empty parent, or one equal to the path, means the root was reached with nothing resolved,
    // so the path is returned as given.
    if (parent.empty() || parent == existant) return chemin;
    reste.push_back(existant.filename());
    existant = parent;
  }
}

// lieu_systeme_windows on the paths as given (`atteints` false) or as the system reaches them.
bool lieu_systeme(const fs::path& place_donnee, const fs::path& profil_donne, bool atteints) {
  // `vu` applies chemin_atteint only in the second pass; the first compares the paths as written.
  const auto vu = [&](const fs::path& p) { return atteints ? chemin_atteint(p) : p; };
  // Windows reads a run of separators as one.
  std::string simple;
  // A separator is dropped when the previous kept character is one, except within the first two
  // characters, so a leading "\\" of a network path stays. "C:\Data\\\Old" becomes "C:\Data\Old".
  for (char c : texte_chemin(place_donnee)) {
    const bool barre = c == '\\' || c == '/';
    if (barre && simple.size() > 1 && (simple.back() == '\\' || simple.back() == '/')) continue;
    simple += c;
  }
  const fs::path place = vu(chemin_utf8(simple));
  // An empty profile stays empty, so no AppData entry is added for it.
  const fs::path profil = profil_donne.empty() ? profil_donne : vu(profil_donne);
  std::vector<fs::path> lieux;
  // System folders from the environment count only when set and non-empty.
  for (const char* variable :
       {"SystemRoot", "windir", "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "ProgramData", "ALLUSERSPROFILE"})
    if (auto valeur = variable_environnement(variable); valeur && !valeur->empty()) lieux.push_back(vu(chemin_utf8(*valeur)));
  if (!profil.empty()) lieux.push_back(profil / "AppData");
  // A folder that holds one of them is no better: what it holds would go in there.
  for (const auto& lieu : lieux)
    if (sous_chemin(place, lieu) || sous_chemin(lieu, place)) return true;
  const std::string texte = texte_chemin(place);
  // The usual system folder names on the place's own drive also count, whatever the environment
  // says: "D:\Program Files\x" is a system place even when ProgramFiles points to C:.
  if (origine_sur_lecteur(texte))
    for (const char* nom : {"Windows", "Program Files", "Program Files (x86)", "ProgramData"})
      if (sous_chemin(place, chemin_utf8(fmt::format("{}{}", std::string_view(texte).substr(0, 3), nom)))) return true;
  // The AppData folder of any profile beside this one: what lies two levels under the profiles' folder.
  const std::string texte_profil = normaliser_chemin_slash(profil);
  const std::string texte_place = normaliser_chemin_slash(place);
  // `barre` ends the profiles' folder, and the place must start with it. Profile "c:/users/ana"
  // and place "c:/users/bob/appdata/x" give the pieces "bob", "appdata" and "x".
  const std::size_t barre = texte_profil.rfind('/');
  if (barre != std::string::npos && texte_place.size() > barre &&
      texte_place.compare(0, barre + 1, texte_profil, 0, barre + 1) == 0) {
    const std::string reste = texte_place.substr(barre + 1);
    std::vector<std::string_view> morceaux;
    for (std::size_t debut = 0; debut <= reste.size();) {
      std::size_t fin = reste.find('/', debut);
      if (fin == std::string::npos) fin = reste.size();
      // Empty pieces are skipped, so doubled slashes do not shift the piece count.
      if (fin > debut) morceaux.push_back(std::string_view(reste).substr(debut, fin - debut));
      debut = fin + 1;
    }
    // A profile's own folder holds its AppData.
    if (morceaux.size() == 1 || (morceaux.size() >= 2 && morceaux[1] == "appdata")) return true;
  }
  return false;
}

}  // namespace

bool lieu_systeme_windows(const fs::path& place, const fs::path& profil) {
  // As written, then as reached: a junction ("Documents and Settings", "All Users") or a short name
  // ("PROGRA~1") on the way names the same place.
  return lieu_systeme(place, profil, false) || lieu_systeme(place, profil, true);
}

// Where an "other folder" element goes: its own place when that is not a system place, otherwise a
// folder named after it under Documents\Dossiers migrés.
fs::path cible_autre_dossier(const ManElement& element, std::string_view ancien_profil, const fs::path& profil,
                             const fs::path& documents) {
  const fs::path migres = documents / chemin_utf8("Dossiers migrés");
  if (!element.origine) {
    // Without an origin, the name is the last '/' piece of the first prefix, or "dossier" when
    // that piece is empty or not a valid name.
    std::string_view premier = element.prefixes.empty() ? std::string_view() : std::string_view(element.prefixes.front());
    const auto barre = premier.rfind('/');
    std::string_view dernier = barre == std::string_view::npos ? premier : premier.substr(barre + 1);
    return migres / chemin_utf8(dernier.empty() || refus_composant(dernier) ? std::string_view("dossier") : dernier);
  }
  const std::string& origine = *element.origine;
  // A system or start-up place is never written into: such a folder joins the others.
  if (auto place = place_propre_windows(element, ancien_profil, profil); place && !lieu_systeme_windows(*place, profil))
    return *place;

  std::string_view dernier;
  // Takes the last non-empty piece of the origin, leaving out the leading drive piece.
  // "D:\Compta\Clients\" gives "Clients", while "D:\" gives none.
  for (std::size_t debut = 0; debut <= origine.size();) {
    std::size_t fin = origine.find_first_of("\\/", debut);
    if (fin == std::string::npos) fin = origine.size();
    auto morceau = std::string_view(origine).substr(debut, fin - debut);
    if (!morceau.empty() && !(debut == 0 && origine_sur_lecteur(origine))) dernier = morceau;
    debut = fin + 1;
  }
  // The fallback depends only on the origin's form: "Lecteur" and the drive letter for a drive
  // origin, "dossier" otherwise.
  if (dernier.empty() || refus_composant(dernier))
    return migres / chemin_utf8(origine_sur_lecteur(origine) ? fmt::format("Lecteur {}", origine[0]) : "dossier");
  return migres / chemin_utf8(dernier);
}

// Bytes the selected, acceptable elements will bring. An element without prefixes counts its
// manifest size. Otherwise each prefix counts what the migration folder now holds: a file's size
// or a folder's counted bytes. Refused, unjoinable or absent paths add nothing.
std::uint64_t taille_selection(const fs::path& dossier, const std::vector<ManElement>& elements_manifeste,
                               const std::vector<std::string>& elements) {
  std::uint64_t total = 0;
  for (const auto& e : elements_manifeste) {
    // Refused elements are skipped here, as valider_manifeste will drop them from the restore.
    if (!selectionne(elements, e.id) || refus_element(e)) continue;
    if (e.prefixes.empty()) {
      total += e.taille;
      continue;
    }
    for (const auto& prefixe : e.prefixes) {
      auto chemin = joindre_chemin_relatif(dossier, prefixe);
      if (!chemin) continue;
      const auto attributs = attributs_fichier(*chemin);
      if (!attributs) continue;
      if (attributs->fichier) {
        total += attributs->taille;
        continue;
      }
      total += compter_fichiers(*chemin, {}).octets;
    }
  }
  return total;
}

bool appliquer_fond_windows(const fs::path& chemin) { return fixer_fond_ecran_windows(chemin); }

std::optional<BilanRestauration> restaurer_vers_windows(const fs::path& dossier, const Manifeste& manifeste,
                                                        const std::vector<std::string>& elements, const fs::path& profil,
                                                        bool profil_courant, const std::optional<std::string>& code,
                                                        Progression& progression) {
  Restauration r(progression);
  // Nothing of the manifest becomes a path before it is checked.
  ManifesteValide valide = valider_manifeste(manifeste);
  // The validation lines open the to-do list, ahead of those the restore adds.
  r.bilan.a_faire = std::move(valide.a_faire);
  r.manifeste = std::move(valide.manifeste);
  r.dossier = dossier;
  r.profil = profil;
  r.profil_courant = profil_courant;
  // An empty code counts as none, so no sealed data is opened with it.
  if (code && !code->empty()) r.code = code;

  r.controle = lire_controle(dossier);
  r.contexte.dossier = dossier;
  // The context points into `r`, which must stay in place for the whole loop.
  r.contexte.controle = r.controle ? &*r.controle : nullptr;
  r.contexte.progression = &progression;
  // The guard for `profil` is built once and shared with every copy through the context.
  r.garde = garder_maison(profil);
  r.contexte.garde = &r.garde;
  r.local = profil / "AppData" / "Local";
  r.roaming = profil / "AppData" / "Roaming";
  // Documents and Images are resolved as the profile's known folders; Outlook's folder lies inside
  // Documents.
  r.documents = dossier_connu(profil, profil_courant, "Documents");
  r.images = dossier_connu(profil, profil_courant, "Images");
  r.outlook = r.documents / "Fichiers Outlook";

  for (const ManElement* e : ordre_restauration(r.manifeste.elements, elements)) {
    // A cancel is checked before and after each element; either one ends the run with no record.
    if (r.arrete()) return std::nullopt;
    fixer_texte_partage(progression, e->nom);
    // The counters taken before the element let compter_element credit what changed during it to
    // that element.
    const ComptesCopie avant = comptes_copie(r.contexte, r.bilan);
    if (!r.element(*e) || r.arrete()) return std::nullopt;
    compter_element(r.bilan, r.contexte, avant);
  }
  // Not after it: the decrypted files belong to the record that the window erases.
  if (r.arrete()) return std::nullopt;
  // All applications restored whole share this single line.
  if (r.appdata > 0) r.fait("Réglages des logiciels", fmt::format("{} logiciel(s) restauré(s)", r.appdata));
  r.mots_de_passe();
  // Copies were made with no control file to check them against, and the to-do says so.
  if (!r.controle && r.copies > 0) r.a_faire(std::string(texte_sans_controle));

  r.bilan.abimes = std::move(r.contexte.abimes);
  // A first failure already in the record is kept over the copy context's.
  if (!r.bilan.premier_echec) r.bilan.premier_echec = r.contexte.premier_echec;
  // Read last, so it holds the lines logged during the run; the report lists them under the files
  // not copied.
  r.bilan.journal = progression.journal.lire();
  return std::move(r.bilan);
}

// Unpacks a request into the restore above.
std::optional<BilanRestauration> restaurer_vers_windows(const DemandeRestauration& demande, Progression& progression) {
  return restaurer_vers_windows(demande.dossier, demande.manifeste, demande.elements, demande.profil,
                                demande.profil_courant, demande.code, progression);
}
