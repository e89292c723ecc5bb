/*
 * Turns a Chromium-family "Bookmarks" JSON document into a Netscape bookmark page. page_de_favoris
 * reads the file within a size limit and parses it with a bounded reader. It counts the links with
 * compter_favoris, then builds the page with page_favoris, which walks three fixed roots and hands
 * each to the recursive favoris_vers_html. ecrire_page_favoris writes the text under a partial
 * file that is renamed into place. Missing keys and values of the wrong JSON type are skipped
 * through membre, so a malformed document gives fewer lines, not an exception.
 */
#include "vers_linux/favoris.h"

#include <array>
#include <span>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "commun/json.h"
#include "commun/texte.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/systeme.h"
#include "rapports/page_html.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

struct Racine {
  std::string_view cle;
  std::string_view titre;
};

// Only these three roots are written, in this order, each under its French heading. Any other root
// under "roots" is still counted by compter_favoris but never written.
constexpr std::array<Racine, 3> racines_ecrites = {{
    {"bookmark_bar", "Barre de favoris"},
    {"other", "Autres favoris"},
    {"synced", "Favoris synchronisés"},
}};

// Null when the node is not an object or lacks the key, so lookups can be chained on any JSON
// value.
const Json* membre(const Json& noeud, const char* cle) {
  if (!noeud.is_object()) return nullptr;
  auto it = noeud.find(cle);
  return it == noeud.end() ? nullptr : &*it;
}

bool type_est(const Json& noeud, std::string_view type) {
  const Json* t = membre(noeud, "type");
  return t && t->is_string() && t->get_ref<const std::string&>() == type;
}

// Empty when the key is missing or its value is not a string.
std::string texte_de(const Json& noeud, const char* cle) {
  const Json* v = membre(noeud, cle);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

// A "url" node counts 1 and its own children are not looked at. For example, a root holding 2 urls
// and a folder with 1 url counts 3.
std::uint64_t compter_favoris(const Json& noeud) {
  if (!noeud.is_object()) return 0;
  if (type_est(noeud, "url")) return 1;
  std::uint64_t n = 0;
  if (const Json* enfants = membre(noeud, "children"); enfants && enfants->is_array())
    for (const auto& enfant : *enfants) n += compter_favoris(enfant);
  if (const Json* racines = membre(noeud, "roots"); racines && racines->is_object())
    for (const auto& [cle, racine] : racines->items()) n += compter_favoris(racine);
  return n;
}

void favoris_vers_html(const Json& noeud, std::size_t profondeur, std::vector<std::string>& lignes) {
  const Json* enfants = membre(noeud, "children");
  if (!enfants || !enfants->is_array()) return;
  // At depth 2 the prefix is 8 spaces, and each nested folder adds 4.
  const std::string retrait(4 * profondeur, ' ');
  for (const auto& enfant : *enfants) {
    if (type_est(enfant, "folder")) {
      lignes.push_back(fmt::format("{}<DT><H3>{}</H3>", retrait, echapper_html(texte_de(enfant, "name"))));
      lignes.push_back(fmt::format("{}<DL><p>", retrait));
      favoris_vers_html(enfant, profondeur + 1, lignes);
      lignes.push_back(fmt::format("{}</DL><p>", retrait));
    } else if (type_est(enfant, "url")) {
      const Json* adresse = membre(enfant, "url");
      // A "url" node without a string "url" member writes no line. Names and addresses are
      // HTML-escaped before being placed in the markup.
      if (!adresse || !adresse->is_string()) continue;
      lignes.push_back(fmt::format("{}<DT><A HREF=\"{}\">{}</A>", retrait,
                                   echapper_html(adresse->get_ref<const std::string&>()),
                                   echapper_html(texte_de(enfant, "name"))));
    }
  }
}

std::string page_favoris(const Json& document) {
  std::vector<std::string> lignes = {
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>",
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">",
      "<TITLE>Bookmarks</TITLE>",
      "<H1>Favoris</H1>",
      "<DL><p>",
  };
  const Json* racines = membre(document, "roots");
  for (const auto& r : racines_ecrites) {
    // `cle` is a string_view, so a string is built to hand membre a NUL-terminated key.
    const Json* racine = racines ? membre(*racines, std::string(r.cle).c_str()) : nullptr;
    const Json* enfants = racine ? membre(*racine, "children") : nullptr;
    // A root with no children writes no heading, so an empty root leaves no empty folder on the
    // page.
    if (!enfants || !enfants->is_array() || enfants->empty()) continue;
    lignes.push_back(fmt::format("    <DT><H3>{}</H3>", r.titre));
    lignes.push_back("    <DL><p>");
    // Depth 2 indents the entries by 8 spaces, under the heading's 4.
    favoris_vers_html(*racine, 2, lignes);
    lignes.push_back("    </DL><p>");
  }
  lignes.push_back("</DL><p>");
  std::string page;
  for (const auto& l : lignes) {
    page += l;
    page += '\n';
  }
  return page;
}

std::string nom_page_favoris(std::string_view nom_navigateur, std::optional<std::string_view> sous_dossier) {
  if (!sous_dossier) return fmt::format("{}.html", nom_navigateur);
  return fmt::format("{} - {}.html", nom_navigateur, *sous_dossier);
}

Resultat<std::optional<PageFavoris>> page_de_favoris(const fs::path& bookmarks) {
  // Every failure text starts with the file's path followed by " : ".
  auto echec = [&](const std::string& raison) {
    return Erreur{fmt::format("{} : {}", texte_chemin(bookmarks), raison)};
  };
  auto lu = lire_entree_bornee(bookmarks, taille_max_texte_entrant);
  if (auto* refus = std::get_if<RefusEntree>(&lu)) {
    // A missing file is not a failure: it gives no page.
    if (refus->motif == MotifRefusEntree::Absent) return std::optional<PageFavoris>();
    return echec(refus->texte);
  }
  const std::string& texte = std::get<std::string>(lu);
  // Outside input: a bookmark's tree takes a few times its text; a text of tiny values would take tens of
  // times more.
  auto document = lire_json<Json>(texte, lecture_bornee(texte.size(), 6));
  if (!document) return echec(document.texte_erreur());
  const std::uint64_t liens = compter_favoris(*document);
  // A file that parses but holds no link gives no page, just like a missing one.
  if (liens == 0) return std::optional<PageFavoris>();
  // The hash is taken over the raw text read from the file, not over the generated page.
  return std::optional<PageFavoris>(PageFavoris{page_favoris(*document), liens, empreinte_hex(texte)});
}

Resultat<void> ecrire_page_favoris(const PageFavoris& page, const fs::path& chemin) {
  std::error_code e;
  // The error from create_directories is only reported when the folder still does not exist
  // afterwards.
  fs::create_directories(chemin.parent_path(), e);
  if (e && !fs::is_directory(chemin.parent_path()))
    return Erreur{fmt::format("{} : {}", texte_chemin(chemin.parent_path()), erreur_systeme(e))};
  // Written under a partial name, then given its own: never through a link planted under the page's name,
  // and never left cut short under it when the disk is full.
  auto creation = FichierPartiel::creer(chemin);
  if (auto* erreur = std::get_if<ErreurSysteme>(&creation))
    return Erreur{fmt::format("{} : {}", texte_chemin(chemin), erreur->texte)};
  auto& partiel = std::get<FichierPartiel>(creation);
  auto erreur = partiel.ecrire(octets_texte(page.texte));
  // The rename is attempted only after the whole text was written, so a failed write never puts a
  // cut-short page under its final name.
  if (!erreur) erreur = partiel.renommer(0);
  if (erreur) return Erreur{fmt::format("{} : {}", texte_chemin(chemin), erreur->texte)};
  return succes();
}
