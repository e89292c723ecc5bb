// The modal over the current screen: an information notice, a question with its buttons, or the about
// box, above a dimmed backdrop; and the "Arrêt en cours…" box while the window waits for a job to stop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plateforme/plateforme.h"
#include "ui/app_migration.h"

// What one frame of the modal hands back to the update.
struct ReponseModale {
  bool fermer = false;                  // a button, a click on the backdrop or Escape
  std::optional<std::uint8_t> action;   // the action of the button pressed
};

// Draws `app.dialogue` (nothing when it holds nothing) and says what the user did with it.
ReponseModale dessiner_modale(AppMigration& app);
// The box shown while "Arrêter et quitter" waits for the job (no button).
void dessiner_arret_en_cours(AppMigration& app);
// The box shown while the programs named by "Programmes ouverts" are being closed (no button).
void dessiner_fermeture_programmes(AppMigration& app);
// The folder or file dialog being shown: a box while another program's dialog is open, or our own modal
// that asks for the path as text.
void dessiner_dialogue_chemin(AppMigration& app);

// Fixed texts of the about box.
inline constexpr std::string_view texte_produit = "Korvanet Migration";
inline constexpr std::string_view description_a_propos =
    "Nettoie l'ancien PC, transfère fichiers, autres dossiers et disques, navigateurs, courriels, Office, "
    "pense-bêtes, réglages Windows et réglages des logiciels, puis réinstalle les logiciels manquants sur le "
    "nouveau PC (winget). Par disque externe ou par le réseau (chiffré). Sert aussi de sauvegarde avant formatage.";
// The libraries of this system's program (Windows: no OpenSSL; its icons drawn by librsvg at build time).
inline constexpr std::string_view credits_a_propos =
    sous_linux ? "Dear ImGui · GLFW · OpenGL 3 · librsvg · libsodium · OpenSSL · BLAKE3 · ICU · PCRE2 · fmt · nlohmann/json"
               : "Dear ImGui · GLFW · OpenGL 3 · librsvg · libsodium · BLAKE3 · ICU · PCRE2 · fmt · nlohmann/json";
inline constexpr std::string_view texte_erreur_inconnue = "Erreur inconnue.";
inline constexpr std::string_view titre_arret = "Arrêt en cours…";
inline constexpr std::string_view message_arret =
    "Le travail en cours s'arrête proprement ; la fenêtre se fermera ensuite.";

inline constexpr std::string_view titre_fermeture_programmes = "Fermeture des programmes…";
inline constexpr std::string_view message_fermeture_programmes = "Programmes en cours de fermeture : {}.";

inline constexpr std::string_view texte_attente_chemin = "Choisis dans la fenêtre qui vient de s'ouvrir.";
inline constexpr std::string_view texte_raison_chemin = "La fenêtre de choix n'a pas pu s'ouvrir : {}";

// The question asked when the window is closed while a job runs.
Dialogue dialogue_transfert_en_cours();
