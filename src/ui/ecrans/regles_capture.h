// The decisions of the cleaning step and of the element choice, as plain functions over copies of the
// state: totals, the profile list and its labels, the duplicate-folder test, "tout / rien", and the test
// that an attached file is a site-password export.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "elements/element.h"
#include "ui/app_migration.h"

// Cleaning step: the sum of the measured bytes of the ticked categories (one not measured counts 0).
std::uint64_t total_nettoyage_selectionne(const std::vector<bool>& coches,
                                          const std::vector<std::pair<bool, std::uint64_t>>& mesures);
// The entries whose tick is set, index by index up to the shorter list, in order.
template <class T>
std::vector<T> entrees_cochees(const std::vector<T>& liste, const std::vector<bool>& coches) {
  std::vector<T> r;
  for (std::size_t i = 0; i < liste.size() && i < coches.size(); ++i)
    if (coches[i]) r.push_back(liste[i]);
  return r;
}

// "{name} — session actuelle" for the profile of `reference` (USERPROFILE), else "{name}  ({full path})".
std::string libelle_profil(const std::filesystem::path& dossier, const std::filesystem::path& reference);
// The note under the identity row: an old disk, another user of this PC, or none.
std::optional<std::string_view> note_profil(bool profil_local, bool profil_courant);
// A folder picked on an old disk: the entries naming the same folder go, the folder is appended at the end.
void ajouter_profil_ancien_disque(std::vector<ProfilPropose>& profils, const std::filesystem::path& dossier);
// Where the profile came from: true when the list names it as a folder of an old disk.
bool profil_ancien_disque(const std::vector<ProfilPropose>& profils, const std::filesystem::path& dossier);

// True when a source of any element names the folder (letter case and trailing separators aside).
bool dossier_deja_liste(const std::vector<Element>& elements, const std::filesystem::path& dossier);
// "tout / rien" on a category: all its elements unticked when every one was ticked, else all ticked.
void basculer_categorie(const std::vector<Element>& elements, std::vector<bool>& coches, std::string_view cat);

struct TotauxElements {
  std::size_t nombre = 0;        // ticked elements
  std::uint64_t octets = 0;      // their measured bytes
  bool incomplet = false;        // one of them is not measured yet
};
TotauxElements totaux_elements(const std::vector<bool>& coches,
                               const std::vector<std::optional<MesureElement>>& mesures);
// "{} élément(s) — {}{}" with " (calcul en cours…)" while incomplete.
std::string ligne_totaux(const TotauxElements& totaux);

// The first line of a CSV file names the columns name, url, username and password (any order, any letter
// case, quoted or not, a leading byte-order mark allowed).
bool entete_export_mots_de_passe(std::string_view premiere_ligne);
// The first line of the text (without its line break).
std::string_view premiere_ligne(std::string_view texte);

inline constexpr std::string_view titre_nettoyage = "Étape 1 : nettoyage (facultatif)";
inline constexpr std::string_view sous_titre_nettoyage =
    "Libère de l'espace sur ce PC avant de copier. Seuls des caches et fichiers temporaires connus sont "
    "supprimés : jamais les documents, favoris, cookies, historique ou mots de passe.";
inline constexpr std::string_view texte_autre_profil = "Autre dossier de profil (ancien disque branché)…";
inline constexpr std::string_view texte_deja_liste = "Ce dossier est déjà dans la liste.";
inline constexpr std::string_view texte_pas_un_export =
    "Ce fichier n'est pas un export de mots de passe (la première ligne doit nommer les colonnes name, url, "
    "username et password) : rien n'a été joint.\n\n{}";
