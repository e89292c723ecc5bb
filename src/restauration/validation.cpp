/*
 * Checks every part of a manifest that a restore will turn into a path, before any path is built.
 * Each refus_* function returns the first reason found, in French, for display, or nothing when
 * the text passes. refus_element runs these checks over an element's id, prefixes, registry paths
 * and origin. valider_manifeste drops refused elements, repeated ids and unknown or repeated
 * password keys, turns each drop into an "À faire" line, and returns the rest in order.
 */
#include "restauration/validation.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "elements/identifiants.h"
#include "elements/navigateurs.h"

namespace {

// Bytes below 0x20 and DEL; bytes from 0x80 up, which UTF-8 sequences use, are not counted.
bool a_controle(std::string_view texte) {
  for (char c : texte)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

bool lettre_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Turns the defect found by defaut_composant into a message. The three relative forms share one
// message, and invalid or control text is shown through texte_affichable.
std::optional<std::string> refus_composant(std::string_view composant) {
  switch (defaut_composant(composant)) {
    case DefautComposant::Aucun: return std::nullopt;
    case DefautComposant::Vide: return std::string("nom vide");
    case DefautComposant::Point:
    case DefautComposant::Parent:
    case DefautComposant::PointsEtEspaces: return fmt::format("le nom « {} » désigne un dossier relatif", composant);
    case DefautComposant::TexteInvalide:
      return fmt::format("« {} » n'est pas un texte valide", texte_affichable(composant));
    case DefautComposant::Nul:
    case DefautComposant::Controle:
      return fmt::format("caractère de contrôle dans « {} »", texte_affichable(composant));
    case DefautComposant::Separateur: return fmt::format("séparateur dans le nom « {} »", composant);
    case DefautComposant::Lecteur: return fmt::format("nom de lecteur dans « {} »", composant);
    case DefautComposant::FinPointOuEspace:
      return fmt::format("nom terminé par un point ou une espace « {} »", composant);
    case DefautComposant::Peripherique: return fmt::format("nom de périphérique « {} »", composant);
  }
  // Reached only for a value the switch does not list.
  return std::nullopt;
}

// Splits at '/' only and checks every piece, empty ones included. So "a//b", a leading or trailing
// '/' and an empty path all fail on an empty piece. A '\' stays inside its piece for
// refus_composant to judge.
std::optional<std::string> refus_chemin_relatif(std::string_view relatif) {
  std::size_t debut = 0;
  for (;;) {
    const std::size_t fin = relatif.find('/', debut);
    auto composant = relatif.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (auto raison = refus_composant(composant))
      return fmt::format("chemin « {} » : {}", texte_affichable(relatif), *raison);
    // The last piece has passed, so the whole path is accepted.
    if (fin == std::string_view::npos) return std::nullopt;
    debut = fin + 1;
  }
}

bool origine_sur_lecteur(std::string_view origine) {
  return origine.size() >= 3 && lettre_ascii(origine[0]) && origine[1] == ':' &&
         (origine[2] == '\\' || origine[2] == '/');
}

// An empty origin is accepted here.
std::optional<std::string> refus_origine(std::string_view origine) {
  if (origine.empty()) return std::nullopt;
  std::string_view reste;
  // Strips the drive ("D:\" or "D:/") or the single root separator; a relative origin is refused
  // outright.
  if (origine_sur_lecteur(origine))
    reste = origine.substr(3);
  else if (origine[0] == '\\' || origine[0] == '/')
    reste = origine.substr(1);
  else
    return fmt::format("origine « {} » sans lecteur ni racine", texte_affichable(origine));
  // Pieces are split at either separator and empty ones are skipped, so doubled separators and a
  // form like "\\srv\share" pass; "D:\Data\..\x" fails on "..". The loop runs once past the last
  // separator to check the final piece.
  std::size_t debut = 0;
  while (debut <= reste.size()) {
    std::size_t fin = reste.find_first_of("\\/", debut);
    if (fin == std::string_view::npos) fin = reste.size();
    auto morceau = reste.substr(debut, fin - debut);
    if (!morceau.empty()) {
      if (auto raison = refus_composant(morceau))
        return fmt::format("origine « {} » : {}", texte_affichable(origine), *raison);
    }
    debut = fin + 1;
  }
  return std::nullopt;
}

// Only the part that becomes a folder name goes through refus_composant; ids with other prefixes
// get the general checks alone.
std::optional<std::string> refus_id_element(std::string_view id) {
  if (id.empty()) return std::string("identifiant vide");
  if (!utf8_valide(id) || a_controle(id) || id.find_first_of("/\\:") != std::string_view::npos)
    return fmt::format("identifiant « {} » invalide", texte_affichable(id));
  std::optional<std::string_view> morceau;
  if (id.starts_with(prefixe_fichiers)) {
    auto label = id.substr(prefixe_fichiers.size());
    while (label.starts_with("od.")) label.remove_prefix(3);
    morceau = label;
  } else if (id.starts_with(prefixe_navigateur)) {
    morceau = id.substr(prefixe_navigateur.size());
  } else if (id.starts_with(prefixe_appdata)) {
    auto reste = id.substr(prefixe_appdata.size());
    // For example, a rest "R.Mozilla" checks "Mozilla".
    auto point = reste.find('.');
    // Without a second dot the restore passes the id over.
    if (point != std::string_view::npos) morceau = reste.substr(point + 1);
  }
  if (morceau) {
    if (auto raison = refus_composant(*morceau)) return fmt::format("identifiant « {} » : {}", texte_affichable(id), *raison);
  }
  return std::nullopt;
}

// Checks the id, prefixes, registry paths and origin in that order, and returns only the first
// refusal.
std::optional<std::string> refus_element(const ManElement& element) {
  if (auto r = refus_id_element(element.id)) return r;
  for (const auto& prefixe : element.prefixes)
    if (auto r = refus_chemin_relatif(prefixe)) return r;
  for (const auto& [cle, relatif] : element.registre)
    if (auto r = refus_chemin_relatif(relatif)) return r;
  if (element.origine)
    if (auto r = refus_origine(*element.origine)) return r;
  return std::nullopt;
}

bool cle_mots_de_passe_valide(std::string_view cle) { return navigateur_par_cle(cle) != nullptr; }

// Takes the manifest by value and moves the accepted elements out of it.
ManifesteValide valider_manifeste(Manifeste manifeste) {
  ManifesteValide valide;
  std::vector<ManElement> acceptes;
  // `ids` holds only accepted ids, so a refused element does not block a later valid one with the
  // same id. `doubles` keeps one line per repeated id: an id given three times is restored once,
  // with one line.
  std::unordered_set<std::string> ids, doubles;
  for (auto& element : manifeste.elements) {
    if (auto raison = refus_element(element)) {
      valide.a_faire.push_back(
          fmt::format("Élément « {} » non restauré : dossier de migration invalide ({}).", texte_affichable(element.nom.empty() ? element.id : element.nom), *raison));
      continue;
    }
    // An id names one place: a repeat would restore it again, its programs run once more for each.
    if (!ids.insert(element.id).second) {
      if (doubles.insert(element.id).second)
        valide.a_faire.push_back(
            fmt::format("Élément « {} » en double dans le dossier de migration : restauré une seule fois.",
                        texte_affichable(element.nom.empty() ? element.id : element.nom)));
      continue;
    }
    acceptes.push_back(std::move(element));
  }
  manifeste.elements = std::move(acceptes);
  std::vector<std::string> cles;
  // Unknown keys get a line; repeated known keys are dropped silently. The linear search keeps the
  // order of first occurrences.
  for (auto& cle : manifeste.mots_de_passe) {
    if (!cle_mots_de_passe_valide(cle)) {
      valide.a_faire.push_back(fmt::format(
          "Mots de passe « {} » non déchiffrés : navigateur inconnu dans le dossier de migration.", texte_affichable(cle)));
      continue;
    }
    // One file per browser: a key given again names the same file, opened once.
    if (std::find(cles.begin(), cles.end(), cle) != cles.end()) continue;
    cles.push_back(std::move(cle));
  }
  manifeste.mots_de_passe = std::move(cles);
  valide.manifeste = std::move(manifeste);
  return valide;
}
