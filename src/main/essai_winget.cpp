#include "main/essai_winget.h"

#include <chrono>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "main/essai.h"
#include "main/essai_modes.h"
#include "socle/resultat.h"

void essai_winget_avec(const PauseActivation& pause, std::FILE* sortie) {
  const auto debut = std::chrono::steady_clock::now();
  // The first line's time is read before winget is asked anything.
  const std::chrono::duration<double> avant_test = std::chrono::steady_clock::now() - debut;
  const bool disponible = winget_disponible();
  afficher_ligne(ligne_minutee(avant_test.count(), fmt::format("winget fonctionne : {}", disponible)), sortie);
  Resultat<void> issue =
      activer_winget([&](const std::string& texte) { trace_minutee(debut, texte, sortie); }, pause);
  trace_minutee(debut, fmt::format("résultat : {}", issue_debogage(issue)), sortie);
}

bool essai_winget(const std::vector<std::string>&) {
  essai_winget_avec(pause_entre_tests_winget, stdout);
  return true;
}
