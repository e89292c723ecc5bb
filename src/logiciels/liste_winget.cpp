#include "logiciels/liste_winget.h"

#include <algorithm>
#include <array>
#include <utility>

#include <unicode/uchar.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/texte.h"
#include "logiciels/winget.h"
#include "socle/utf8.h"

namespace {

constexpr std::uint64_t delai_liste = 300;

// Characters of spinner frames and progress bars.
bool ligne_de_progression(std::string_view ligne) {
  static constexpr std::array<std::string_view, 9> permis = {" ", "-", "\\", "|", "/", "█", "▒", "▓", "░"};
  for (auto c : caracteres_utf8(ligne))
    if (std::find(permis.begin(), permis.end(), c) == permis.end()) return false;
  return true;
}

std::optional<std::string_view> colonne_du_mot(std::string_view mot_minuscule) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> table = {{
      {"nom", "nom"},
      {"name", "nom"},
      {"id", "id"},
      {"version", "version"},
      {"disponible", "dispo"},
      {"available", "dispo"},
      {"source", "source"},
      {"correspondance", "corr"},
      {"match", "corr"},
  }};
  for (const auto& [mot, colonne] : table)
    if (mot == mot_minuscule) return colonne;
  return std::nullopt;
}

bool est_entete(std::string_view ligne) {
  const auto m = mots(ligne);
  if (m.size() < 2) return false;
  if (m[0] != "Nom" && m[0] != "Name") return false;
  return caracteres_utf8(m[1]).size() == 2 && egal_sans_casse_ascii(m[1], "id");
}

std::vector<ColonneWinget> colonnes_de_l_entete(const std::vector<std::string_view>& cars) {
  std::vector<ColonneWinget> colonnes;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    if (cars[i] == " " || (i > 0 && cars[i - 1] != " ")) continue;
    std::string mot;
    for (std::size_t j = i; j < cars.size() && cars[j] != " "; ++j) mot.append(cars[j]);
    if (auto nom = colonne_du_mot(minuscules(mot))) colonnes.push_back({std::string(*nom), i});
  }
  return colonnes;
}

bool a_colonne(const std::vector<ColonneWinget>& colonnes, std::string_view nom) {
  return std::any_of(colonnes.begin(), colonnes.end(), [&](const ColonneWinget& c) { return c.nom == nom; });
}

std::string majuscules_ascii(std::string_view texte) {
  std::string r(texte);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string source_reconnue(std::string_view texte) {
  std::string s = minuscules(texte);
  return (s == "winget" || s == "msstore") ? s : std::string();
}

std::string sans_points_de_suspension(std::string_view texte) {
  constexpr std::string_view points = "…";
  while (texte.size() >= points.size() && texte.substr(texte.size() - points.size()) == points)
    texte.remove_suffix(points.size());
  return std::string(rogner(texte));
}

// A character that takes two columns on the screen (East Asian width Wide or Fullwidth).
bool large(std::int32_t c) {
  const auto largeur = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  return largeur == U_EA_WIDE || largeur == U_EA_FULLWIDTH;
}

// The line cut into winget's screen columns: winget pads each cell to its width on the screen, where a wide
// character takes two columns (the second one holds nothing) and a mark, or what a zero-width joiner
// binds, takes none (it stays with the character before it).
std::vector<std::string_view> colonnes_ecran(std::string_view ligne) {
  constexpr std::int32_t liant = 0x200D;
  std::vector<std::string_view> cases;
  cases.reserve(ligne.size());
  std::size_t groupe = 0;  // the case of the character that began the last group
  bool apres_liant = false;
  std::size_t i = 0;
  while (i < ligne.size()) {
    const std::size_t avant = i;
    const std::int32_t c = lire_point_utf8(ligne, i);
    const std::int8_t genre = c < 0 ? static_cast<std::int8_t>(U_UNASSIGNED) : u_charType(c);
    const bool marque = genre == U_NON_SPACING_MARK || genre == U_ENCLOSING_MARK || genre == U_COMBINING_SPACING_MARK;
    if (!cases.empty() && (marque || c == liant || apres_liant)) {
      const std::size_t debut = static_cast<std::size_t>(cases[groupe].data() - ligne.data());
      cases[groupe] = ligne.substr(debut, i - debut);
    } else {
      groupe = cases.size();
      cases.push_back(ligne.substr(avant, i - avant));
      if (c >= 0 && large(c)) cases.push_back(std::string_view());
    }
    apres_liant = c == liant;
  }
  return cases;
}

}  // namespace

std::vector<std::string> nettoyer_lignes_winget(std::string_view texte) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  while (debut <= texte.size()) {
    auto fin = texte.find('\n', debut);
    if (fin == std::string_view::npos) fin = texte.size();
    std::string_view ligne = texte.substr(debut, fin - debut);
    debut = fin + 1;
    if (auto cr = ligne.rfind('\r'); cr != std::string_view::npos) ligne = ligne.substr(cr + 1);
    if (rogner(ligne).empty()) continue;
    if (ligne_de_progression(ligne)) continue;
    lignes.emplace_back(ligne);
  }
  return lignes;
}

std::string colonne_winget(const std::vector<ColonneWinget>& colonnes, const std::vector<std::string_view>& caracteres,
                           std::string_view nom) {
  auto it = std::find_if(colonnes.begin(), colonnes.end(), [&](const ColonneWinget& c) { return c.nom == nom; });
  if (it == colonnes.end()) return {};
  std::size_t longueur = caracteres.size();
  std::size_t debut = std::min(it->position, longueur);
  std::size_t fin = (it + 1 == colonnes.end()) ? longueur : std::min((it + 1)->position, longueur);
  fin = std::max(fin, debut);
  std::string cellule;
  for (std::size_t i = debut; i < fin; ++i) cellule.append(caracteres[i]);
  return std::string(rogner(cellule));
}

std::vector<Paquet> analyser_liste_winget(std::string_view texte) {
  std::string unifie;
  unifie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n') continue;
    unifie.push_back(texte[i]);
  }
  auto lignes = nettoyer_lignes_winget(unifie);
  auto entete = std::find_if(lignes.begin(), lignes.end(), [](const std::string& l) { return est_entete(l); });
  if (entete == lignes.end()) return {};
  auto colonnes = colonnes_de_l_entete(colonnes_ecran(*entete));
  if (!a_colonne(colonnes, "id") || !a_colonne(colonnes, "version")) return {};

  std::vector<Paquet> paquets;
  for (auto it = entete + 1; it != lignes.end(); ++it) {
    std::string_view rogne = rogner(*it);
    if (rogne.empty() || rogne.find_first_not_of('-') == std::string_view::npos) continue;
    auto cars = colonnes_ecran(*it);
    Paquet p;
    p.id = colonne_winget(colonnes, cars, "id");
    const auto m = mots(*it);
    p.source = m.empty() ? std::string() : source_reconnue(m.back());
    if (p.source.empty()) p.source = source_reconnue(colonne_winget(colonnes, cars, "source"));
    // A long id cut by winget to fit its table ("…") names no package.
    if (p.id.empty() || p.id.find(' ') != std::string::npos || p.id.ends_with("…")) continue;
    p.nom = sans_points_de_suspension(colonne_winget(colonnes, cars, "nom"));
    p.version = colonne_winget(colonnes, cars, "version");
    paquets.push_back(std::move(p));
  }
  std::erase_if(paquets, [](const Paquet& p) {
    if (p.source.empty()) return true;
    std::string id = majuscules_ascii(p.id);
    return id.starts_with("ARP\\") || id.starts_with("MSIX\\");
  });
  return paquets;
}

std::optional<std::vector<Paquet>> liste_winget() {
  if (!winget_disponible()) return std::nullopt;
  auto chemin = chemin_winget();
  if (!chemin) return std::nullopt;
  ResultatCommande r = executer_avec_delai(
      {texte_chemin(*chemin), "list", "--accept-source-agreements", "--disable-interactivity"}, delai_liste);
  return analyser_liste_winget(r.sortie + "\n" + r.erreur);
}
