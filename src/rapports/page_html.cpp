/*
 * Provides the pieces every printable page is built from: escaping, the head with embedded style
 * sheet and logo, the footer and one table row. Pages are plain strings built by appending:
 * entete_html first, then the body content, then pied_html, which closes the section, body and
 * html tags that the head leaves open. The style sheet and logo are read from embedded resources
 * once and kept in function statics.
 */
#include "rapports/page_html.h"

#include <fmt/format.h>

#include "commun/base64.h"
#include "commun/ressources.h"

namespace {

constexpr std::string_view SITE_EDITEUR = "www.korvanet.ca";

// The six ASCII white-space characters; bytes of multi-byte UTF-8 sequences never match, so
// non-ASCII spaces count as content.
bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string echapper_html(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  // Works one character at a time, so the ampersand of an emitted entity is never escaped again:
  // "a<b" becomes "a&lt;b".
  for (char c : texte) {
    switch (c) {
      case '&': sortie += "&amp;"; break;
      case '<': sortie += "&lt;"; break;
      case '>': sortie += "&gt;"; break;
      case '"': sortie += "&quot;"; break;
      default: sortie += c;
    }
  }
  return sortie;
}

std::string_view style_pages() {
  // Read once, on the first call; a missing resource gives an empty sheet for the rest of the run.
  // The returned view points into this static string, so it stays valid.
  static const std::string feuille = [] {
    auto octets = ressource_embarquee("ressources/style-pages.css");
    if (!octets) return std::string();
    return std::string(reinterpret_cast<const char*>(octets->data()), octets->size());
  }();
  return feuille;
}

std::string logo_html() {
  static const std::string image = [] {
    // Encoded once; when the resource is missing the img tag is still emitted, with an empty data
    // URI.
    auto octets = ressource_embarquee("ressources/logo.png");
    return octets ? en_base64(*octets) : std::string();
  }();
  return fmt::format(" <img src=\"data:image/png;base64,{}\" alt=\"Korvanet\">", image);
}

std::string entete_html(std::string_view titre, std::string_view sous_titre, std::string_view ligne_entete) {
  // Escaped once and used twice, in the title tag and in the h1.
  const std::string t = echapper_html(titre);
  return fmt::format(
      "<!doctype html><html lang=\"fr-CA\"><head><meta charset=\"utf-8\"><title>{} — {}</title><style>{}</style>"
      "</head><body><button class=\"imp\" onclick=\"print()\">Imprimer / PDF</button><section class=\"page\">"
      "<div class=\"hd\"><div>{}</div><div class=\"t\"><h1>{}</h1><div>{}</div></div></div>",
      t, echapper_html(sous_titre), style_pages(), logo_html(), t, echapper_html(ligne_entete));
}

std::string pied_html() {
  return fmt::format("<div class=\"pied\">Korvanet Migration {} — Korvanet — {}</div></section></body></html>",
                     KVT_VERSION, SITE_EDITEUR);
}

// Blankness is checked before escaping, so a value of only spaces, tabs or line breaks adds no
// row.
void ligne_rapport_html(std::string& page, std::string_view libelle, std::string valeur) {
  bool vide = true;
  for (char c : valeur) {
    if (!blanc(c)) {
      vide = false;
      break;
    }
  }
  if (vide) return;
  page += "<tr><td>";
  page += echapper_html(libelle);
  page += "</td><td>";
  page += echapper_html(valeur);
  page += "</td></tr>";
}
