#include "main/essai_capture.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "capture/capture.h"
#include "commun/chemins.h"
#include "commun/texte.h"
#include "elements/catalogue.h"
#include "main/essai.h"
#include "main/essai_modes.h"
#include "plateforme/fichiers.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

// The path as the system reaches it: the final path of its nearest part that exists (a relative path
// from the current folder), then the rest as written.
fs::path chemin_atteint(const fs::path& chemin) {
  std::vector<fs::path> reste;
  for (fs::path existant = chemin;;) {
    if (auto final = chemin_final_systeme(existant.empty() ? fs::path(".") : existant)) {
      fs::path atteint = *final;
      for (auto it = reste.rbegin(); it != reste.rend(); ++it) atteint /= *it;
      return atteint.lexically_normal();
    }
    if (existant.empty() || !existant.has_relative_path()) return chemin.lexically_normal();
    reste.push_back(existant.filename());
    existant = existant.parent_path();
  }
}

// True when the folder is the profile or one of the sources, or lies under one, as written or as reached
// (a link or "..", a relative path): the capture would copy what it writes, more at each run.
bool dans_ce_qui_est_copie(const fs::path& dossier, const fs::path& profil, const std::vector<Element>& elements) {
  std::vector<fs::path> copies;
  if (!profil.empty()) copies.push_back(profil);
  for (const auto& e : elements)
    for (const auto& s : e.sources)
      if (!s.chemin.empty()) copies.push_back(s.chemin);
  const fs::path atteint = chemin_atteint(dossier);
  return std::any_of(copies.begin(), copies.end(), [&](const fs::path& c) {
    return sous_chemin(dossier, c) || sous_chemin(atteint, chemin_atteint(c));
  });
}

}  // namespace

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
  if (dans_ce_qui_est_copie(dossier, profil, elements)) {
    afficher_bilan_essai(progression);
    afficher_ligne("Échec : La destination ne peut pas être dans un dossier qu'on copie.");
    return true;
  }
  if (!creer_dossier(dossier)) return false;
  auto bilan = capturer_vers_dossier(elements, dossier, progression, profil, false, options_capture_essai(code));
  afficher_bilan_essai(progression);
  if (!bilan)
    afficher_ligne(fmt::format("Échec : {}", bilan.texte_erreur()));
  else
    afficher_ligne(fmt::format("Capture terminée : {} élément(s)", bilan->manifeste.elements.size()));
  return true;
}
