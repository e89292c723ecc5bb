/*
 * Sends registry reads to a reader that can be replaced, and splits key texts into a root and a
 * path. Each read asks the shared provider for its current reader at call time, so a guard from
 * fixer_fournisseur_registre applies from the next read on. A reader missing one of its functions
 * answers "not available" for that read.
 */
#include "plateforme/registre.h"

#include <array>
#include <utility>

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"

namespace {

// A function-local static: it is built from the system reader on first use and then shared by
// every read and guard in this file.
Fournisseur<FournisseurRegistre>& fournisseur_registre() {
  static Fournisseur<FournisseurRegistre> f(registre_systeme());
  return f;
}

// Folds only 'A' to 'Z'. Any other byte, including the bytes of UTF-8 letters, must match exactly,
// and texts of different lengths never match.
bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (bas(a[i]) != bas(b[i])) return false;
  }
  return true;
}

}  // namespace

Resultat<std::vector<std::string>> sous_cles_registre(std::string_view cle, VueRegistre vue) {
  auto f = fournisseur_registre().actuel();
  if (!f.sous_cles) return Erreur{texte_non_disponible};
  return f.sous_cles(cle, vue);
}

Resultat<std::string> valeur_texte_registre(std::string_view cle, std::string_view nom, VueRegistre vue) {
  auto f = fournisseur_registre().actuel();
  if (!f.valeur_texte) return Erreur{texte_non_disponible};
  return f.valeur_texte(cle, nom, vue);
}

GardeFournisseur<FournisseurRegistre> fixer_fournisseur_registre(FournisseurRegistre f) {
  return GardeFournisseur<FournisseurRegistre>(fournisseur_registre(), std::move(f));
}

std::optional<CleRegistre> decouper_cle_registre(std::string_view cle) {
  static constexpr std::array<std::pair<std::string_view, RacineRegistre>, 10> racines{{
      {"HKCU", RacineRegistre::UtilisateurCourant},
      {"HKEY_CURRENT_USER", RacineRegistre::UtilisateurCourant},
      {"HKLM", RacineRegistre::Machine},
      {"HKEY_LOCAL_MACHINE", RacineRegistre::Machine},
      {"HKU", RacineRegistre::Utilisateurs},
      {"HKEY_USERS", RacineRegistre::Utilisateurs},
      {"HKCR", RacineRegistre::Classes},
      {"HKEY_CLASSES_ROOT", RacineRegistre::Classes},
      {"HKCC", RacineRegistre::Configuration},
      {"HKEY_CURRENT_CONFIG", RacineRegistre::Configuration},
  }};
  // Example: "hklm:\SOFTWARE\X\" splits at index 5 into "hklm:", trimmed to "hklm", and
  // "\SOFTWARE\X\", trimmed to "SOFTWARE\X". A text without any '\' is all root, with an empty
  // path.
  const auto fin_racine = cle.find('\\');
  std::string_view racine = cle.substr(0, fin_racine);
  if (!racine.empty() && racine.back() == ':') racine.remove_suffix(1);
  std::string_view chemin = fin_racine == std::string_view::npos ? std::string_view{} : cle.substr(fin_racine);
  while (!chemin.empty() && chemin.front() == '\\') chemin.remove_prefix(1);
  while (!chemin.empty() && chemin.back() == '\\') chemin.remove_suffix(1);
  // An unknown or empty root, as in "HKXX\a" or "", matches no entry and gives nothing.
  for (const auto& [nom, r] : racines)
    if (egal_sans_casse_ascii(racine, nom)) return CleRegistre{r, std::string(chemin)};
  return std::nullopt;
}
