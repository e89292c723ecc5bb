/*
 * Computes what the progress screen shows each frame. debit_recent keeps a sliding window of
 * (instant, bytes) samples in the caller's vector and derives a speed, which ligne_comptes passes
 * with the counts to pourcentage and temps_restant. entier_borne clamps each double before it
 * becomes an integer, and derniers_caracteres cuts a UTF-8 text from its end by code points.
 */
#include "ui/ecrans/regles_progression.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "commun/texte.h"

double debit_recent(std::vector<MesureDebit>& mesures, MesureDebit nouvelle) {
  mesures.push_back(nouvelle);
  const auto limite = std::chrono::seconds(8);
  std::size_t anciens = 0;
  while (mesures.size() - anciens >= 3 && nouvelle.first - mesures[anciens].first > limite) ++anciens;
  mesures.erase(mesures.begin(), mesures.begin() + static_cast<std::ptrdiff_t>(anciens));
  if (mesures.size() < 2) return 0.0;
  const MesureDebit& premiere = mesures.front();
  const MesureDebit& derniere = mesures.back();
  const double octets = derniere.second > premiere.second ? static_cast<double>(derniere.second - premiere.second) : 0.0;
  const double secondes = std::chrono::duration<double>(derniere.first - premiere.first).count();
  // A counter that went backwards gives 0, and the 0.1 s floor prevents a division by zero when
  // two samples share an instant.
  return octets / std::max(secondes, 0.1);
}

std::uint64_t entier_borne(double valeur) {
  // Written as !(valeur > 0) so that NaN also gives 0.
  if (!(valeur > 0)) return 0;
  if (valeur >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(valeur);
}

std::uint64_t pourcentage(std::uint64_t fait, std::uint64_t denominateur) {
  if (denominateur == 0) return 0;
  // nearbyint rounds a half to the even neighbour (the default rounding mode).
  return entier_borne(std::nearbyint(static_cast<double>(fait) / static_cast<double>(denominateur) * 100.0));
}

std::string temps_restant(std::uint64_t reste, double debit) {
  if (!(debit > 0)) return {};
  const double secondes = static_cast<double>(reste) / debit;
  const std::uint64_t minutes = entier_borne(std::floor(secondes / 60.0));
  const std::uint64_t sec = entier_borne(std::floor(std::fmod(secondes, 60.0)));
  return fmt::format(" — environ {} min {:02} s restantes", minutes, sec);
}

std::string ligne_comptes(std::uint64_t fait, std::uint64_t total, bool en_elements, double debit,
                          std::size_t lignes_journal, bool annulation) {
  // The denominator is at least fait, so the percentage stays at or below 100 and denominateur -
  // fait cannot wrap.
  const std::uint64_t denominateur = std::max<std::uint64_t>({total, fait, 1});
  std::string ligne;
  if (en_elements) {
    ligne = fmt::format("{} sur {} logiciel(s)", fait, denominateur);
  } else {
    // Sizes as they are (a total of 0 shows 0); the denominator only divides.
    ligne = fmt::format("{} sur {} ({} %)", taille_lisible(fait), taille_lisible(std::max(total, fait)),
                        pourcentage(fait, denominateur));
    if (!annulation)
      ligne += fmt::format(" — {}/s{}", taille_lisible(entier_borne(debit)), temps_restant(denominateur - fait, debit));
  }
  if (lignes_journal > 0) ligne += fmt::format(" — {} non copié(s)", lignes_journal);
  return ligne;
}

std::string_view derniers_caracteres(std::string_view texte, std::size_t n) {
  std::size_t debut = texte.size();
  std::size_t compte = 0;
  while (debut > 0) {
    // Step back to the start of the previous character (a byte that is not a continuation byte).
    std::size_t i = debut - 1;
    std::size_t recul = 0;
    // At most three continuation bytes are skipped per character. Example: "été" with n = 2 steps
    // back over "é" and then "t", stops before the first "é", and returns "té".
    while (i > 0 && (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80 && recul < 3) {
      --i;
      ++recul;
    }
    if (compte == n) break;
    debut = i;
    ++compte;
  }
  return texte.substr(debut);
}
