// What the progress screen computes each frame, as plain functions: the recent speed, the counts line
// with the remaining time, and the end of the detail text that fits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using InstantMesure = std::chrono::steady_clock::time_point;
using MesureDebit = std::pair<InstantMesure, std::uint64_t>;  // (instant, bytes done)

// Records the sample and returns the speed in bytes per second over the samples of about the last 8 s
// (0 with one sample, never negative).
double debit_recent(std::vector<MesureDebit>& mesures, MesureDebit nouvelle);

// "{done} sur {total} ({percent} %) — {speed}/s{remaining}", or "{} sur {} logiciel(s)" for items, then
// " — {} non copié(s)" when the journal holds lines. The denominator is max(total, done, 1). While the job
// is being cancelled (`annulation`) the speed and the time left are left out: they no longer mean anything.
std::string ligne_comptes(std::uint64_t fait, std::uint64_t total, bool en_elements, double debit,
                          std::size_t lignes_journal, bool annulation);
// " — environ {} min {:02} s restantes"; empty when the speed is not above 0.
std::string temps_restant(std::uint64_t reste, double debit);
// done / denominator as a whole percentage, a half going to the even neighbour.
std::uint64_t pourcentage(std::uint64_t fait, std::uint64_t denominateur);
// A non-negative number as an unsigned integer, clamped: negative or not a number gives 0, beyond the
// 64-bit range the largest value.
std::uint64_t entier_borne(double valeur);

// The last `n` characters (code points) of the text; a UTF-8 sequence is never cut.
std::string_view derniers_caracteres(std::string_view texte, std::size_t n);
inline constexpr std::size_t longueur_detail = 150;

inline constexpr std::string_view texte_annuler = "Annuler";
inline constexpr std::string_view texte_annulation = "Annulation…";
inline constexpr std::string_view texte_veille_bloquee = "La mise en veille est bloquée pendant le transfert.";
