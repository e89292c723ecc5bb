// Folder and file dialogs of the window: the system's own on Windows; on Linux zenity, else kdialog, run
// as external programs on a worker (the window goes on drawing); when neither can be used, a modal of our
// own asks for the path as text. The chosen path goes to a continuation on the window's thread, in this
// frame or a later one; a cancelled dialog calls nothing and changes nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commun/commandes.h"
#include "commun/progression.h"
#include "plateforme/dialogue_systeme.h"

struct AppMigration;

struct FiltreFichier {
  std::string nom;                      // e.g. "Fichiers CSV"
  std::vector<std::string> extensions;  // without the dot, e.g. {"csv"}
};
using SuiteChemin = std::function<void(AppMigration&, const std::filesystem::path&)>;

void demander_dossier(AppMigration& app, std::string titre, std::filesystem::path depart, SuiteChemin suite);
void demander_fichier(AppMigration& app, std::string titre, FiltreFichier filtre, std::filesystem::path depart,
                      SuiteChemin suite);
void demander_fichier_a_enregistrer(AppMigration& app, std::string titre, FiltreFichier filtre,
                                    std::string nom_propose, std::filesystem::path depart, SuiteChemin suite);

// One request, as the programs are asked.
struct DemandeChemin {
  GenreChoixChemin genre = GenreChoixChemin::Dossier;
  std::string titre;
  FiltreFichier filtre;
  std::string nom_propose;
  std::filesystem::path depart;
};

// What a dialog answered: a path, a cancel, or a failure (the path is then asked as text; `texte` says why,
// empty when no dialog program is there at all).
struct ReponseChemin {
  enum class Issue : std::uint8_t { Choisi, Annule, Echec };
  Issue issue = Issue::Annule;
  std::filesystem::path chemin;
  std::string texte;
};

// The argument lists (program first); the title and the start folder are arguments of their own.
std::vector<std::string> commande_zenity(const DemandeChemin& demande);
std::vector<std::string> commande_kdialog(const DemandeChemin& demande);
// A dialog program's outcome: exit code 0 with a line is a path (the last line break dropped, nothing
// else touched), 0 without one or 1 a cancel, anything else a failure.
ReponseChemin lire_reponse_dialogue(const ResultatCommande& resultat);
// Runs the dialog that this system offers and waits for it (on a worker). A dialog program is ended once
// `arret` is raised (the system's own dialog of Windows lives in the program and ends with it).
ReponseChemin executer_demande_chemin(const DemandeChemin& demande, const std::atomic<bool>* arret = nullptr);

// The path typed in our own modal, once trimmed of surrounding white space: the refusal to show, or
// nothing when it fits the request (an existing folder; an existing file; a file whose folder exists).
std::optional<std::string> refus_chemin_saisi(GenreChoixChemin genre, const std::string& texte);
// The text the modal's field starts with: the start folder, and for a save the proposed name in it.
std::string texte_depart_saisie(const DemandeChemin& demande);

// A dialog being shown. The worker fills `reponse`; the window takes it in a later frame.
struct CheminEnAttente {
  DemandeChemin demande;
  SuiteChemin suite;
  std::shared_ptr<Partage<std::optional<ReponseChemin>>> reponse;
  std::shared_ptr<std::atomic<bool>> arret;  // raised when the window closes on the dialog
  bool saisie = false;       // our own modal asks for the path as text
  std::string texte;         // the typed path
  std::string refus;         // why the last typed path was refused
  bool rendre_clavier = false;  // the field takes the keyboard back at the next frame (after a refusal)
  std::string raison;        // why no dialog could be shown (empty: none is installed)
};

// The window closes: a dialog program still open is ended, and waited for (10 s at most) so that it
// is gone before the program ends.
void fermer_dialogue_chemin(AppMigration& app);

// Each frame, before the modal is drawn: takes the worker's answer (the continuation runs on a chosen
// path; a failure turns into the typed modal). True while the request is still open.
bool sonder_dialogue_chemin(AppMigration& app);
// The typed modal's buttons: "OK" with the typed text (refused texts keep the modal open), "Annuler".
void valider_saisie_chemin(AppMigration& app);
void annuler_saisie_chemin(AppMigration& app);
