#include "vers_linux/vers_linux.h"

#include <algorithm>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/texte.h"
#include "elements/controle.h"
#include "elements/identifiants.h"
#include "elements/liste_fichiers.h"
#include "elements/navigateurs.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichiers.h"
#include "plateforme/lecture.h"
#include "plateforme/processus.h"
#include "plateforme/systeme.h"
#include "reglages/comptes_courriel.h"
#include "restauration/copie.h"
#include "restauration/garde_maison.h"
#include "restauration/mots_de_passe.h"
#include "restauration/validation.h"
#include "restauration/vers_windows.h"
#include "secret/scelle.h"
#include "vers_linux/favoris.h"
#include "vers_linux/imprimantes_linux.h"
#include "vers_linux/maison.h"
#include "vers_linux/profils_linux.h"
#include "vers_linux/wifi_linux.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t delai_fc_cache = 120;
constexpr std::uint64_t delai_readpst = 1800;

bool selectionne(const std::vector<std::string>& elements, std::string_view id) {
  return std::find(elements.begin(), elements.end(), id) != elements.end();
}

// The non-empty pieces of a Windows or '/' path text.
std::vector<std::string> morceaux_chemin(std::string_view texte) {
  std::vector<std::string> morceaux;
  std::size_t debut = 0;
  while (debut <= texte.size()) {
    std::size_t fin = texte.find_first_of("\\/", debut);
    if (fin == std::string_view::npos) fin = texte.size();
    if (fin > debut) morceaux.emplace_back(texte.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return morceaux;
}

std::string_view sans_separateurs_finaux(std::string_view texte) {
  while (!texte.empty() && (texte.back() == '\\' || texte.back() == '/')) texte.remove_suffix(1);
  return texte;
}

// Every trailing `suffixe` removed.
std::string sans_suffixe(std::string texte, std::string_view suffixe) {
  while (texte.size() >= suffixe.size() && std::string_view(texte).ends_with(suffixe))
    texte.resize(texte.size() - suffixe.size());
  return texte;
}

// The folder, with its missing parents, made open to its owner alone before anything is copied into it; an
// existing one is left as it is, and a failure is the copy's to say.
void creer_dossier_a_soi(const fs::path& dossier) {
  std::error_code e;
  fs::create_directories(dossier.parent_path(), e);
  (void)creer_dossier_prive(dossier);
}

// Where a bookmark page goes: its own name, unless a page of other links is there (another migration's,
// still to import): the first free name then. A page of the same text is written over.
fs::path place_page(const fs::path& chemin, const std::string& texte) {
  fs::path place = chemin;
  for (std::uint64_t n = 1;; ++n) {
    if (!chemin_occupe(place)) return place;
    if (auto existante = lire_fichier_entrant(place, texte.size()); existante && *existante == texte) return place;
    place = nom_migre(chemin, n);
  }
}

// One restore run: the copy context and the result being built.
struct Restauration {
  const fs::path& dossier;
  const Manifeste& manifeste;
  const fs::path& maison;
  const std::optional<std::string>& code;
  Progression& progression;
  ContexteCopie contexte;
  BilanRestauration bilan;
  fs::path base;
  fs::path outlook;
  GardeMaison garde;
  bool annule = false;
  std::uint64_t copies = 0;  // files copied by the whole run
  const ManElement* courant = nullptr;  // the element being restored

  std::string montrer(const fs::path& chemin) const { return afficher_chemin_maison(maison, chemin); }
  void fait(std::string titre, std::string detail) {
    bilan.faits.push_back(ElementFait{std::move(titre), std::move(detail)});
  }
  void echec(std::string titre, const std::string& raison) {
    bilan.faits.push_back(ElementFait{std::move(titre), fmt::format("non restauré : {}", raison), true});
  }
  // The line of an element made of copies: its detail, or what was left out and why.
  void ligne(std::string titre, std::string detail, const BilanCopieElement& copie) {
    if (auto absents = courant ? fichiers_absents(*courant, copie) : std::nullopt) {
      echec(std::move(titre), *absents);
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
    auto absent = courant ? dossier_absent(dossier, *courant, relatif) : std::nullopt;
    if (!absent) return false;
    echec(titre, *absent);
    return true;
  }
  // The folder `relatif`, or one on its way, is a link out of the migration folder: never restored, said on
  // the element's line, before anything of the home is moved for it.
  bool source_en_lien(const std::string& titre, std::string_view relatif) {
    auto lien = lien_dans(dossier, relatif);
    if (!lien) return false;
    const std::string raison = fmt::format("{} : lien symbolique ignoré", texte_chemin(*lien));
    ajouter_journal(progression, raison);
    echec(titre, raison);
    return true;
  }
  void a_faire(std::string ligne) { bilan.a_faire.push_back(std::move(ligne)); }
  // The technician cancelled: noticed between items, the run then ends without a record.
  bool arrete() {
    if (progression.annuler.load()) annule = true;
    return annule;
  }
  // What the restore writes into the home, outside the copies: with the owner's rights.
  std::optional<Proprietaire> proprietaire() const { return identite_ecriture(&garde); }
  // Who runs the programs that act in the home: its owner, when not the program's user.
  std::optional<UtilisateurEnfant> utilisateur() const {
    if (!garde.proprietaire) return std::nullopt;
    return UtilisateurEnfant{*garde.proprietaire, maison};
  }
  std::optional<std::string> refus(const fs::path& dossier) {
    IdentiteFichiers identite(proprietaire());
    return lien_refuse(garde, dossier);
  }

  // One element path of the migration folder into `destination`. Raises `annule`.
  BilanCopieElement copier(std::string_view relatif, const fs::path& destination, bool ecraser) {
    auto r = copier_element(contexte, relatif, destination, ecraser);
    if (r.annule) annule = true;
    copies += r.copies;
    return r;
  }

  void fichiers(const ManElement& element);
  void autre(const ManElement& element);
  void navigateur(const ManElement& element);
  void chromium(const Navigateur& nav);
  // A profile root about to be restored afresh: checked against the rule on links (else its failed line and
  // nothing), cleared of an interrupted restore's partial files, the earlier one set aside (its new place).
  std::optional<std::optional<fs::path>> preparer_racine(const std::string& titre, const fs::path& racine);
  bool reparer(const fs::path& racine);
  void firefox(const Navigateur& nav);
  void thunderbird();
  void outlook_pst();
  // The Outlook folder, where the customer's mail lands: made open to the owner alone before the first copy.
  void preparer_outlook();
  void copie_simple(const ManElement& element);
  void comptes();
  void audit_linux();
  void fond();
  void wifi();
  void mots_de_passe();
  void element(const ManElement& element);
};

void Restauration::fichiers(const ManElement& element) {
  std::string_view label = std::string_view(element.id).substr(prefixe_fichiers.size());
  while (label.starts_with("od.")) label.remove_prefix(3);
  const fs::path cible = dossier_xdg(maison, label);
  const auto n = copier(fmt::format("fichiers/{}", label), cible, false);
  if (annule) return;
  ligne(fmt::format("Fichiers — {}", label), fmt::format("{} fichier(s) copié(s) dans {}", n.copies, montrer(cible)),
        n);
}

void Restauration::autre(const ManElement& element) {
  if (element.prefixes.empty()) return;
  const fs::path cible = cible_autre_dossier_linux(element, manifeste.profil, maison);
  if (auto place = place_propre_linux(element, manifeste.profil, maison); place && *place != cible)
    a_faire(fmt::format("{} : dossier caché de la maison (réglages, démarrage), dossier copié dans {}", montrer(*place),
                        montrer(cible)));
  const auto n = copier(element.prefixes.front(), cible, false);
  if (annule) return;
  ligne(fmt::format("Dossier — {}", chemin_texte(cible)), fmt::format("{} fichier(s) dans {}", n.copies, montrer(cible)),
        n);
}

void Restauration::navigateur(const ManElement& element) {
  const Navigateur* nav = navigateur_par_cle(std::string_view(element.id).substr(prefixe_navigateur.size()));
  if (!nav) return;
  if (nav->chromium)
    chromium(*nav);
  else
    firefox(*nav);
}

void Restauration::chromium(const Navigateur& nav) {
  const std::string relatif = "navigateurs/" + nav.cle;
  auto dossier_element = joindre_chemin_relatif(dossier, relatif);
  if (!dossier_element) return;
  // Like the copies, never through a link out of the migration folder (another user's browser).
  if (auto lien = lien_dans(dossier, relatif)) {
    const std::string raison = fmt::format("{} : lien symbolique ignoré", texte_chemin(*lien));
    ajouter_journal(progression, raison);
    echec(nav.nom, raison);
    return;
  }
  std::vector<fs::path> candidats{*dossier_element};
  if (auto listing = ouvrir_listing(*dossier_element)) {
    while (auto chemin = chemins_du_dossier(*listing)) {
      // Like the copies, a link is never entered.
      if (est_dossier(*chemin)) candidats.push_back(*chemin);
    }
  }
  std::sort(candidats.begin() + 1, candidats.end());

  const fs::path favoris = base / "Favoris";
  std::uint64_t liens = 0;
  std::uint64_t pages = 0;
  std::uint64_t non_ecrites = 0;
  std::optional<std::string> raison;
  for (const auto& c : candidats) {
    if (arrete()) return;
    std::optional<std::string> sous_dossier;
    if (&c != &candidats.front()) sous_dossier = texte_chemin(c.filename());
    const std::string rel =
        sous_dossier ? fmt::format("{}/{}/Bookmarks", relatif, *sous_dossier) : relatif + "/Bookmarks";
    // A file that is there but unreadable is never "no bookmark" either.
    const auto page = page_de_favoris(c / "Bookmarks");
    if (page && !*page) continue;
    Resultat<void> ecrite = succes();
    if (!page) {
      ecrite = page.erreur();
    } else if (auto refuse = refus(favoris)) {
      ecrite = Erreur{*refuse};
    } else {
      IdentiteFichiers identite(proprietaire());
      const fs::path chemin = place_page(favoris / nom_page_favoris(nav.nom, sous_dossier), (*page)->texte);
      ecrite = ecrire_page_favoris(**page, chemin);
    }
    if (!ecrite) {
      ajouter_journal(progression, ecrite.texte_erreur());
      ++non_ecrites;
      if (!raison) raison = ecrite.texte_erreur();
      continue;
    }
    // Checked like a copied file: the page holds what the capture recorded, or the file is said damaged.
    if (contexte.controle)
      if (auto attendue = contexte.controle->find(rel);
          attendue != contexte.controle->end() && attendue->second != (*page)->empreinte)
        noter_copie_abimee(contexte, rel, c / "Bookmarks");
    liens += (*page)->liens;
    ++pages;
  }
  if (pages == 0) {
    // A page that could not be read or written is never "no bookmark".
    if (raison)
      echec(nav.nom, *raison);
    else
      fait(nav.nom, "aucun favori trouvé");
    return;
  }
  a_faire(
      fmt::format("{} : importer les favoris de ~/{}/Favoris (Firefox : Marque-pages > Gérer > Importer depuis "
                  "un fichier HTML ; Chrome : Favoris > Importer).",
                  nav.nom, dossier_base_linux));
  fait(nav.nom, fmt::format("{} lien(s) favori(s) en HTML dans ~/{}/Favoris{}", liens, dossier_base_linux,
                            raison ? fmt::format(" ; {} page(s) non écrite(s) : {}", non_ecrites, *raison) : ""));
}

std::optional<std::optional<fs::path>> Restauration::preparer_racine(const std::string& titre, const fs::path& racine) {
  // Checked before the earlier profile is set aside: nothing is moved where nothing can be restored.
  if (auto refuse = refus(racine)) {
    ajouter_journal(progression, *refuse);
    echec(titre, *refuse);
    return std::nullopt;
  }
  // The rest of an interrupted restore is not kept with the earlier profile.
  retirer_partiels(contexte, racine);
  IdentiteFichiers identite(proprietaire());
  auto cote = mettre_de_cote_profil(racine);
  if (!cote) {
    const std::string raison = raison_profil_garde(montrer(racine));
    ajouter_journal(progression, fmt::format("{} : {}", titre, raison));
    echec(titre, raison);
    return cote;
  }
  // A mail or browser profile is its owner's alone, as the programs keep their own.
  creer_dossier_a_soi(racine);
  return cote;
}

bool Restauration::reparer(const fs::path& racine) {
  IdentiteFichiers identite(proprietaire());
  return reparer_profiles_ini(racine);
}

void Restauration::firefox(const Navigateur& nav) {
  const fs::path racine = racine_profil_linux(maison, nav.cle);
  // Nothing to put in its place: the profile of the home stays where it is.
  if (source_en_lien(nav.nom, "navigateurs/" + nav.cle) || dossier_manquant(nav.nom, "navigateurs/" + nav.cle)) return;
  const auto de_cote = preparer_racine(nav.nom, racine);
  if (!de_cote) return;
  const auto n = copier("navigateurs/" + nav.cle, racine, true);
  if (annule) return;
  const bool repare = reparer(racine);
  const std::string garde = *de_cote ? fmt::format(" ; ancien profil gardé dans {}", chemin_texte(**de_cote)) : "";
  ligne_profil(nav.nom,
               fmt::format("{} fichier(s) dans {}{}{}", n.copies, montrer(racine),
                           repare ? "" : " (profiles.ini absent)", garde),
               n, garde);
  const std::string texte_racine = texte_chemin(racine);
  if (!programme_navigateur_linux(nav.cle) && texte_racine.find("/.var/app/") == std::string::npos &&
      texte_racine.find("/snap/") == std::string::npos)
    a_faire(fmt::format("{} : l'installer, le profil restauré sera repris à son premier lancement.", nav.nom));
}

void Restauration::thunderbird() {
  const fs::path racine = racine_profil_linux(maison, "thunderbird");
  if (source_en_lien("Thunderbird", "courriel/thunderbird") || dossier_manquant("Thunderbird", "courriel/thunderbird"))
    return;
  const auto de_cote = preparer_racine("Thunderbird", racine);
  if (!de_cote) return;
  const auto n = copier("courriel/thunderbird", racine, true);
  if (annule) return;
  reparer(racine);
  const std::string garde = *de_cote ? " (ancien profil mis de côté)" : "";
  ligne_profil("Thunderbird", fmt::format("{} fichier(s) dans {}{}", n.copies, montrer(racine), garde), n, garde);
}

void Restauration::preparer_outlook() {
  if (refus(outlook)) return;  // the copy says why
  IdentiteFichiers identite(proprietaire());
  creer_dossier_a_soi(outlook);
}

void Restauration::outlook_pst() {
  preparer_outlook();
  const auto n = copier("courriel/outlook", outlook, false);
  if (annule) return;
  // Its files missing from the migration folder: nothing to convert, said on the line alone.
  if (courant && fichiers_absents(*courant, n)) {
    ligne("Outlook (.pst)", "", n);
    return;
  }
  const bool readpst = chercher_dans_path("readpst");
  std::uint64_t convertis = 0;
  std::vector<std::string> non_convertis;
  if (readpst) {
    const fs::path sortie_mbox = outlook / "Pour Thunderbird (mbox)";
    for (const auto& f : lister_fichiers(outlook, {}, &progression.annuler)) {
      if (arrete()) return;
      if (!minuscules(f.rel).ends_with(".pst")) continue;
      fixer_statut_partage(progression, fmt::format("Conversion de {}", f.rel));
      fs::path sortie = sortie_mbox;
      for (const auto& morceau : morceaux_chemin(sans_suffixe(sans_suffixe(f.rel, ".pst"), ".PST"))) sortie /= morceau;
      // readpst writes as the program's user: never through a link of the home into someone else's folder.
      if (auto refuse = refus(sortie)) {
        ajouter_journal(progression, fmt::format("Conversion de {} : {}", f.rel, *refuse));
        non_convertis.push_back(f.rel);
        continue;
      }
      {
        IdentiteFichiers identite(proprietaire());
        (void)creer_dossier(sortie);
      }
      // As the home's owner: as root, a link that the owner left in `sortie` would lead its writes anywhere.
      const std::string vers = texte_natif_chemin(sortie), pst = texte_natif_chemin(f.chemin);
      auto r = executer_avec_delai({"readpst", "-q", "-r", "-o", vers, pst}, delai_readpst, utilisateur());
      // Whatever it wrote belongs to the home's owner.
      ceder_au_proprietaire(garde, sortie);
      if (r.code == 0)
        ++convertis;
      else
        non_convertis.push_back(f.rel);
    }
    if (arrete()) return;
  }
  const bool avec_conversion = readpst && convertis > 0;
  ligne("Outlook (.pst)",
        fmt::format("{} fichier(s) dans {}{}", n.copies, montrer(outlook),
                    avec_conversion ? fmt::format(" ; {} converti(s) pour Thunderbird", convertis) : ""),
        n);
  if (avec_conversion) {
    a_faire(
        "Courriels Outlook : dans Thunderbird, module ImportExportTools NG > Importer un dossier mbox, depuis "
        "~/Migration Windows/Outlook/Pour Thunderbird (mbox).");
    // The mail of those is not among what the technician imports.
    if (!non_convertis.empty())
      a_faire(fmt::format("Courriels Outlook non convertis pour Thunderbird : {} (dans {} ; les ouvrir avec Outlook "
                          "sur le web).",
                          joindre_textes(non_convertis, ", "), montrer(outlook)));
  } else
    a_faire(
        "Courriels Outlook (.pst) : installer « pst-utils » (readpst) puis relancer la restauration de cet "
        "élément pour les convertir, ou les ouvrir avec Outlook sur le web.");
}

void Restauration::copie_simple(const ManElement& element) {
  const std::string& id = element.id;
  if (id == id_courriel_ost || id == id_courriel_signatures) preparer_outlook();
  if (id == id_courriel_ost) {
    const fs::path cible = outlook / "Copie de secours (OST)";
    const auto n = copier("courriel/ost", cible, false);
    if (!annule) ligne("Outlook (.ost, secours)", fmt::format("{} fichier(s) dans {}", n.copies, montrer(cible)), n);
  } else if (id == id_courriel_signatures) {
    const fs::path cible = outlook / "Signatures";
    const auto n = copier("courriel/signatures", cible, false);
    if (!annule) ligne("Signatures Outlook", fmt::format("{} fichier(s) dans {}", n.copies, montrer(cible)), n);
  } else if (id == id_office_dictionnaire) {
    const fs::path cible = base / "Dictionnaire personnel";
    auto n = copier("office/uproof", cible, false);
    if (annule) return;
    n += copier("office/proof", cible, false);
    if (!annule) ligne("Dictionnaire personnel", fmt::format("{} fichier(s) dans {}", n.copies, montrer(cible)), n);
  } else if (id == id_office_modeles) {
    const fs::path cible = base / "Modèles Office";
    const auto n = copier("office/modeles", cible, false);
    if (!annule)
      ligne("Modèles Office",
            fmt::format("{} fichier(s) dans {} (s'ouvrent avec LibreOffice)", n.copies, montrer(cible)), n);
  } else if (id == id_office_polices) {
    const fs::path cible = maison / ".local" / "share" / "fonts" / "Windows";
    const auto n = copier("office/polices", cible, false);
    if (annule) return;
    // The fonts come from the migration folder: read by the home's owner, never parsed as root.
    if (n.copies > 0)
      (void)executer_avec_delai({"fc-cache", "-f", texte_natif_chemin(cible)}, delai_fc_cache, utilisateur());
    ligne("Polices", fmt::format("{} police(s) installée(s)", n.copies), n);
  }
}

void Restauration::comptes() {
  if (dossier_manquant("Comptes de courriel", "reglages/comptes-courriel.json")) return;
  bilan.comptes = lire_comptes_courriel(dossier);
  fait("Comptes de courriel", fmt::format("{} compte(s), liste au rapport", bilan.comptes.size()));
  if (!bilan.comptes.empty())
    a_faire(
        "Thunderbird : ajouter les comptes de la liste du rapport (adresse et mot de passe suffisent le plus "
        "souvent).");
}

void Restauration::audit_linux() {
  const fs::path page = dossier / "Passage a Linux - audit.html";
  if (!est_fichier_regulier(page)) return;
  auto copie = copier_dans_maison(garde, page, base / "Passage à Linux - audit.html", taille_max_texte_entrant);
  if (!copie) {
    ajouter_journal(progression, copie.texte_erreur());
    echec("Audit Linux", copie.texte_erreur());
    return;
  }
  fait("Audit Linux", fmt::format("rapport copié dans {}", montrer(base)));
}

void Restauration::fond() {
  // The folder, or one on its way, may lead out of the migration folder (to a secret of this PC).
  if (auto lien = lien_dans(dossier, "reglages/fond")) {
    ajouter_journal(progression, fmt::format("{} : lien symbolique ignoré", texte_chemin(*lien)));
    bilan.faits.push_back(ElementFait{"Fond d'écran", "non copié", true});
    return;
  }
  if (dossier_manquant("Fond d'écran", "reglages/fond")) return;
  auto listing = ouvrir_listing(dossier / "reglages" / "fond");
  if (!listing) return;
  auto image = chemins_du_dossier(*listing);
  if (!image) return;
  const fs::path cible = dossier_xdg(maison, "Images") / "Fond d'écran (migration)";
  const fs::path copie = cible / image->filename();
  // Only a file of the migration folder: a link is never followed out of it.
  auto faite = copier_dans_maison(garde, *image, copie, taille_max_fond);
  if (!faite) {
    ajouter_journal(progression, faite.texte_erreur());
    if (est_fichier_regulier(*image))
      echec("Fond d'écran", faite.texte_erreur());
    else
      bilan.faits.push_back(ElementFait{"Fond d'écran", "non copié", true});
    return;
  }
  // Checked as every copied file is: a damaged one stays, listed.
  verifier_copie_seule(contexte, "reglages/fond/" + texte_chemin(image->filename()), copie);
  // Another user's desktop settings live in their session: set there, as them, or left to do.
  const auto pour = utilisateur();
  const bool applique = (!pour || bus_de_session(pour->ids.uid)) && appliquer_fond_linux(copie, pour);
  fait("Fond d'écran", applique ? std::string("appliqué") : fmt::format("copié dans {}", montrer(cible)));
}

void Restauration::wifi() {
  const fs::path scelles = dossier / "secrets" / "wifi";
  const fs::path clairs = dossier / "reglages" / "wifi";
  // With the code, networks are added from either folder: neither holds what the capture counted.
  if (code && courant && dossier_absent(dossier, *courant, "secrets/wifi") &&
      dossier_manquant("Réseaux Wi-Fi", "reglages/wifi"))
    return;
  std::string detail;
  if (code && est_dossier(scelles)) {
    detail = restaurer_wifi_linux(scelles, code, progression, bilan.a_faire);
  } else if (est_dossier(clairs)) {
    detail = restaurer_wifi_linux(clairs, std::nullopt, progression, bilan.a_faire);
  } else if (!code) {
    a_faire("Réseaux Wi-Fi : code de protection non fourni, à ajouter à la main.");
    detail = "non restaurés (code de protection manquant)";
  } else {
    detail = "aucun réseau dans le dossier de migration";
  }
  fait("Réseaux Wi-Fi", std::move(detail));
}

void Restauration::mots_de_passe() {
  auto dechiffres = dechiffrer_mots_de_passe(dossier, manifeste.mots_de_passe, code, progression);
  if (dechiffres.a_faire) a_faire(std::move(*dechiffres.a_faire));
  bilan.mots_de_passe = std::move(dechiffres.fichiers);
  bilan.verrou_mots_de_passe = std::move(dechiffres.verrou);
  if (bilan.mots_de_passe.empty()) return;
  a_faire(
      "Mots de passe des sites : les importer dans le navigateur (Firefox : about:logins > ⋯ > Importer depuis un "
      "fichier ; Chrome : Gestionnaire de mots de passe > Paramètres > Importer), puis effacer les fichiers.");
}

void Restauration::element(const ManElement& element) {
  courant = &element;
  const std::string& id = element.id;
  if (id.starts_with(prefixe_fichiers))
    fichiers(element);
  else if (id.starts_with(prefixe_autre))
    autre(element);
  else if (id.starts_with(prefixe_navigateur))
    navigateur(element);
  else if (id == id_courriel_ost || id == id_courriel_signatures || id == id_office_dictionnaire ||
           id == id_office_modeles || id == id_office_polices)
    copie_simple(element);
  else if (id == id_courriel_thunderbird)
    thunderbird();
  else if (id == id_courriel_outlook)
    outlook_pst();
  else if (id == id_courriel_comptes)
    comptes();
  else if (id == id_reglages_auditlinux)
    audit_linux();
  else if (id == id_reglages_fond)
    fond();
  else if (id == id_reglages_wifi)
    wifi();
  else if (id == id_reglages_imprimantes && !dossier_manquant("Imprimantes", "reglages/imprimantes.json"))
    fait("Imprimantes", restaurer_imprimantes_linux(dossier, progression, bilan.a_faire));
}

}  // namespace

bool id_propre_windows(std::string_view id) {
  return id.starts_with(prefixe_appdata) || id == id_office_blocs || id == id_office_pensebetes || id == id_office_autocomplete;
}

std::vector<std::string> cles_applicables_linux(const std::vector<std::string>& elements) {
  std::vector<std::string> cles;
  for (const auto& id : elements)
    if (!id_propre_windows(id)) cles.push_back(id);
  return cles;
}

std::vector<const ManElement*> elements_applicables_linux(const std::vector<ManElement>& elements_manifeste,
                                                          const std::vector<std::string>& elements) {
  std::vector<const ManElement*> liste;
  for (const auto& e : elements_manifeste)
    if (!id_propre_windows(e.id) && selectionne(elements, e.id)) liste.push_back(&e);
  return liste;
}

std::vector<std::string> elements_propres_windows(const std::vector<ManElement>& elements_manifeste,
                                                  const std::vector<std::string>& elements) {
  std::vector<std::string> noms;
  for (const auto& e : elements_manifeste)
    if (id_propre_windows(e.id) && selectionne(elements, e.id)) noms.push_back(e.nom);
  return noms;
}

std::uint64_t taille_selection_linux(const fs::path& dossier, const std::vector<ManElement>& elements_manifeste,
                                     const std::vector<std::string>& elements) {
  const auto cles = cles_applicables_linux(elements);
  if (cles.empty()) return 0;
  return taille_selection(dossier, elements_manifeste, cles);
}

std::optional<fs::path> place_propre_linux(const ManElement& element, std::string_view ancien_profil,
                                           const fs::path& maison) {
  const std::string_view origine = element.origine ? std::string_view(*element.origine) : std::string_view();
  const std::string_view profil = sans_separateurs_finaux(ancien_profil);
  if (!origine.empty() && !profil.empty() && origine.size() > profil.size() &&
      minuscules(origine.substr(0, profil.size())) == minuscules(profil) &&
      (origine[profil.size()] == '\\' || origine[profil.size()] == '/')) {
    fs::path cible = maison;
    for (const auto& morceau : morceaux_chemin(origine.substr(profil.size()))) cible /= morceau;
    return cible;
  }
  return std::nullopt;
}

fs::path cible_autre_dossier_linux(const ManElement& element, std::string_view ancien_profil, const fs::path& maison) {
  const std::string_view origine = element.origine ? std::string_view(*element.origine) : std::string_view();
  if (auto place = place_propre_linux(element, ancien_profil, maison)) {
    // Never into a hidden folder of the home, where settings and start-up entries live.
    bool cache = false;
    for (const auto& morceau : morceaux_chemin(origine.substr(sans_separateurs_finaux(ancien_profil).size())))
      if (morceau.starts_with('.')) cache = true;
    if (!cache) return *place;
  }
  const fs::path base = maison / dossier_base_linux;
  const auto morceaux = morceaux_chemin(sans_separateurs_finaux(origine));
  if (!morceaux.empty() && !morceaux.back().ends_with(':')) return base / morceaux.back();
  if (!element.prefixes.empty()) {
    std::string_view prefixe = element.prefixes.front();
    auto dernier = prefixe.substr(prefixe.rfind('/') == std::string_view::npos ? 0 : prefixe.rfind('/') + 1);
    if (!dernier.empty()) return base / dernier;
  }
  return base / "dossier";
}

std::optional<BilanRestauration> restaurer_vers_linux(const fs::path& dossier, const Manifeste& manifeste,
                                                      const std::vector<std::string>& elements, const fs::path& maison,
                                                      const std::optional<std::string>& code,
                                                      Progression& progression) {
  // The folder is outside input: refused entries leave the restore and become follow-ups.
  ManifesteValide valide = valider_manifeste(manifeste);
  const std::optional<std::string> code_donne = code && !code->empty() ? code : std::nullopt;
  const std::optional<Controle> controle = lire_controle(dossier);

  Restauration r{dossier, valide.manifeste, maison, code_donne, progression, {}, {}, {}, {}, garder_maison(maison)};
  r.contexte.dossier = dossier;
  r.contexte.controle = controle ? &*controle : nullptr;
  r.contexte.progression = &progression;
  r.contexte.garde = &r.garde;
  r.bilan.a_faire = std::move(valide.a_faire);
  r.base = maison / dossier_base_linux;
  r.outlook = r.base / "Outlook";

  for (const ManElement* element : elements_applicables_linux(valide.manifeste.elements, elements)) {
    if (r.arrete()) return std::nullopt;
    fixer_texte_partage(progression, element->nom);
    const ComptesCopie avant = comptes_copie(r.contexte, r.bilan);
    r.element(*element);
    if (r.arrete()) return std::nullopt;
    compter_element(r.bilan, r.contexte, avant);
  }
  // Not after it: the decrypted files belong to the record that the window erases.
  if (r.arrete()) return std::nullopt;
  r.mots_de_passe();

  if (auto noms = elements_propres_windows(valide.manifeste.elements, elements); !noms.empty())
    r.fait("Propre à Windows, non restauré", joindre_textes(noms, ", "));
  if (!controle && r.copies > 0) r.a_faire(std::string(texte_sans_controle));
  r.bilan.abimes = std::move(r.contexte.abimes);
  if (!r.bilan.premier_echec) r.bilan.premier_echec = r.contexte.premier_echec;
  r.bilan.journal = progression.journal.lire();
  return std::move(r.bilan);
}

std::optional<BilanRestauration> restaurer_vers_linux(const DemandeRestauration& demande, Progression& progression) {
  return restaurer_vers_linux(demande.dossier, demande.manifeste, demande.elements, demande.profil, demande.code,
                              progression);
}
