/*
 * Decides and words the restore screen. It sets which manifest elements start ticked and which can
 * be ticked on Linux, the note each one shows, which programs the chosen ids need closed, and the
 * checks behind the restore button. verifier_restaurer goes from the ticked ids to
 * programmes_restauration, then to programmes_ouverts_windows or navigateurs_linux_ouverts against
 * the process set it asks for. It returns an Avis, a QuestionFermeture or LancerRestauration, and
 * the caller calls again with ApresProgrammes once the question is answered. The other functions
 * format the pairing code, the receiving folder, the Linux plan lines, the result view and the
 * report name.
 */
#include "ui/ecrans/regles_restauration.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/json.h"
#include "commun/texte.h"
#include "elements/identifiants.h"
#include "elements/navigateurs.h"
#include "secret/scelle.h"
#include "socle/utf8.h"
#include "vers_linux/vers_linux.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

void trier_sans_doublons(std::vector<std::string>& noms) {
  std::sort(noms.begin(), noms.end());
  noms.erase(std::unique(noms.begin(), noms.end()), noms.end());
}

// The Linux notes of the restore choice, by id.
std::string_view note_linux(std::string_view id) {
  // Browser keys in this list get the HTML-bookmarks note, any other browser key gets the
  // full-profile note, and ids without a Linux note give an empty text.
  constexpr std::string_view chromium[] = {"chrome", "edge", "brave", "vivaldi", "chromium", "opera", "operagx"};
  if (id.starts_with(prefixe_navigateur)) {
    const std::string_view cle = id.substr(prefixe_navigateur.size());
    if (std::find(std::begin(chromium), std::end(chromium), cle) != std::end(chromium))
      return "Favoris convertis en fichier HTML, à importer dans le navigateur.";
    return "Profil complet repris (marque-pages, mots de passe, extensions).";
  }
  if (id == id_courriel_outlook || id == id_courriel_ost)
    return "Déposé dans ~/Migration Windows/Outlook (converti pour Thunderbird si readpst est installé).";
  if (id == id_office_modeles || id == id_courriel_signatures || id == id_office_dictionnaire)
    return "Déposé dans ~/Migration Windows.";
  if (id == id_reglages_wifi) return "Ajoutés à NetworkManager (mot de passe compris).";
  if (id == id_reglages_imprimantes) return "Imprimantes réseau ajoutées sans pilote (IPP), les autres listées.";
  if (id == id_reglages_logiciels || id == id_reglages_auditlinux) return "Équivalents Linux proposés à l'installation.";
  return "";
}

// The program names that each Linux browser or mail program runs under.
struct NomsLinux {
  std::string_view nom;
  std::array<std::string_view, 3> executables;
};
// Empty strings only pad each array to three entries and are skipped. A Windows program name is
// matched without ".exe": "firefox.exe" becomes "firefox", which counts as running if "firefox",
// "firefox-esr" or "firefox-bin" is in the set.
constexpr NomsLinux noms_linux[] = {
    {"zen", {"zen", "zen-bin", ""}},
    {"floorp", {"floorp", "floorp-bin", ""}},
    {"firefox", {"firefox", "firefox-esr", "firefox-bin"}},
    {"waterfox", {"waterfox", "waterfox-bin", ""}},
    {"librewolf", {"librewolf", "librewolf-bin", ""}},
    {"thunderbird", {"thunderbird", "thunderbird-bin", ""}},
};

}  // namespace

// "123456" shows as "123  456"; three bytes or fewer are returned unchanged.
std::string code_appairage_affiche(std::string_view code) {
  if (code.size() <= 3) return std::string(code);
  return fmt::format("{}  {}", code.substr(0, 3), code.substr(3));
}

std::string ligne_ce_pc(std::string_view nom, std::string_view adresse) {
  return fmt::format("Ce PC : {}   —   adresse IP : {}", nom, adresse);
}

std::string ligne_mauvais_codes(std::uint32_t nombre) {
  return fmt::format("{} mauvais code(s) reçu(s). Au 5e, un nouveau code est affiché.", nombre);
}

std::string ligne_connexions_ecartees(std::uint32_t nombre) {
  return fmt::format("{} connexion(s) refusée(s) ou coupée(s) sans réponse.", nombre);
}

std::string ligne_dossier_reception(const fs::path& dossier) {
  return fmt::format("Les données reçues seront enregistrées dans {}", texte_chemin(dossier));
}

fs::path dossier_reception(bool linux, const fs::path& maison, const std::optional<std::string>& lecteur_systeme,
                           std::string_view horodatage) {
  const std::string nom = fmt::format("Reception_{}", horodatage);
  if (linux) return maison / "Korvanet-Migration" / chemin_utf8(nom);
  const std::string lecteur = lecteur_systeme.value_or("C:");
  // Without a known system drive "C:" is used; the backslash makes the path start at the drive's
  // root rather than at that drive's current directory.
  return chemin_utf8(fmt::format("{}\\", lecteur)) / "Korvanet-Migration" / chemin_utf8(nom);
}

std::string texte_affiche(std::string_view texte) { return texte_sur_une_ligne(texte, longueur_max_affichee); }

// Mode "formatage" reads "Sauvegarde", and any other mode reads "Migration"; each outside value is
// put on one line and cut by texte_affiche.
std::string sous_titre_choix_restauration(const Manifeste& m) {
  return fmt::format("{} de « {} » sur {}, du {}", m.mode == "formatage" ? "Sauvegarde" : "Migration",
                     texte_affiche(m.utilisateur), texte_affiche(m.pc), texte_affiche(date_affichage(m.date)));
}

std::vector<bool> coches_depart_restauration(const Manifeste& manifeste, bool linux) {
  std::vector<bool> coches;
  coches.reserve(manifeste.elements.size());
  // One entry per manifest element, in its order; only Windows-only elements on Linux start
  // unticked.
  for (const auto& e : manifeste.elements) coches.push_back(!(linux && id_propre_windows(e.id)));
  return coches;
}

bool coche_effective(const ManElement& element, bool coche, bool linux) {
  return coche && !(linux && id_propre_windows(element.id));
}

std::vector<std::string> ids_coches_restauration(const Manifeste& manifeste, const std::vector<bool>& coches,
                                                 bool linux) {
  std::vector<std::string> ids;
  // A shorter tick vector leaves the remaining elements out, and extra ticks are ignored.
  const std::size_t n = std::min(manifeste.elements.size(), coches.size());
  for (std::size_t i = 0; i < n; ++i)
    if (coche_effective(manifeste.elements[i], coches[i], linux)) ids.push_back(manifeste.elements[i].id);
  return ids;
}

std::string_view note_element_restauration(const ManElement& element, bool linux) {
  if (!linux) return element.note;
  if (id_propre_windows(element.id)) return "Propre à Windows : pas d'équivalent sous Linux.";
  return note_linux(element.id);
}

void basculer_categorie(const Manifeste& manifeste, std::vector<bool>& coches, std::string_view categorie,
                        bool linux) {
  if (coches.size() < manifeste.elements.size()) coches.resize(manifeste.elements.size(), false);
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < manifeste.elements.size(); ++i)
    if (manifeste.elements[i].cat == categorie) positions.push_back(i);
  // Only the elements that can be ticked say whether the category is full: on Linux a Windows-only element,
  // always unticked, would otherwise keep the category from ever being emptied.
  auto cochable = [&](std::size_t i) { return !(linux && id_propre_windows(manifeste.elements[i].id)); };
  const bool toutes = std::all_of(positions.begin(), positions.end(),
                                  [&](std::size_t i) { return !cochable(i) || coches[i]; });
  // If every tickable element is ticked, all are unticked; otherwise all tickable ones are ticked.
  // Example on Linux with A ticked, B Windows-only and C unticked: A and C become ticked. The next
  // call empties all three. An empty category changes nothing.
  for (std::size_t i : positions) coches[i] = !toutes && cochable(i);
}

std::string libelle_cible(const fs::path& cible, const fs::path& profil_utilisateur) {
  std::string texte = texte_chemin(cible);
  if (meme_chemin(cible, profil_utilisateur)) texte += " — session actuelle";
  return texte;
}

std::string entete_plan_linux(const std::optional<PlanLinux>& plan) {
  if (!plan) return "LOGICIELS LINUX — AVANT LES DONNÉES";
  return fmt::format("LOGICIELS POUR {} — AVANT LES DONNÉES", majuscules(plan->distribution.nom));
}

std::string detail_paquet_natif(const EntreePlan& e) {
  return fmt::format("{} — pour {}", "paquet " + e.paquet, e.windows);
}

std::string detail_flatpak(const EntreePlan& e) { return fmt::format("Flatpak — pour {}", e.windows); }

std::optional<std::string> ligne_groupe_plan(std::string_view nom, const std::vector<EntreePlan>& entrees) {
  if (entrees.empty()) return std::nullopt;
  std::vector<std::string> noms;
  // An entry without a label is named by its Windows program.
  for (const auto& e : entrees) noms.push_back(e.libelle.empty() ? e.windows : e.libelle);
  return fmt::format("{} : {}", nom, joindre_textes(noms, ", "));
}

std::optional<std::string> ligne_sans_equivalent(const std::vector<EntreePlan>& entrees) {
  if (entrees.empty()) return std::nullopt;
  std::vector<std::string> noms;
  for (const auto& e : entrees) noms.push_back(e.windows);
  return fmt::format("Sans équivalent sous Linux : {}", joindre_textes(noms, ", "));
}

std::optional<std::string> ligne_deja_installes(const std::vector<std::string>& libelles) {
  if (libelles.empty()) return std::nullopt;
  return fmt::format("Déjà installés : {}", joindre_textes(libelles, ", "));
}

std::string ligne_mots_de_passe_restauration(std::size_t navigateurs) {
  return fmt::format("   {} navigateur(s) : déchiffrés à la fin pour l'import (code de protection requis).",
                     navigateurs);
}

// Browser ids go through navigateur_par_cle, and an unknown key adds nothing; ids with no program
// add nothing either. Several ids can give the same program.
std::vector<std::string> programmes_restauration(const std::vector<std::string>& ids) {
  std::vector<std::string> programmes;
  for (const auto& id : ids) {
    if (id.starts_with(prefixe_navigateur)) {
      if (const Navigateur* n = navigateur_par_cle(std::string_view(id).substr(prefixe_navigateur.size()))) programmes.push_back(n->programme);
    } else if (id == id_courriel_outlook || id == id_courriel_signatures || id == id_office_autocomplete) {
      programmes.emplace_back("outlook.exe");
    } else if (id == id_office_blocs || id == id_office_modeles || id == id_office_dictionnaire) {
      programmes.emplace_back("winword.exe");
    } else if (id == id_office_pensebetes) {
      programmes.emplace_back("Microsoft.Notes.exe");
    } else if (id == id_courriel_thunderbird) {
      programmes.emplace_back("thunderbird.exe");
    }
  }
  return programmes;
}

std::vector<std::string> programmes_ouverts_windows(const std::vector<std::string>& programmes,
                                                    const EnsembleProcessus& en_cours) {
  std::vector<std::string> ouverts;
  for (const auto& p : programmes)
    if (en_cours.contains(minuscules(p))) ouverts.push_back(p);
  trier_sans_doublons(ouverts);
  return ouverts;
}

std::vector<std::string> navigateurs_linux_ouverts(const std::vector<std::string>& programmes,
                                                   const EnsembleProcessus& en_cours) {
  std::vector<std::string> ouverts;
  for (const auto& p : programmes) {
    std::string_view nom = p;
    // Only names listed in noms_linux can come out, so Office programs never appear here.
    if (nom.ends_with(".exe")) nom.remove_suffix(4);
    for (const auto& n : noms_linux) {
      if (n.nom != nom) continue;
      for (std::string_view exe : n.executables)
        if (!exe.empty() && en_cours.contains(std::string(exe))) {
          ouverts.emplace_back(n.nom);
          break;
        }
    }
  }
  trier_sans_doublons(ouverts);
  return ouverts;
}

bool code_ouvre_temoin(CodeSaisi code, TemoinManifeste temoin) { return verifier_code(code.texte, temoin.base64); }

IssueRestaurer verifier_restaurer(const EntreeRestaurer& e, const VerificateurCode& verifier,
                                  const std::function<EnsembleProcessus()>& en_cours, EtapeRestaurer depuis) {
  // The programs' question is the last check: once answered, the restore starts.
  if (depuis == EtapeRestaurer::ApresProgrammes) return LancerRestauration{};
  // Returns a notice when there is nothing to restore, neither an element nor a package.
  if (e.ids.empty() && e.paquets == 0) return Avis{std::string(texte_coche_un_element)};
  const std::string_view code = rogner(e.code);
  // An empty code, or a manifest without a witness, skips the code test.
  if (e.temoin && !code.empty() && !verifier(CodeSaisi(code), TemoinManifeste(*e.temoin)))
    return Avis{std::string(texte_code_incorrect)};
  const std::vector<std::string> programmes = programmes_restauration(e.ids);
  if (programmes.empty()) return LancerRestauration{};
  // The process list is read only when some program concerns the chosen ids.
  const EnsembleProcessus ouverts = en_cours();
  if (e.linux) {
    const auto noms = navigateurs_linux_ouverts(programmes, ouverts);
    if (noms.empty()) return LancerRestauration{};
    // On Linux this is a notice, not a question: nothing starts until the browsers are closed by
    // hand.
    return Avis{fmt::format("Fermer d'abord : {}.\n\nLeur profil va être remplacé par celui de l'ancien PC (l'actuel "
                            "est gardé à côté).",
                            joindre_textes(noms, ", "))};
  }
  const auto noms = programmes_ouverts_windows(programmes, ouverts);
  if (noms.empty()) return LancerRestauration{};
  Dialogue d;
  d.titre = "Programmes ouverts";
  d.message = fmt::format("Ces programmes doivent être fermés : {}.\n\nLes fermer maintenant ?", joindre_textes(noms, ", "));
  d.bouton = "Les fermer et restaurer";
  d.action = action_fermer_et_restaurer;
  return QuestionFermeture{std::move(d), noms};
}

VueResultat vue_resultat(const BilanRestauration& bilan, const std::vector<ResultatLogiciel>& resultats) {
  const std::size_t echoues = bilan.elements_non_restaures + bilan.elements_incomplets;
  if (echoues == 0) return VueResultat::Succes;
  const bool logiciel = std::any_of(resultats.begin(), resultats.end(),
                                    [](const ResultatLogiciel& r) { return r.statut != statut_echec; });
  // Echec only when every element failed outright and no software succeeded. With 4 elements, 4
  // not restored and no results, the view is Echec. One software installed makes it Partielle. A
  // bilan with no failure is Succes.
  if (bilan.elements_non_restaures == bilan.elements && !logiciel) return VueResultat::Echec;
  return VueResultat::Partielle;
}

std::string ligne_elements_non_restaures(const BilanRestauration& bilan) {
  return fmt::format("{} élément(s) sur {} non restauré(s) ou incomplet(s)",
                     bilan.elements_non_restaures + bilan.elements_incomplets, bilan.elements);
}

std::optional<std::string> ligne_logiciels(const std::vector<ResultatLogiciel>& resultats) {
  if (resultats.empty()) return std::nullopt;
  // Every status other than statut_echec counts as success, "already present" included.
  const auto reussis = std::count_if(resultats.begin(), resultats.end(),
                                     [](const ResultatLogiciel& r) { return r.statut != statut_echec; });
  return fmt::format("•  Logiciels : {} sur {} installé(s) ou déjà présent(s)", reussis, resultats.size());
}

std::vector<std::string> lignes_echecs_logiciels(const std::vector<ResultatLogiciel>& resultats) {
  std::vector<std::string> lignes;
  for (const auto& r : resultats)
    if (r.statut == statut_echec)
      lignes.push_back(fmt::format("      ✘ {} — {}", r.nom.empty() ? r.id : r.nom, r.detail));
  return lignes;
}

std::string ligne_fait(const ElementFait& fait) {
  return fmt::format("•  {} : {}", texte_affiche(fait.titre), fait.detail);
}

std::string ligne_compte(const Compte& c) {
  return fmt::format("      {} — {} ({})", c.nom, c.genre, c.serveur.empty() ? "serveur automatique" : c.serveur);
}

std::optional<std::string> ligne_non_copies(std::size_t abimes, std::size_t erreurs) {
  if (abimes + erreurs == 0) return std::nullopt;
  return fmt::format("{} élément(s) non copié(s) ou abîmé(s) — voir le rapport.", abimes + erreurs);
}

std::string nom_rapport_migration(std::string_view client, std::string_view utilisateur, std::string_view date) {
  // The client name is used when it is not empty, and the user name otherwise; only that part is
  // slugged, and the date is not.
  return fmt::format("Rapport-migration_{}_{}.html", en_slug(client.empty() ? utilisateur : client), date);
}

std::string libelle_profil_vendrix(std::string_view pc, std::string_view client) {
  return fmt::format("Migration {} {}", pc, client);
}

std::string profil_vendrix_renomme(std::string_view texte, std::string_view libelle) {
  nlohmann::ordered_json profil = nlohmann::ordered_json::object();
  // Outside input, read on the window's thread: a text of tiny values is taken for no profile.
  if (auto lu = lire_json<nlohmann::ordered_json>(texte, lecture_bornee(texte.size(), 6)); lu && lu->is_object())
    profil = std::move(*lu);
  // A text that is not a JSON object, such as an array or one that cannot be read, leaves an empty
  // object, and the result is then just the name. Keys already present keep their order, and "{}"
  // is returned if printing fails.
  profil["name"] = std::string(libelle);
  auto joli = json_joli(profil);
  return joli ? *joli : std::string("{}");
}
