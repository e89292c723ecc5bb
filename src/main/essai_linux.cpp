#include "main/essai_linux.h"

#include <cstdio>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/progression.h"
#include "elements/identifiants.h"
#include "logiciels/inventaire_logiciels.h"
#include "main/essai.h"
#include "main/essai_modes.h"
#include "paquets_linux/verification.h"
#include "plateforme/environnement.h"
#include "plateforme/heure_locale.h"
#include "rapports/identite_rapport.h"
#include "restauration/rapport_html.h"
#include "socle/utf8.h"
#include "vers_linux/vers_linux.h"

namespace fs = std::filesystem;

namespace {

bool restaure_seulement_avec_tout(std::string_view id) {
  return id == id_reglages_wifi || id == id_reglages_imprimantes || id == id_reglages_fond || id == id_office_polices;
}

}  // namespace

std::vector<std::string> ids_essai_linux(const std::vector<ManElement>& elements, bool tout) {
  std::vector<std::string> ids;
  for (const auto& e : elements)
    if (tout || !restaure_seulement_avec_tout(e.id)) ids.push_back(e.id);
  return ids;
}

std::vector<std::string> ids_essai_linux(const std::vector<ManElement>& elements) {
  return ids_essai_linux(elements, variable_environnement("KVT_TOUT").has_value());
}

std::vector<std::string> lignes_plan_essai(const PlanLinux& plan, const std::vector<std::string>& installes) {
  const auto& d = plan.distribution;
  std::vector<std::string> lignes{
      fmt::format("Distribution : {} ({}) ; déjà installés : {}", d.nom,
                  optionnel_debogage(d.famille.empty() ? std::nullopt : std::optional<std::string>(d.famille)),
                  liste_debogage(installes))};
  for (const auto& e : plan.natifs)
    lignes.push_back(fmt::format("  paquet {} ({}) pour {}", e.paquet, e.libelle, e.windows));
  for (const auto& e : plan.flatpaks) lignes.push_back(fmt::format("  flatpak {} pour {}", e.cible, e.windows));
  const std::pair<const char*, const std::vector<EntreePlan>*> autres[] = {
      {"manuel", &plan.a_telecharger},
      {"introuvable", &plan.absents_depots},
      {"web", &plan.version_web},
      {"aucun", &plan.sans_equivalent},
  };
  for (const auto& [etiquette, liste] : autres)
    for (const auto& e : *liste) lignes.push_back(fmt::format("  {} : {} pour {}", etiquette, e.libelle, e.windows));
  return lignes;
}

std::vector<std::string> lignes_restauration_essai(const BilanRestauration& bilan) {
  std::vector<std::string> lignes;
  for (const auto& f : bilan.faits) lignes.push_back(fmt::format("  {} : {}", f.titre, f.detail));
  for (const auto& l : bilan.a_faire) lignes.push_back(fmt::format("  À FAIRE : {}", l));
  lignes.push_back(
      fmt::format("  abîmés : {} ; erreurs : {}", liste_debogage(bilan.abimes), liste_debogage(bilan.journal)));
  return lignes;
}

bool essai_linux_vers(const std::vector<std::string>& arguments, std::FILE* sortie) {
  auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
  const fs::path dossier = chemin_utf8(argument(1));
  auto manifeste = lire_manifeste(dossier);
  if (!manifeste) {
    afficher_ligne(manifeste.texte_erreur(), stderr);
    return false;
  }

  const auto ids = ids_essai_linux(manifeste->elements);
  Progression progression;
  progression.total = taille_selection_linux(dossier, manifeste->elements, ids);

  const auto correspondances = plan_linux(dossier);
  PlanLinux plan = construire_plan_paquets(correspondances, detecter_distribution());
  const auto installes = verifier_paquet(plan, correspondances, chemin_utf8(argument(2)));
  for (const auto& l : lignes_plan_essai(plan, installes)) afficher_ligne(l, sortie);

  const std::optional<std::string> code = arguments.size() >= 4 ? std::optional(arguments[3]) : std::nullopt;
  auto bilan = restaurer_vers_linux(dossier, *manifeste, ids, chemin_utf8(argument(2)), code, progression);
  if (!bilan) {
    afficher_ligne("annulé", sortie);
    return true;
  }
  for (const auto& l : lignes_restauration_essai(*bilan)) afficher_ligne(l, sortie);

  bilan->plan_paquets = std::move(plan);
  const InventaireLogiciels inventaire = lire_logiciels(dossier);
  const IdentiteRapport identite{manifeste->client, manifeste->tech, "1234", argument(2),
                                 heure_locale("%Y-%m-%d %H:%M"), chemin_utf8(argument(2))};
  const std::string page = rapport_html(*bilan, *manifeste, identite, inventaire.manuels, {});
  ecrire_page_essai(dossier / "rapport-linux-essai.html", page);  // a page that cannot be written is left out
  effacer_mots_de_passe_essai(bilan->mots_de_passe);
  return true;
}

bool essai_linux(const std::vector<std::string>& arguments) { return essai_linux_vers(arguments, stdout); }
