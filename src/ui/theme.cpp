#include "ui/theme.h"

#include <map>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/json.h"
#include "commun/machine.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/proprietaire.h"

namespace {

using ObjetInterface = std::map<std::string, nlohmann::ordered_json>;

}  // namespace

ChoixTheme theme_depart(const std::optional<std::string>& kvt_theme, const std::optional<std::string>& contenu,
                        std::string_view chemin) {
  if (kvt_theme) return {*kvt_theme == "sombre" ? theme_sombre : theme_clair, std::nullopt};
  if (!contenu) return {};
  auto objet = lire_json<ObjetInterface>(*contenu);
  if (!objet)
    return {theme_auto, fmt::format("{} illisible ({}) : thème automatique.", chemin, objet.texte_erreur())};
  auto it = objet->find("theme");
  if (it == objet->end() || !it->second.is_string()) return {};
  const auto& valeur = it->second.get_ref<const std::string&>();
  if (valeur == "sombre") return {theme_sombre, std::nullopt};
  if (valeur == "clair") return {theme_clair, std::nullopt};
  return {};
}

std::uint8_t apparence_voulue(std::uint8_t theme, PreferenceSysteme preference) {
  if (theme == theme_clair) return 0;
  if (theme == theme_sombre) return 1;
  return preference == PreferenceSysteme::Sombre ? 1 : 0;
}

const Palette& palette_apparence(std::uint8_t apparence) {
  return apparence == 1 ? palette_sombre() : palette_claire();
}

std::uint8_t theme_suivant(std::uint8_t theme) {
  if (theme == theme_auto) return theme_clair;
  if (theme == theme_clair) return theme_sombre;
  return theme_auto;
}

BoutonTheme bouton_theme(std::uint8_t theme) {
  if (theme == theme_clair) return {"soleil", "Thème : clair", "clair"};
  if (theme == theme_sombre) return {"lune", "Thème : sombre", "sombre"};
  return {"auto", "Thème : automatique", "auto"};
}

Resultat<std::string> interface_avec_theme(const std::optional<std::string>& contenu, std::string_view valeur) {
  ObjetInterface objet;
  if (contenu) {
    auto lu = lire_json<ObjetInterface>(*contenu);
    if (!lu) return lu.erreur();
    objet = std::move(*lu);
  }
  objet["theme"] = std::string(valeur);
  // The map holds its keys in byte order; the ordered value keeps that order.
  nlohmann::ordered_json sortie = nlohmann::ordered_json::object();
  for (auto& [cle, v] : objet) sortie[cle] = std::move(v);
  return json_joli(sortie);
}

FichierInterface lire_fichier_interface() {
  FichierInterface f;
  auto dossier = dossier_donnees();
  if (!dossier) return f;
  const auto chemin = *dossier / nom_fichier_interface;
  f.chemin = texte_chemin(chemin);
  // Never through a link, never a pipe that would hang the start, never a huge file read whole.
  auto texte = lire_fichier_entrant(chemin, taille_max_interface);
  if (texte) f.contenu = std::move(*texte);
  std::error_code e;
  if (!f.contenu && std::filesystem::exists(std::filesystem::symlink_status(chemin, e))) f.illisible = true;
  return f;
}

Resultat<void> enregistrer_theme(std::uint8_t theme) {
  auto dossier = dossier_donnees();
  if (!dossier) return Erreur{"Dossier de configuration introuvable."};
  FichierInterface fichier = lire_fichier_interface();
  if (fichier.illisible) return Erreur{fmt::format("{} illisible.", fichier.chemin)};
  auto texte = interface_avec_theme(fichier.contenu, bouton_theme(theme).valeur);
  if (!texte) return Erreur{fmt::format("{} illisible ({}) : laissé tel quel.", fichier.chemin, texte.texte_erreur())};
  // Run as root with another user's home (sudo keeping HOME): made and written as that user, whose they are.
  IdentiteFichiers en_tant_que(proprietaire_autre(lieu_existant(*dossier)));
  auto cree = creer_dossier(*dossier);
  if (!cree) return cree.erreur();
  return remplacer_fichier(*dossier / nom_fichier_interface, *texte);
}
