// What the restore screens decide, as plain functions: the texts of the waiting screen, the ticks and notes
// of the restore choice, the programs that must be closed first, and the checks of "Restaurer".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "elements/manifeste.h"
#include "nettoyeur/moteur.h"
#include "logiciels/restauration_windows.h"
#include "paquets_linux/plan.h"
#include "reglages/comptes.h"
#include "restauration/bilan.h"
#include "ui/app_migration.h"

// Waiting screen.
inline constexpr std::string_view titre_attente = "En attente de l'ancien PC…";
inline constexpr std::string_view sous_titre_attente =
    "Sur l'ancien PC : « Ancien PC vers nouveau PC », étape Destination, « Directement au nouveau PC », choisir ce "
    "PC et entrer ce code :";
inline constexpr std::string_view texte_pare_feu =
    "Si Windows demande l'autorisation du pare-feu, accepter pour les réseaux privés.";
// "123  456": the first three characters, two spaces, the rest.
std::string code_appairage_affiche(std::string_view code);
std::string ligne_ce_pc(std::string_view nom, std::string_view adresse);
std::string ligne_mauvais_codes(std::uint32_t nombre);
// Connections the reception dropped without pairing: silent too long, or one too many.
std::string ligne_connexions_ecartees(std::uint32_t nombre);
std::string ligne_dossier_reception(const std::filesystem::path& dossier);

// The folder a reception writes into, named after the local date and time ("%Y-%m-%d_%H%M"): on Linux
// home/"Korvanet-Migration"/"Reception_..." in the home of the user running the program; on Windows the same
// folders at the root of the system drive ("C:" when `lecteur_systeme` is absent).
std::filesystem::path dossier_reception(bool linux, const std::filesystem::path& maison,
                                        const std::optional<std::string>& lecteur_systeme, std::string_view horodatage);

// Outside text (a manifest's names and notes, a software list) as the screens show it: on one line, at most
// longueur_max_affichee characters (texte_sur_une_ligne), so that a huge or crafted field neither pushes
// the form off the window nor costs the frame more than a short one.
inline constexpr std::size_t longueur_max_affichee = 300;
std::string texte_affiche(std::string_view texte);
// A wrapped line that joins many outside names (the groups of the Linux plan): at most this many characters.
inline constexpr std::size_t longueur_max_ligne_liste = 2000;

// Restore choice: "Migration de « Client » sur PC, du 2026-12-01 10:00" ("Sauvegarde" for a backup), each
// field of the manifest as texte_affiche shows it.
std::string sous_titre_choix_restauration(const Manifeste& manifeste);
// One tick per manifest element: all set, except the Windows-only elements on Linux.
std::vector<bool> coches_depart_restauration(const Manifeste& manifeste, bool linux);
// The tick as "Restaurer" reads it: a Windows-only element never counts on Linux.
bool coche_effective(const ManElement& element, bool coche, bool linux);
// The ids of the ticked elements, manifest order (Windows-only ones dropped on Linux).
std::vector<std::string> ids_coches_restauration(const Manifeste& manifeste, const std::vector<bool>& coches,
                                                 bool linux);
// The note under an element: its manifest note on Windows; on Linux the table's note (empty: none).
// (A view of the element's note or of a fixed text: no copy of a huge note each frame.)
std::string_view note_element_restauration(const ManElement& element, bool linux);
// "tout / rien" of a category: all its elements unticked when all were ticked, else all ticked (Windows-only
// ones left unticked on Linux).
void basculer_categorie(const Manifeste& manifeste, std::vector<bool>& coches, std::string_view categorie, bool linux);
// The label of a target profile: its path, with " — session actuelle" when it is the current user's profile.
std::string libelle_cible(const std::filesystem::path& cible, const std::filesystem::path& profil_utilisateur);

// Lines of the Linux package plan.
std::string entete_plan_linux(const std::optional<PlanLinux>& plan);
std::string detail_paquet_natif(const EntreePlan& entree);
std::string detail_flatpak(const EntreePlan& entree);
// "{} : {}" of a group; absent when the list is empty.
std::optional<std::string> ligne_groupe_plan(std::string_view nom, const std::vector<EntreePlan>& entrees);
std::optional<std::string> ligne_sans_equivalent(const std::vector<EntreePlan>& entrees);
std::optional<std::string> ligne_deja_installes(const std::vector<std::string>& libelles);
std::string ligne_mots_de_passe_restauration(std::size_t navigateurs);

// Program files the ticked elements need closed, element order, repeats kept.
std::vector<std::string> programmes_restauration(const std::vector<std::string>& ids);
// Windows: those whose lower-case form runs, sorted in byte order, without repeats.
std::vector<std::string> programmes_ouverts_windows(const std::vector<std::string>& programmes,
                                                    const EnsembleProcessus& en_cours);
// Linux: the Firefox-family browsers and Thunderbird among those program files whose program runs, under the
// names the distributions give them ("firefox-esr" is Firefox), sorted, without repeats.
std::vector<std::string> navigateurs_linux_ouverts(const std::vector<std::string>& programmes,
                                                   const EnsembleProcessus& en_cours);

// The protection code typed and the manifest's witness, kept apart so that a call cannot swap them.
struct CodeSaisi {
  explicit CodeSaisi(std::string_view t) : texte(t) {}
  std::string_view texte;
};
struct TemoinManifeste {
  explicit TemoinManifeste(std::string_view t) : base64(t) {}
  std::string_view base64;
};
// Does the code open the witness (an Argon2id run: a worker's job, or a single click's).
bool code_ouvre_temoin(CodeSaisi code, TemoinManifeste temoin);
using VerificateurCode = std::function<bool(CodeSaisi, TemoinManifeste)>;

// What "Restaurer" reads.
struct EntreeRestaurer {
  std::vector<std::string> ids;         // ticked elements (ids_coches_restauration)
  std::size_t paquets = 0;              // ticked packages (winget; or natives and Flatpak apps on Linux)
  std::optional<std::string> temoin;    // the manifest's witness
  std::string code;                     // the protection code as typed
  bool linux = false;
};
struct LancerRestauration {};
// The question "Programmes ouverts" (action 3) and the programs it names, which its action ends.
struct QuestionFermeture {
  Dialogue dialogue;
  std::vector<std::string> programmes;
};
// The first failed check's notice, the question, or the start.
using IssueRestaurer = std::variant<Avis, QuestionFermeture, LancerRestauration>;
inline constexpr std::string_view texte_coche_un_element = "Coche au moins un élément.";
inline constexpr std::string_view texte_code_incorrect =
    "Code de protection incorrect. Corrige-le, ou vide la case pour restaurer sans les mots de passe Wi-Fi et des "
    "sites.";
// Where the checks begin: at the first, or just after the answered "Programmes ouverts" question (the
// checks after it then run in their order).
enum class EtapeRestaurer : std::uint8_t { Debut, ApresProgrammes };
// The checks in order; `verifier` is asked only for a code that is not blank, `en_cours` only once the code
// has passed.
IssueRestaurer verifier_restaurer(const EntreeRestaurer& entree, const VerificateurCode& verifier,
                                  const std::function<EnsembleProcessus()>& en_cours,
                                  EtapeRestaurer depuis = EtapeRestaurer::Debut);

// Restore result.
// How a restore that was not cancelled is shown: a success; a success with elements not restored (the
// banner in the warning colour, with their number); or a failure, when no element came across, at least
// one failed and no software was installed.
enum class VueResultat : std::uint8_t { Succes, Partielle, Echec };
VueResultat vue_resultat(const BilanRestauration& bilan, const std::vector<ResultatLogiciel>& resultats);
// "{} élément(s) sur {} non restauré(s) ou incomplet(s)".
std::string ligne_elements_non_restaures(const BilanRestauration& bilan);
// "•  Logiciels : {} sur {} installé(s) ou déjà présent(s)" (absent without any result), then one
// "      ✘ {} — {}" per failed install (its name, else its id, and its detail).
std::optional<std::string> ligne_logiciels(const std::vector<ResultatLogiciel>& resultats);
std::vector<std::string> lignes_echecs_logiciels(const std::vector<ResultatLogiciel>& resultats);
std::string ligne_fait(const ElementFait& fait);
std::string ligne_compte(const Compte& compte);
// "{} élément(s) non copié(s) ou abîmé(s) — voir le rapport." when the sum is not 0.
std::optional<std::string> ligne_non_copies(std::size_t abimes, std::size_t erreurs);
// "Rapport-migration_{slug of the customer, else of the old PC's user}_{date}.html".
std::string nom_rapport_migration(std::string_view client, std::string_view utilisateur, std::string_view date);
// "Migration {pc} {client}".
std::string libelle_profil_vendrix(std::string_view pc, std::string_view client);
// The sibling product's profile file with its "name" set to the label: text that does not parse, or a value
// that is not an object, or values that would take more than six times the text (and 16 MiB), becomes an
// empty object first. Pretty JSON.
std::string profil_vendrix_renomme(std::string_view texte, std::string_view libelle);
