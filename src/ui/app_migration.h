// The one application state of the window: what the screens show and edit, the handles of the jobs that
// run on worker threads (shared records: behind their own lock, or atomic), the pending modal, the theme
// and the current screen. Owned by the window's thread; a worker only ever holds clones of shared records.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "audit/audit.h"
#include "capture/capture.h"
#include "commun/progression.h"
#include "elements/element.h"
#include "elements/manifeste.h"
#include "logiciels/inventaire_logiciels.h"
#include "nettoyeur/categorie.h"
#include "nettoyeur/moteur.h"
#include "paquets_linux/plan.h"
#include "plateforme/dossier_prive.h"
#include "rapports/identite_rapport.h"
#include "reseau/decouverte.h"
#include "reseau/reception.h"
#include "restauration/taches_restauration.h"
#include "ui/dialogue_fichier.h"
#include "ui/migration_ouverte.h"
#include "ui/fenetre_app.h"
#include "ui/icones.h"
#include "ui/palette.h"
#include "ui/polices.h"

// The screen the central panel draws.
enum class Ecran : std::uint8_t {
  Accueil = 0,
  Nettoyage = 1,
  ChoixElements = 2,
  Destination = 3,
  Progression = 4,
  FinCapture = 5,
  SourceRestauration = 6,
  AttenteAncienPc = 7,
  ChoixRestauration = 8,
  RapportRestauration = 9,
};

// The chosen mode; its capture writes the mode text "migration" or "formatage".
enum class Parcours : std::uint8_t { Migration = 0, Formatage = 1, Restauration = 2 };

// The kind of job a progress display follows, which tells what its end leads to. `Ouverture`: a migration
// folder read and checked before the restore choice.
enum class GenreTache : std::uint8_t { Nettoyage = 0, Capture = 1, Reception = 2, Restauration = 3, Ouverture = 4 };

// A message with one "OK" button.
struct Avis {
  std::string message;
};

// A question. Its actions (run by the update once the modal is closed):
//   0 "Les fermer et continuer": end the programs the ticked elements need closed, then start the capture;
//   1 "Continuer sans fermer" and 2 "Continuer quand même": start the capture;
//   3 "Les fermer et restaurer": end the programs, then start the restore;
//   4 "Arrêter et quitter": cancel the job, erase the site-password files, close the window.
struct Dialogue {
  std::string titre;
  std::string message;
  std::string bouton;
  std::optional<std::string> bouton_secondaire;
  std::uint8_t action_secondaire = 0;
  std::uint8_t action = 0;
};

// The about box.
struct APropos {};

// The pending modal: nothing, a notice, a question or the about box.
using Modale = std::variant<std::monostate, Avis, Dialogue, APropos>;

inline constexpr std::uint8_t action_fermer_et_capturer = 0;
inline constexpr std::uint8_t action_capturer_sans_fermer = 1;
inline constexpr std::uint8_t action_capturer_quand_meme = 2;
inline constexpr std::uint8_t action_fermer_et_restaurer = 3;
inline constexpr std::uint8_t action_arreter_et_quitter = 4;

// The progress display of one job.
struct AffichageProgression {
  std::string titre;
  std::string sous_titre;
  // (instant, bytes done) appended by the progress screen each frame to estimate the rate.
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> echantillons;
  ProgressionPartagee progression;
  GenreTache genre = GenreTache::Nettoyage;
};

// One browser whose saved site passwords the technician exports for the capture to seal.
struct ExportMotsDePasse {
  std::optional<std::filesystem::path> fichier;  // the exported CSV file, once chosen
  std::string cle;
  std::string nom;
  std::string page_mots_de_passe;
};

// A profile offered by the profile list, with where it came from: a profile of this PC, or a folder
// picked on an old disk (whose Wi-Fi, printers and software are not this PC's).
struct ProfilPropose {
  std::filesystem::path dossier;
  bool ancien_disque = false;
};

// What a capture job leaves: its record, or its failure text.
using IssueCapture = std::variant<BilanCapture, std::string>;
// The installed-software check: no list from winget (absent), or the packages winget lists on this PC.
using ListePaquets = std::optional<std::vector<Paquet>>;
// The Linux plan job's answer: the plan and the names of its packages already installed.
using ReponsePlanLinux = std::pair<PlanLinux, std::vector<std::string>>;

// The check of a typed protection code against a manifest's witness: the pair last asked and its answer.
struct VerificationCode {
  std::string code;
  std::string temoin;
  std::optional<bool> accepte;  // absent until computed for this pair
  bool calcul_en_cours = false;
};

// A migration folder being opened on a worker: what to do with it once read, and the screen to go back to
// when it cannot be opened or the technician cancels.
struct OuvertureEnCours {
  std::filesystem::path dossier;
  std::optional<std::string> code;
  Ecran retour = Ecran::SourceRestauration;
};

// Measured (bytes, files) of one element.
using MesureElement = std::pair<std::uint64_t, std::uint64_t>;

template <class T>
using Partagee = std::shared_ptr<Partage<T>>;
using DrapeauPartage = std::shared_ptr<std::atomic<bool>>;

// What goes on once the programs a "Programmes ouverts" question named are closed.
enum class SuiteFermeture : std::uint8_t { Capture, Restauration };

// Programs being closed on a worker (the pause after them included) before a capture or a restore goes on;
// the worker raises `finie`.
struct FermetureProgrammes {
  std::vector<std::string> programmes;
  DrapeauPartage finie;
  SuiteFermeture suite = SuiteFermeture::Capture;
};

struct AppMigration final : ApplicationFenetre {
  // Textures and icons.
  CacheIcones cache_icones;
  IdTexture texture_icone{};
  IdTexture texture_logo{};
  Modale dialogue;
  // A folder or file dialog being shown (its own modal, above `dialogue`).
  std::optional<CheminEnAttente> dialogue_chemin;

  // Cleaning step.
  std::vector<CategorieNettoyage> categories_nettoyage;
  std::vector<bool> coches_nettoyage;
  Partagee<std::vector<std::pair<bool, std::uint64_t>>> mesures_nettoyage;  // (measured, bytes) per category
  DrapeauPartage analyse_terminee;
  DrapeauPartage arret_analyse;  // stops the analysis whose table and flag are those above
  // Where the categories come from (the Windows list; tests give their own).
  std::function<std::vector<CategorieNettoyage>()> source_categories;
  std::function<ContexteNettoyage()> contexte_nettoyage;  // what the cleaning asks of the system

  // Profile and elements.
  std::vector<ProfilPropose> dossiers_profil;
  std::filesystem::path profil;
  std::vector<Element> elements;
  std::vector<bool> coches_elements;
  Partagee<std::vector<std::optional<MesureElement>>> mesures_elements;
  DrapeauPartage arret_mesure;
  std::string client;
  std::string technicien;
  std::vector<ExportMotsDePasse> exports_mots_de_passe;
  // Every site-password file ever attached in this run, erased on the way home, on a profile change and
  // on close (a file replaced by another in its row is still listed).
  std::vector<std::filesystem::path> fichiers_mots_de_passe_joints;

  // Destination.
  std::string dossier_destination;
  std::shared_ptr<ResultatDecouverte> resultat_recherche;
  std::vector<PcDecouvert> pc_trouves;
  std::string adresse_ip;
  std::string code_nouveau_pc;
  std::string code_protection;
  // The programs the last "Programmes ouverts" question named: actions 0 and 3 end these and no others.
  std::vector<std::string> programmes_a_fermer;
  std::optional<FermetureProgrammes> fermeture_programmes;  // while they are being closed
  // How programs are closed (the system's way; tests give their own).
  std::function<void(const std::vector<std::string>&, bool linux)> fermer_les_programmes;
  // The private folder (owner only) holding the printed sheet with its code; erased (effacer_fiche_privee)
  // when the window ends or a new capture starts. Held meanwhile: the guard erases it if a signal ends the
  // program, the next start if it is killed.
  std::optional<std::filesystem::path> dossier_fiche_privee;
  GardeDossierSecret fiche_privee_tenue;

  // Jobs and their outcomes.
  std::optional<AffichageProgression> affichage_progression;
  Partagee<std::optional<IssueCapture>> resultat_capture;
  std::optional<IssueCapture> issue_capture;
  std::optional<Audit> audit_capture;
  std::string texte_destination;
  std::optional<std::filesystem::path> dossier_capture;
  std::optional<ReceptionReseau> reception;
  ProgressionPartagee progression_reception;  // null when no reception runs

  // Restore.
  std::optional<OuvertureEnCours> ouverture;  // a folder being read, behind the progress display
  Partagee<std::optional<IssueOuvertureMigration>> resultat_ouverture;
  std::filesystem::path dossier_migration;
  Manifeste manifeste;
  std::vector<bool> coches_restauration;
  LignesChoix lignes_restauration;  // the element list's lines, rebuilt when the manifest's list changes
  std::vector<std::filesystem::path> dossiers_cibles;
  std::string numero_bon;
  std::string code_restauration;
  InventaireLogiciels logiciels;
  Partagee<std::optional<ListePaquets>> resultat_verification;
  Partagee<std::string> etat_verification;
  Partagee<std::optional<std::string>> erreur_verification;
  std::optional<ListePaquets> paquets_a_installer;  // absent until the check's answer is taken
  std::vector<bool> coches_paquets;
  std::shared_ptr<EmplacementRestauration> resultat_restauration;
  std::optional<IssueRestauration> bilan_restauration;
  std::optional<IdentiteRapport> identite_rapport;
  Partagee<std::optional<ReponsePlanLinux>> resultat_plan_linux;
  std::optional<PlanLinux> plan_reinstallation;
  std::vector<std::string> paquets_linux_installes;
  std::vector<bool> coches_paquets_linux;
  std::vector<bool> coches_flatpak;
  Partagee<VerificationCode> verification_code;

  // Plain values.
  std::uint64_t octets_liberes = 0;
  std::size_t index_profil_cible = 0;
  Palette palette = palette_claire();
  bool fermeture_confirmee = false;
  bool rapport_automatique = false;  // the automatic restore has written its report
  bool capture_demandee = false;     // the screenshot mode has asked for its image
  bool profil_courant = true;
  bool profil_de_ce_pc = true;
  bool avec_cliches = true;
  bool supprimer_exports = true;
  bool vers_reseau = false;
  bool recherche_en_cours = false;
  bool sous_linux = false;
  std::uint8_t theme = 0;
  std::uint8_t palette_appliquee = 2;  // 0 light, 1 dark, 2 none yet
  Parcours parcours = Parcours::Migration;
  Ecran ecran = Ecran::Accueil;

  // The window around the state.
  Polices polices;
  // Set by "Arrêter et quitter": the window closes once the job has ended, or at this instant.
  std::optional<std::chrono::steady_clock::time_point> arret_avant;

  AppMigration();
  // Erases the decrypted site-password files of the last restore first.
  ~AppMigration() override;
  void effacer_fiche_privee();
  AppMigration(const AppMigration&) = delete;
  AppMigration& operator=(const AppMigration&) = delete;

  void mise_a_jour(ContexteTrame& trame) override;
  void changer_echelle(float pixels_par_point) override;
};
