/*
 * Builds comparison texts for paths, checks and joins the '/'-separated relative paths of a
 * migration folder, and wraps folder creation, the search for a free name, existence tests and
 * folder listing. defaut_composant holds the one set of component rules. raison_refus picks its
 * lenient rules and turns each refusal into a French message. refus_joindre_chemin_relatif and
 * joindre_chemin_relatif apply that check to every component before any path is built. The
 * comparison texts are lowercased and lose their trailing separators, so letter case and a final
 * slash do not matter.
 */
#include "commun/chemins.h"

#include <algorithm>
#include <optional>
#include <fmt/format.h>

#include "commun/texte.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

// Example: "C:\dir\\" with "\\/" becomes "C:\dir"; a text made only of separators, such as "/",
// becomes empty.
std::string sans_separateurs_finaux(std::string texte, std::string_view separateurs) {
  while (!texte.empty() && separateurs.find(texte.back()) != std::string_view::npos) texte.pop_back();
  return texte;
}

// The cast keeps bytes above 127 from reading as negative and so counting as control characters.
bool controle(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// Why a component of a relative path of a migration folder is refused, or nothing when it is accepted.
std::optional<std::string> raison_refus(std::string_view composant) {
  // These rules let through empty and "." components, invalid UTF-8, control characters and a
  // final dot or space, so only the cases below can come back.
  constexpr ReglesComposant regles{.vide_ou_point = true, .texte_libre = true, .fin_point_ou_espace = true};
  switch (defaut_composant(composant, regles)) {
    case DefautComposant::Parent: return std::string("le composant « .. » remonte hors du dossier");
    case DefautComposant::PointsEtEspaces:
      return fmt::format("le composant « {} » désigne le dossier ou son parent sous Windows", texte_affichable(composant));
    case DefautComposant::Nul: return std::string("caractère nul dans un nom");
    case DefautComposant::Separateur:
      return fmt::format("barre oblique inverse dans « {} »", texte_affichable(composant));
    case DefautComposant::Lecteur: return fmt::format("nom de lecteur dans « {} »", texte_affichable(composant));
    case DefautComposant::Peripherique:
      return fmt::format("nom de périphérique « {} »", texte_affichable(composant));
    default: return std::nullopt;
  }
}

}  // namespace

DefautComposant defaut_composant(std::string_view composant, ReglesComposant regles) {
  // The checks run in a fixed order and the first one that matches is returned: "a\:" gives
  // Separateur, not Lecteur.
  if (composant.empty()) return regles.vide_ou_point ? DefautComposant::Aucun : DefautComposant::Vide;
  if (composant == ".") return regles.vide_ou_point ? DefautComposant::Aucun : DefautComposant::Point;
  if (composant == "..") return DefautComposant::Parent;
  if (!regles.texte_libre && !utf8_valide(composant)) return DefautComposant::TexteInvalide;
  if (composant.find('\0') != std::string_view::npos) return DefautComposant::Nul;
  if (!regles.texte_libre && std::any_of(composant.begin(), composant.end(), controle))
    return DefautComposant::Controle;
  if (composant.find_first_of("/\\") != std::string_view::npos) return DefautComposant::Separateur;
  if (composant.find(':') != std::string_view::npos) return DefautComposant::Lecteur;
  // composant is not empty here, so back() is defined.
  if (!regles.fin_point_ou_espace && (composant.back() == '.' || composant.back() == ' '))
    return DefautComposant::FinPointOuEspace;
  // When a final dot or space is allowed, ".. " reaches this check and is still refused.
  if (composant.find_first_not_of(". ") == std::string_view::npos) return DefautComposant::PointsEtEspaces;
  if (nom_peripherique_windows(composant)) return DefautComposant::Peripherique;
  return DefautComposant::Aucun;
}

bool nom_peripherique_windows(std::string_view composant) {
  // Only the part before the first '.' counts: "nul.tar.gz" is checked as "nul".
  std::string_view base = composant.substr(0, composant.find('.'));
  // Windows drops the spaces that end the name before its extension.
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string nom;
  // Only ASCII letters are uppercased, so the bytes of the UTF-8 superscripts pass through
  // unchanged.
  for (char c : base) nom.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (nom == "CON" || nom == "PRN" || nom == "AUX" || nom == "NUL" || nom == "CONIN$" || nom == "CONOUT$")
    return true;
  if (!nom.starts_with("COM") && !nom.starts_with("LPT")) return false;
  // Exactly one character must follow COM or LPT: a digit byte or one of the two-byte
  // superscripts. "COM10" has two and is not a device name.
  const std::string_view chiffre = std::string_view(nom).substr(3);
  if (chiffre.size() == 1) return chiffre[0] >= '0' && chiffre[0] <= '9';
  // Superscript one, two and three in UTF-8.
  return chiffre == "\xC2\xB9" || chiffre == "\xC2\xB2" || chiffre == "\xC2\xB3";
}

NomNatif nom_natif(std::string_view texte) { return chemin_utf8(texte).native(); }

std::string texte_natif(const fs::path::string_type& natif) { return texte_chemin(fs::path(natif)); }

std::string normaliser_chemin_min(const fs::path& chemin) {
  // Only the trailing separators are dropped; inside, "a\b" and "a/b" stay different here, unlike
  // in normaliser_chemin_slash.
  return minuscules(sans_separateurs_finaux(texte_chemin(chemin), "\\/"));
}

std::string normaliser_chemin_slash(const fs::path& chemin) {
  std::string texte = texte_chemin(chemin);
  for (auto& c : texte)
    if (c == '\\') c = '/';
  return minuscules(sans_separateurs_finaux(std::move(texte), "/"));
}

bool meme_chemin(const fs::path& a, const fs::path& b) {
  return normaliser_chemin_min(a) == normaliser_chemin_min(b);
}

bool sous_chemin(const fs::path& chemin, const fs::path& prefixe) {
  const std::string c = normaliser_chemin_slash(chemin);
  std::string p = normaliser_chemin_slash(prefixe);
  if (c == p) return true;
  p.push_back('/');
  // Example: the prefix "c:/data" matches "c:/data/x" but not "c:/database", because a '/' is
  // added before comparing.
  return c.size() > p.size() && c.compare(0, p.size(), p) == 0;
}

std::string chemin_texte(const fs::path& chemin) {
  // The last name, trailing separators and "." left aside; a root or ".." gives the whole path.
  std::optional<fs::path> dernier;
  for (const auto& composant : chemin.relative_path()) {
    if (composant.empty() || composant == ".") continue;
    dernier = composant;
  }
  if (dernier && *dernier != "..") return texte_chemin(*dernier);
  return texte_chemin(chemin);
}

// Cuts at '/' only. Each piece, empty ones included, goes through raison_refus, and the first
// piece refused puts the whole path in the error.
std::optional<Erreur> refus_joindre_chemin_relatif(std::string_view relatif) {
  std::size_t debut = 0;
  for (;;) {
    const std::size_t fin = relatif.find('/', debut);
    const std::string_view composant =
        relatif.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (auto raison = raison_refus(composant))
      return Erreur{fmt::format("Chemin relatif refusé : « {} » ({}).", texte_affichable(relatif), *raison)};
    if (fin == std::string_view::npos) return std::nullopt;
    debut = fin + 1;
  }
}

Resultat<fs::path> joindre_chemin_relatif(const fs::path& base, std::string_view relatif) {
  // Everything is checked before anything is joined, so a refusal never comes with a partly built
  // path.
  if (auto refus = refus_joindre_chemin_relatif(relatif)) return std::move(*refus);
  fs::path chemin = base;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t fin = relatif.find('/', debut);
    const std::string_view composant =
        relatif.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    // An empty component adds at most one separator.
    chemin /= chemin_utf8(composant);
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return chemin;
}

std::vector<std::string_view> noms_relatifs(std::string_view relatif) {
  std::vector<std::string_view> noms;
  // The loop runs up to size() inclusive so that the piece after the last '/' is taken: "a//b/"
  // gives "a" and "b".
  for (std::size_t debut = 0; debut <= relatif.size();) {
    const std::size_t fin = std::min(relatif.find('/', debut), relatif.size());
    if (fin > debut) noms.push_back(relatif.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return noms;
}

fs::path joindre_relatif(const fs::path& base, std::string_view relatif) {
  fs::path resultat = base;
  std::size_t debut = 0;
  while (debut <= relatif.size()) {
    // Both separators cut here, since only the program's own paths come this way.
    std::size_t fin = relatif.find_first_of("\\/", debut);
    if (fin == std::string_view::npos) fin = relatif.size();
    if (fin > debut) resultat /= chemin_utf8(relatif.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return resultat;
}

Resultat<fs::path> creer_dossier(fs::path dossier) {
  // An empty path is returned as it is, and nothing is created.
  if (dossier.empty()) return dossier;
  if (auto erreur = creer_dossiers(dossier))
    return Erreur{fmt::format("Impossible de créer {} : {}", texte_chemin(dossier), erreur->texte)};
  return dossier;
}

fs::path premier_nom_libre(const fs::path& nomme, const std::function<bool(const fs::path&)>& pris) {
  fs::path chemin = nomme;
  // The count starts at 2 and the suffix follows the whole file name, extension included: "a.txt"
  // gives "a.txt_2", then "a.txt_3".
  for (int n = 2; pris(chemin); ++n)
    chemin = nomme.parent_path() / chemin_utf8(fmt::format("{}_{}", texte_chemin(nomme.filename()), n));
  return chemin;
}

bool chemin_occupe(const fs::path& chemin) {
  std::error_code e;
  // symlink_status does not follow the link, so a dangling link counts. On an error, the status it
  // gives makes exists() false.
  return fs::exists(fs::symlink_status(chemin, e));
}

fs::path lieu_existant(const fs::path& chemin, fs::path* premier_absent) {
  std::error_code e;
  fs::path lieu = fs::absolute(chemin, e);
  // When the path cannot be made absolute, it is walked as it was given.
  if (e) lieu = chemin;
  fs::path absent;
  // The walk also stops at the root, where no relative path is left, so it ends even when nothing
  // exists; absent then holds the highest ancestor found missing.
  while (!chemin_occupe(lieu) && lieu.has_relative_path()) {
    absent = lieu;
    lieu = lieu.parent_path();
  }
  if (premier_absent) *premier_absent = std::move(absent);
  return lieu;
}

void fixer_date_modif(const fs::path& fichier, double secondes) { fixer_date_ecriture(fichier, secondes); }

Resultat<ListingDossier> ouvrir_listing(const fs::path& dossier) {
  std::error_code e;
  fs::directory_iterator it(dossier, e);
  if (e) return Erreur{fmt::format("{} : {}", texte_chemin(dossier), erreur_systeme(e))};
  return ListingDossier{std::move(it)};
}

std::optional<fs::path> chemins_du_dossier(ListingDossier& listing) {
  if (listing.iterateur == fs::directory_iterator()) return std::nullopt;
  fs::path chemin = listing.iterateur->path();
  std::error_code e;
  listing.iterateur.increment(e);
  // A failed step ends the listing by setting the end iterator; the entry already read is still
  // returned.
  if (e) listing.iterateur = fs::directory_iterator();
  return chemin;
}
