// Runners of external programs (with and without a time-out) and the PowerShell launcher.
// Children never get a console window and read nothing: their standard input is the null device.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/proprietaire.h"
#include "socle/resultat.h"

struct ResultatCommande {
  std::string sortie;
  std::int32_t code = 0;  // -1: could not start; -2: killed at its time-out (or when stopped)
  std::string erreur;
  // Why the program did not start, when it did not (kind ProgrammeIntrouvable for a missing program).
  std::optional<Erreur> echec = std::nullopt;
};

// Exit code and the two outputs joined (`executer_commande`, `lancer_powershell`).
struct SortieCommande {
  std::int32_t code = 0;
  std::string texte;
  // Why the program did not run, when it did not (kind ProgrammeIntrouvable for a missing program).
  std::optional<Erreur> echec = std::nullopt;
};

// Program first, then its arguments; time-out in whole seconds. A command "pkexec" PROGRAM... gets its
// time-out inside the privileged command as well ("/usr/bin/timeout --kill-after=10 SECONDS" before PROGRAM):
// the runner cannot kill what runs as another user, and stops waiting for it 20 s after the time-out.
// With `utilisateur`, the command runs for that user (demarrer_processus_pour), else as the program's user.
ResultatCommande executer_avec_delai(std::span<const std::string> commande, std::uint64_t delai_secondes,
                                     const std::optional<UtilisateurEnfant>& utilisateur = std::nullopt);
ResultatCommande executer_avec_delai(std::initializer_list<std::string_view> commande, std::uint64_t delai_secondes,
                                     const std::optional<UtilisateurEnfant>& utilisateur = std::nullopt);
// The same, and the child's tree is killed as soon as `arret` is raised (code -2, "arrêté" at the end of
// `erreur`): a program that waits for the technician, ended when the window closes.
ResultatCommande executer_avec_arret(std::span<const std::string> commande, std::uint64_t delai_secondes,
                                     const std::atomic<bool>& arret);
// A program and exactly four arguments, no time-out.
ResultatCommande executer_sortie(std::string_view programme, std::string_view a1, std::string_view a2,
                                 std::string_view a3, std::string_view a4);
// No time-out; a missing program gives 127 and "introuvable", with `echec` of kind ProgrammeIntrouvable.
SortieCommande executer_commande(std::span<const std::string> commande);
SortieCommande executer_commande(std::initializer_list<std::string_view> commande);
// Runs the script from a temporary .ps1 file; the text is the output followed by the error output. When
// PowerShell cannot start, `echec` says why (kind ProgrammeIntrouvable when it is missing).
SortieCommande lancer_powershell(std::string_view script, std::uint64_t delai_secondes);
// Console output as UTF-8 when valid, else every byte through code page 850.
std::string decoder_sortie_console(std::string_view octets);
