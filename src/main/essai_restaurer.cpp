#include "main/essai_restaurer.h"

#include <optional>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/progression.h"
#include "elements/manifeste.h"
#include "logiciels/inventaire_logiciels.h"
#include "main/essai.h"
#include "main/essai_modes.h"
#include "plateforme/heure_locale.h"
#include "rapports/fiche_html.h"
#include "rapports/identite_rapport.h"
#include "restauration/rapport_html.h"
#include "restauration/vers_windows.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

bool essai_restaurer_vers(const std::vector<std::string>& arguments, std::FILE* sortie) {
  auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
  const fs::path dossier = chemin_utf8(argument(1));
  auto manifeste = lire_manifeste(dossier);
  if (!manifeste) {
    afficher_ligne(manifeste.texte_erreur(), stderr);
    return false;
  }

  std::vector<std::string> ids;
  for (const auto& e : manifeste->elements) ids.push_back(e.id);
  Progression progression;
  progression.total = taille_selection(dossier, manifeste->elements, ids);
  const std::optional<std::string> code = arguments.size() >= 4 ? std::optional(arguments[3]) : std::nullopt;

  auto bilan = restaurer_vers_windows(dossier, *manifeste, ids, chemin_utf8(argument(2)), false, code, progression);
  if (!bilan) {
    afficher_ligne("annulé", sortie);
  } else {
    for (const auto& f : bilan->faits) afficher_ligne(fmt::format("  {} : {}", f.titre, f.detail), sortie);
    for (const auto& l : bilan->a_faire) afficher_ligne(fmt::format("  À FAIRE : {}", l), sortie);
    afficher_ligne(fmt::format("  abîmés : {}", liste_debogage(bilan->abimes)), sortie);
    for (const auto& m : bilan->mots_de_passe)
      afficher_ligne(fmt::format("  mots de passe {} : {}", m.navigateur, texte_chemin(m.chemin)), sortie);
    const IdentiteRapport identite{manifeste->client, manifeste->tech, "1234", argument(2),
                                   heure_locale("%Y-%m-%d %H:%M"), chemin_utf8(argument(2))};
    const fs::path rapport = dossier / "rapport-essai.html";
    ecrire_page_essai(rapport, rapport_html(*bilan, *manifeste, identite, lire_logiciels(dossier).manuels, {}));
    ecrire_page_essai(dossier / "fiche-essai.html", fiche_html(*manifeste, argument(1), code));
    afficher_ligne(fmt::format("  rapport : {}", texte_chemin(rapport)), sortie);
    effacer_mots_de_passe_essai(bilan->mots_de_passe);
  }
  afficher_bilan_essai(progression, sortie);
  return true;
}

bool essai_restaurer(const std::vector<std::string>& arguments) { return essai_restaurer_vers(arguments, stdout); }
