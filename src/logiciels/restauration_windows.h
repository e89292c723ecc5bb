// The restore job of a Windows PC: reinstalls the ticked winget packages one at a time, each outcome a
// `ResultatLogiciel`, then runs the data restore with the same progress and leaves both for the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "commun/progression.h"
#include "logiciels/inventaire_logiciels.h"
#include "plateforme/bureau.h"

inline constexpr std::uint8_t statut_installe = 0;
inline constexpr std::uint8_t statut_deja_installe = 1;
inline constexpr std::uint8_t statut_echec = 2;

// The outcome of one software install (the Linux restore job fills it too).
struct ResultatLogiciel {
  std::string nom;
  std::string id;
  std::string version;
  std::string source;
  std::uint8_t statut = statut_installe;
  std::string detail;  // empty when installed, "déjà installé", or the failure text
  friend bool operator==(const ResultatLogiciel&, const ResultatLogiciel&) = default;
};

template <class V>
void champs(V& v, ResultatLogiciel& r) {
  v.enregistrement("ResultatLogiciel");
  v("nom", r.nom);
  v("id", r.id);
  v("version", r.version);
  v("source", r.source);
  v("statut", r.statut);
  v("detail", r.detail);
}

inline constexpr std::string_view texte_restauration_annulee =
    "Restauration annulée (les éléments déjà copiés restent en place).";
// winget's exit codes for a package that is already installed.
inline constexpr std::int32_t code_winget_deja_installe = static_cast<std::int32_t>(0x8A15002B);
inline constexpr std::int32_t code_winget_deja_installe_2 = static_cast<std::int32_t>(0x8A150061);

// "Installation : {}  ({} sur {})": the name, or the id when the name is empty; `numero` counts from 1.
std::string texte_etape_installation(const Paquet& paquet, std::size_t numero, std::size_t nombre);
// The winget command line of one package ("--source msstore" only for the source "msstore", any case).
std::vector<std::string> commande_installation_winget(const std::filesystem::path& winget, const Paquet& paquet);
// A trimmed output line worth showing: not empty, no '█' or '▒', not only spaces, '-', '\', '|' and '/'.
bool ligne_winget_affichee(std::string_view ligne);
// The outcome of an ended winget from its exit code and its last shown line.
ResultatLogiciel issue_installation(const Paquet& paquet, std::int32_t code, std::string_view derniere_ligne);

// Installs one package with winget (no time-out), its shown output lines in `detail`. A raised `annuler`
// kills winget and gives "annulé".
ResultatLogiciel installer_paquet_winget(const Paquet& paquet, Progression& progression);
// Installs the packages in order while `annuler` stays down, with the step text of each and `fait`
// counting the packages handled; packages left over after a cancel get no outcome.
std::vector<ResultatLogiciel> installer_paquets_winget(const std::vector<Paquet>& paquets, Progression& progression);

// The data phase that follows the installs: the byte total of the selected elements, then the restore
// itself (absent when it was cancelled). The caller binds the request's fields to the data restore:
//   PhaseDonneesWindows<BilanRestauration>{
//       [d] { return taille_selection(d.dossier, d.manifeste.elements, d.elements); },
//       [d](Progression& p) { return restaurer_vers_windows(d.dossier, d.manifeste, ..., p); }}
template <class Bilan>
struct PhaseDonneesWindows {
  std::function<std::uint64_t()> taille;
  std::function<std::optional<Bilan>(Progression&)> restaurer;
};

// What the job leaves for the window: the data restore's record with the install outcomes, or the
// cancellation text.
template <class Bilan>
using IssueRestaurationWindows = std::variant<std::pair<Bilan, std::vector<ResultatLogiciel>>, std::string>;
template <class Bilan>
using EmplacementRestaurationWindows = Partage<std::optional<IssueRestaurationWindows<Bilan>>>;

// Progress counted in bytes from now on: `en_elements` lowered, `fait` 0, `total` the given bytes.
void passer_aux_octets(Progression& progression, std::uint64_t total);

// The worker thread's function. Keeps the computer awake while it runs; the outcome goes to the slot,
// then `terminer_progression`, then the keep-awake request is cleared.
template <class Bilan>
void tache_restauration_windows(std::vector<Paquet> paquets, PhaseDonneesWindows<Bilan> donnees,
                                ProgressionPartagee progression,
                                std::shared_ptr<EmplacementRestaurationWindows<Bilan>> emplacement) {
  GardeEveil eveil;
  std::vector<ResultatLogiciel> resultats = installer_paquets_winget(paquets, *progression);
  passer_aux_octets(*progression, donnees.taille ? donnees.taille() : 0);
  // Started even after a cancel during the installs: the raised flag stops its copies.
  std::optional<Bilan> bilan = donnees.restaurer ? donnees.restaurer(*progression) : std::nullopt;
  if (bilan) {
    emplacement->ecrire(IssueRestaurationWindows<Bilan>(std::in_place_index<0>, std::move(*bilan), std::move(resultats)));
    terminer_progression(*progression, std::nullopt);
  } else {
    emplacement->ecrire(IssueRestaurationWindows<Bilan>(std::in_place_index<1>, std::string(texte_restauration_annulee)));
    terminer_progression(*progression, std::string(texte_restauration_annulee));
  }
}
