// The Linux restore job: the ticked native packages in one privileged run (one password prompt), then the
// Flathub applications for the user, then the data restore; one ResultatLogiciel per package or application.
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

#include "commun/commandes.h"
#include "commun/progression.h"
#include "logiciels/restauration_windows.h"
#include "paquets_linux/plan.h"
#include "plateforme/bureau.h"

inline constexpr std::string_view adresse_flathub = "https://dl.flathub.org/repo/flathub.flatpakrepo";

// The family's privileged shell line: refresh the package lists, then install each package given as a
// positional argument ("$@") and print "@@OK name" or "@@ECHEC name". Absent for an unknown family.
std::optional<std::string> script_privilegie(std::string_view famille);
// "apt", "dnf", "pacman", "zypper", or "?" for an unknown family.
std::string source_famille(std::string_view famille);
// Outcome of each package (kept entries, in order) from the privileged run's answer.
std::vector<ResultatLogiciel> resultats_natifs(const std::vector<EntreePlan>& gardes, std::string_view famille,
                                               const ResultatCommande& reponse);
// Outcome of one Flatpak install from flatpak's answer.
ResultatLogiciel resultat_flatpak(const EntreePlan& entree, const ResultatCommande& reponse);

// The software phase: natives (one pkexec run), then Flathub and each application, for the owner of `maison`
// (flatpak run as that user when the program runs as another, as root does). Sets the step and detail
// texts; entries whose name fails the validity rules are skipped without a result.
std::vector<ResultatLogiciel> installer_logiciels_linux(const std::vector<EntreePlan>& natifs,
                                                        const std::vector<EntreePlan>& flatpaks,
                                                        std::string_view famille, Progression& progression,
                                                        const std::filesystem::path& maison = {});

// The data phase the job runs after the installs: the byte total of the selection, and the restore itself,
// whose absent outcome means the technician cancelled it. `Bilan` is the restore's record; the job sets its
// `plan`. The caller binds the request's fields:
//   PhaseDonneesLinux<BilanRestauration>{
//       [d] { return taille_selection_linux(d.dossier, d.manifeste.elements, d.elements); },
//       [d](Progression& p) { return restaurer_vers_linux(d.dossier, d.manifeste, d.elements, d.profil, d.code, p); },
//       d.profil}
template <class Bilan>
struct PhaseDonneesLinux {
  std::function<std::uint64_t()> taille;
  std::function<std::optional<Bilan>(Progression&)> restaurer;
  // The home restored into: the Flathub applications are installed for its owner.
  std::filesystem::path maison;
};

// What the job leaves for the window: the same slot as the Windows restore job's (the data restore's record
// with the install outcomes, or the cancel text).
template <class Bilan>
using IssueRestaurationLinux = IssueRestaurationWindows<Bilan>;
template <class Bilan>
using EmplacementRestaurationLinux = EmplacementRestaurationWindows<Bilan>;

// Worker body: installs, data restore, outcome into the slot, then the progress is ended.
template <class Bilan>
void tache_restauration_linux(std::vector<EntreePlan> natifs, std::vector<EntreePlan> flatpaks, PlanLinux plan,
                              PhaseDonneesLinux<Bilan> donnees, ProgressionPartagee progression,
                              std::shared_ptr<EmplacementRestaurationLinux<Bilan>> emplacement) {
  GardeEveil eveil;
  auto resultats = installer_logiciels_linux(natifs, flatpaks, plan.distribution.famille, *progression, donnees.maison);
  passer_aux_octets(*progression, donnees.taille ? donnees.taille() : 0);
  std::optional<Bilan> bilan;
  if (donnees.restaurer) bilan = donnees.restaurer(*progression);
  if (!bilan) {
    emplacement->ecrire(IssueRestaurationLinux<Bilan>(std::in_place_index<1>, std::string(texte_restauration_annulee)));
    terminer_progression(*progression, std::string(texte_restauration_annulee));
    return;
  }
  bilan->plan_paquets = std::move(plan);
  emplacement->ecrire(
      IssueRestaurationLinux<Bilan>(std::in_place_index<0>, std::move(*bilan), std::move(resultats)));
  terminer_progression(*progression, std::nullopt);
}
