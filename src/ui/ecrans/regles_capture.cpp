/*
 * Plain functions behind the cleaning and element-choice steps: sums over parallel tick and
 * measure vectors, profile labels and notes, the old-disk profile list, a per-category toggle, and
 * the check that a CSV header is a password export. Parallel vectors are walked only up to the
 * shorter one, except in totaux_elements, which walks every tick and treats a missing measure as
 * not yet measured. Folder identity is always decided by meme_chemin.
 */
#include "ui/ecrans/regles_capture.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "commun/chemins.h"
#include "commun/texte.h"

namespace fs = std::filesystem;

std::uint64_t total_nettoyage_selectionne(const std::vector<bool>& coches,
                                          const std::vector<std::pair<bool, std::uint64_t>>& mesures) {
  std::uint64_t total = 0;
  // With ticks [1,1,0] and measures [(true,5),(false,9),(true,7)], only 5 is added: an unmeasured
  // category counts 0, and an unticked one is skipped.
  for (std::size_t i = 0; i < coches.size() && i < mesures.size(); ++i)
    if (coches[i] && mesures[i].first) total += mesures[i].second;
  return total;
}

std::string libelle_profil(const fs::path& dossier, const fs::path& reference) {
  const std::string nom = chemin_texte(dossier);
  if (meme_chemin(dossier, reference)) return fmt::format("{} — session actuelle", nom);
  return fmt::format("{}  ({})", nom, texte_chemin(dossier));
}

std::optional<std::string_view> note_profil(bool profil_local, bool profil_courant) {
  if (!profil_local)
    return "Ancien disque : fichiers, navigateurs, courriel et réglages des logiciels (pas les Wi-Fi, imprimantes "
           "ni la liste des logiciels).";
  if (!profil_courant)
    return "Autre utilisateur de ce PC : idéalement, ouvrir sa session (imprimantes, dossiers déplacés et mots de "
           "passe des sites).";
  return std::nullopt;
}

void ajouter_profil_ancien_disque(std::vector<ProfilPropose>& profils, const fs::path& dossier) {
  // Existing entries for the same folder are removed first, so the folder appears once and always
  // at the end.
  std::erase_if(profils, [&](const ProfilPropose& p) { return meme_chemin(p.dossier, dossier); });
  profils.push_back({dossier, true});
}

bool profil_ancien_disque(const std::vector<ProfilPropose>& profils, const fs::path& dossier) {
  for (const auto& p : profils)
    if (meme_chemin(p.dossier, dossier)) return p.ancien_disque;
  return false;
}

bool dossier_deja_liste(const std::vector<Element>& elements, const fs::path& dossier) {
  for (const auto& e : elements)
    for (const auto& s : e.sources)
      if (meme_chemin(s.chemin, dossier)) return true;
  return false;
}

void basculer_categorie(const std::vector<Element>& elements, std::vector<bool>& coches, std::string_view cat) {
  bool toutes = true;
  for (std::size_t i = 0; i < elements.size() && i < coches.size(); ++i)
    if (elements[i].cat == cat && !coches[i]) toutes = false;
  for (std::size_t i = 0; i < elements.size() && i < coches.size(); ++i)
    if (elements[i].cat == cat) coches[i] = !toutes;
}

TotauxElements totaux_elements(const std::vector<bool>& coches,
                               const std::vector<std::optional<MesureElement>>& mesures) {
  TotauxElements t;
  for (std::size_t i = 0; i < coches.size(); ++i) {
    if (!coches[i]) continue;
    ++t.nombre;
    // A tick beyond the measures, or one whose measure is not in yet, adds no bytes and marks the
    // totals incomplete; ticks [1,0,1] with one measure give nombre 2, incomplet true.
    if (i < mesures.size() && mesures[i])
      t.octets += mesures[i]->first;
    else
      t.incomplet = true;
  }
  return t;
}

std::string ligne_totaux(const TotauxElements& t) {
  return fmt::format("{} élément(s) — {}{}", t.nombre, taille_lisible(t.octets),
                     t.incomplet ? " (calcul en cours…)" : "");
}

std::string_view premiere_ligne(std::string_view texte) {
  const auto fin = texte.find('\n');
  // With no line break, find returns npos and substr keeps the whole text.
  std::string_view l = texte.substr(0, fin);
  // A CRLF line ending loses its carriage return.
  if (l.ends_with('\r')) l.remove_suffix(1);
  return l;
}

bool entete_export_mots_de_passe(std::string_view ligne) {
  // Strips a leading UTF-8 byte-order mark.
  if (ligne.starts_with("\xEF\xBB\xBF")) ligne.remove_prefix(3);
  std::array<bool, 4> vues{};
  constexpr std::array<std::string_view, 4> noms{"name", "url", "username", "password"};
  std::size_t debut = 0;
  // The <= also visits the field after the last comma, and an empty line as one empty field; a
  // missing comma is clamped to the line's end.
  while (debut <= ligne.size()) {
    const auto fin = std::min(ligne.find(',', debut), ligne.size());
    std::string_view champ = ligne.substr(debut, fin - debut);
    while (!champ.empty() && (champ.front() == ' ' || champ.front() == '\t')) champ.remove_prefix(1);
    while (!champ.empty() && (champ.back() == ' ' || champ.back() == '\t')) champ.remove_suffix(1);
    // Quotes are removed only when the field both starts and ends with one.
    if (champ.size() >= 2 && champ.front() == '"' && champ.back() == '"') champ = champ.substr(1, champ.size() - 2);
    for (std::size_t k = 0; k < noms.size(); ++k)
      if (egal_sans_casse_ascii(champ, noms[k])) vues[k] = true;
    // After the last field, fin equals the size, so debut goes past it and the loop ends.
    debut = fin + 1;
  }
  // Extra or repeated columns are allowed; only the four names must each appear, e.g. `Name,
  // URL,username,"password",note` passes.
  return std::all_of(vues.begin(), vues.end(), [](bool v) { return v; });
}
