// "--essai-envoyer <profil> <adresse> <code>": capture of the ticked elements of a profile sent to a
// receiving PC; the pairing code is also the protection code of the capture.
#include <atomic>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

#include "capture/capture.h"
#include "elements/catalogue.h"
#include "main/essai.h"
#include "main/essai_capture.h"
#include "main/essai_envoyer.h"
#include "main/essai_modes.h"
#include "reseau/destination_reseau.h"
#include "reseau/envoi.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

Resultat<BilanCapture> capturer_et_envoyer_essai(const std::vector<Element>& elements, Progression& progression,
                                                 const fs::path& profil, const std::vector<std::string>& arguments,
                                                 std::unique_ptr<DestinationReseau> destination) {
  std::optional<std::string> code;
  if (arguments.size() >= 4) code = arguments[3];
  // The destination is released by the capture: connection closed, keys zeroed.
  return executer_capture(elements, std::move(destination), progression, profil, false, options_capture_essai(code));
}

bool essai_envoyer(const std::vector<std::string>& arguments) {
  auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
  const fs::path profil = chemin_utf8(argument(1));

  std::uint64_t total = 0;
  const std::vector<Element> elements = elements_essai(profil, false, total);
  Progression progression;
  progression.total = total;

  // The window's own way: every wait of the send also watches the cancel flag (never raised here).
  auto canal = connecter_nouveau_pc(argument(2), argument(3), total, {}, &progression.annuler);
  if (!canal) {
    afficher_bilan_essai(progression);
    afficher_ligne(fmt::format("Échec : {}", canal.texte_erreur()));
    return true;
  }
  auto bilan = capturer_et_envoyer_essai(elements, progression, profil, arguments,
                                         std::make_unique<DestinationReseau>(std::move(*canal)));
  afficher_bilan_essai(progression);
  if (!bilan)
    afficher_ligne(fmt::format("Échec : {}", bilan.texte_erreur()));
  else
    afficher_ligne(fmt::format("Envoi terminé : {} élément(s), {} abîmé(s)", bilan->manifeste.elements.size(),
                               bilan->abimes.size()));
  return true;
}
