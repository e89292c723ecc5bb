// "--essai-recevoir <dossier>": waits for a sending PC and receives its capture into the folder.
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "main/essai.h"
#include "main/essai_modes.h"
#include "reseau/reception.h"
#include "socle/utf8.h"

bool essai_recevoir(const std::vector<std::string>& arguments) {
  const std::string dossier = arguments.size() > 1 ? arguments[1] : std::string();
  auto progression = std::make_shared<Progression>();
  auto reception = demarrer_reception(chemin_utf8(dossier), progression);
  if (!reception) return false;
  afficher_ligne(fmt::format("CODE {}", reception->code_courant->lire()));
  attendre_fin(*progression);
  afficher_ligne(fmt::format("Réception terminée : {} — reçu de {}", optionnel_debogage(progression->issue.lire()),
                             optionnel_debogage(reception->expediteur->lire())));
  afficher_bilan_essai(*progression);
  return true;
}
