// Command-line test runs: dispatch of the "--essai-..." switches and the console lines they print.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/progression.h"
#include "restauration/bilan.h"
#include "socle/resultat.h"

// One test mode: its switch and the function that runs it with the whole argument list (switch first).
// It returns false in the cases that end the program with code 1. `lancer` is empty for a mode this
// version does not hold yet.
using FonctionEssai = bool (*)(const std::vector<std::string>& arguments);
struct ModeEssai {
  std::string_view option;
  FonctionEssai lancer;
};

// The seven test modes.
std::span<const ModeEssai> modes_essai();
// The mode whose switch is exactly `option` (letter case included); absent when none.
const ModeEssai* trouver_mode_essai(std::span<const ModeEssai> modes, std::string_view option);

// Runs the test mode named by the first argument; true when it ran, false when it names no mode
// (nothing printed) or the mode reports that it did not run. A known mode missing from this version
// prints "Mode d'essai non disponible dans cette version : {}" on `erreurs` and gives false.
bool lancer_mode_essai(const std::vector<std::string>& arguments);
bool lancer_mode_essai(const std::vector<std::string>& arguments, std::span<const ModeEssai> modes,
                       std::FILE* erreurs);

// Writes a page of a test mode next to the data, never through a link of that name; a failure is ignored.
void ecrire_page_essai(const std::filesystem::path& chemin, std::string_view page);

// The decrypted site-password files of a test run, which nobody imports: each is overwritten with zeros,
// then deleted, then its folder when empty. What cannot be erased stays.
void effacer_mots_de_passe_essai(const std::vector<FichierMotsDePasse>& fichiers);

// Console lines of the test modes: each is written with its new line and flushed at once.
void afficher_ligne(std::string_view ligne, std::FILE* sortie = stdout);
// "  {fait} / {total} — {lignes du journal} erreur(s)", sizes as `taille_lisible`.
std::string ligne_bilan_essai(const Progression& p);
void afficher_bilan_essai(const Progression& p, std::FILE* sortie = stdout);
// "sonde {}".
void sonde_console(std::string_view message, std::FILE* sortie = stdout);
// "[{:5.1} s] {}" with the seconds elapsed since `debut`.
std::string ligne_minutee(double secondes, std::string_view message);
void trace_minutee(std::chrono::steady_clock::time_point debut, std::string_view message,
                   std::FILE* sortie = stdout);

// Debugging forms of values in console lines.
// A quoted text: '"' and '\' escaped, control characters as \n, \r, \t or \u{hex}.
std::string texte_debogage(std::string_view texte);
// ["a", "b"]; [] when empty.
std::string liste_debogage(std::span<const std::string> textes);
// None, or Some("...").
std::string optionnel_debogage(const std::optional<std::string>& texte);
// Ok(()), or Err("...") with the failure text.
std::string issue_debogage(const Resultat<void>& issue);
