#include "main/essai_capture.h"

#include <fmt/format.h>

#include <atomic>
#include <memory>

#include "capture/capture.h"
#include "capture/destination_dossier.h"
#include "commun/chemins.h"
#include "commun/texte.h"
#include "elements/catalogue.h"
#include "main/essai.h"
#include "main/essai_modes.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

std::vector<Element> elements_essai(const fs::path& profil, bool afficher, std::uint64_t& total) {
  std::vector<Element> elements;
  for (auto& e : catalogue_elements(profil, OrigineProfil::AncienDisque))
    if (e.coche) elements.push_back(std::move(e));
  const std::atomic<bool> jamais{false};
  total = 0;
  for (auto& e : elements) {
    mesurer_element(e, &jamais);
    const std::uint64_t taille = e.taille.value_or(0);
    total += taille;
    if (afficher) afficher_ligne(fmt::format("  [{}] {} — {}", e.cat, e.nom, taille_lisible(taille)));
  }
  return elements;
}

// "--essai-capture" profile folder, destination folder, protection code (absent when missing).
bool essai_capture(const std::vector<std::string>& arguments) {
  auto argument = [&](std::size_t i) { return i < arguments.size() ? arguments[i] : std::string(); };
  const fs::path profil = chemin_utf8(argument(1));
  const fs::path dossier = chemin_utf8(argument(2));
  std::optional<std::string> code;
  if (arguments.size() >= 4) code = arguments[3];

  std::uint64_t total = 0;
  const std::vector<Element> elements = elements_essai(profil, true, total);

  Progression progression;
  progression.total = total;
  if (!creer_dossier(dossier)) return false;
  auto bilan = executer_capture(elements, std::make_unique<DestinationDossier>(dossier), progression, profil, false,
                                options_capture_essai(code));
  afficher_bilan_essai(progression);
  if (!bilan)
    afficher_ligne(fmt::format("Échec : {}", bilan.texte_erreur()));
  else
    afficher_ligne(fmt::format("Capture terminée : {} élément(s)", bilan->manifeste.elements.size()));
  return true;
}
