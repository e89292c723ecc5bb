// Installed packages that winget can reinstall from its "winget" or "msstore" source, read from the
// console table of "winget list" (French or English headers, spinner and progress lines mixed in).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logiciels/inventaire_logiciels.h"

// A recognised column of the header: its name ("nom", "id", "version", "dispo", "source", "corr")
// and its start, in characters.
struct ColonneWinget {
  std::string nom;
  std::size_t position = 0;
};

// Absent when winget is not usable or not found; present, maybe empty, when winget ran (up to 300 s).
std::optional<std::vector<Paquet>> liste_winget();
// The packages of winget's output text (standard output, a line feed, error output).
std::vector<Paquet> analyser_liste_winget(std::string_view texte);
// The lines of the text without progress output (spinner frames, bars, text redrawn after a carriage return).
std::vector<std::string> nettoyer_lignes_winget(std::string_view texte);
// The trimmed text of that column on a line given as its characters; empty when the table lacks the column.
std::string colonne_winget(const std::vector<ColonneWinget>& colonnes, const std::vector<std::string_view>& caracteres,
                           std::string_view nom);
