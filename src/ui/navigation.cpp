/*
 * Describes the side bar as constant tables. Each mode has four steps, each listing the screens
 * that belong to it, and the current step is found by searching those lists. The version comes
 * from KVT_VERSION, with a default when the build gives none.
 */
#include "ui/navigation.h"

#include <fmt/format.h>

#ifndef KVT_VERSION
#define KVT_VERSION "3.0.0"
#endif

namespace {

constexpr Ecran ecrans_nettoyage[] = {Ecran::Nettoyage};
constexpr Ecran ecrans_choix[] = {Ecran::ChoixElements};
constexpr Ecran ecrans_destination[] = {Ecran::Destination};
// Progression appears here and in the restore steps too; the step it maps to depends on which
// mode's list is searched.
constexpr Ecran ecrans_copie[] = {Ecran::Progression, Ecran::FinCapture};
constexpr Ecran ecrans_source[] = {Ecran::SourceRestauration, Ecran::AttenteAncienPc};
constexpr Ecran ecrans_choix_restauration[] = {Ecran::ChoixRestauration};
constexpr Ecran ecrans_restauration[] = {Ecran::Progression};
constexpr Ecran ecrans_rapport[] = {Ecran::RapportRestauration};

constexpr EtapeParcours etapes_capture[] = {
    {"Nettoyage (facultatif)", ecrans_nettoyage},
    {"Choisir quoi copier", ecrans_choix},
    {"Destination", ecrans_destination},
    {"Copie", ecrans_copie},
};
constexpr EtapeParcours etapes_restauration[] = {
    {"D'où viennent les données", ecrans_source},
    {"Choisir quoi restaurer", ecrans_choix_restauration},
    {"Restauration", ecrans_restauration},
    {"Rapport", ecrans_rapport},
};

}  // namespace

std::string_view titre_parcours(Parcours parcours) {
  switch (parcours) {
    case Parcours::Migration: return "ANCIEN PC VERS NOUVEAU PC";
    case Parcours::Formatage: return "SAUVEGARDE AVANT FORMATAGE";
    case Parcours::Restauration: return "RESTAURATION";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

std::span<const EtapeParcours> etapes_parcours(Parcours parcours) {
  if (parcours == Parcours::Restauration) return etapes_restauration;
  // Migration, Formatage and any other mode fall back to the capture steps.
  return etapes_capture;
}

std::size_t etape_courante(Parcours parcours, Ecran ecran) {
  auto etapes = etapes_parcours(parcours);
  // The first step that lists the screen wins; a screen listed by no step gives 0, so the first
  // step shows as current.
  for (std::size_t i = 0; i < etapes.size(); ++i)
    for (Ecran e : etapes[i].ecrans)
      if (e == ecran) return i;
  return 0;
}

EtatEtape etat_etape(std::size_t etape, std::size_t courante) {
  // For example, with courante 2, steps 0 and 1 are Faite, step 2 is Courante and step 3 is
  // AVenir.
  if (etape < courante) return EtatEtape::Faite;
  if (etape == courante) return EtatEtape::Courante;
  return EtatEtape::AVenir;
}

std::string_view version_programme() { return KVT_VERSION; }

std::string ligne_version() { return fmt::format("   Version {}", version_programme()); }
