// The system's own folder and file dialogs (Windows: the shell's file dialog). Elsewhere the answer is
// "not available" and the window asks other programs, or the user, for the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "socle/resultat.h"

enum class GenreChoixChemin : std::uint8_t { Dossier, Fichier, Enregistrer };

struct DemandeDialogueSysteme {
  GenreChoixChemin genre = GenreChoixChemin::Dossier;
  std::string titre;
  std::string nom_filtre;                // e.g. "Fichiers CSV"
  std::vector<std::string> extensions;   // without the dot; the first is the default extension
  std::string nom_propose;               // file name offered by a save dialog
  std::filesystem::path depart;          // folder shown first
};

// Opens the dialog and waits until it closes: the chosen path, or absent when it was cancelled.
Resultat<std::optional<std::filesystem::path>> dialogue_systeme(const DemandeDialogueSysteme& demande);
