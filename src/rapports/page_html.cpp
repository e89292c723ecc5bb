#include "rapports/page_html.h"

#include <sodium.h>

#include "commun/ressources.h"

namespace {

std::string texte_ressource(std::string_view nom) {
  auto octets = ressource_embarquee(nom);
  if (!octets) return {};
  return std::string(reinterpret_cast<const char*>(octets->data()), octets->size());
}

const std::string& logo_html() {
  static const std::string logo = [] {
    std::string base64;
    if (auto octets = ressource_embarquee("ressources/logo.png")) {
      base64.resize(sodium_base64_ENCODED_LEN(octets->size(), sodium_base64_VARIANT_ORIGINAL));
      sodium_bin2base64(base64.data(), base64.size(), octets->data(), octets->size(), sodium_base64_VARIANT_ORIGINAL);
      base64.resize(base64.size() - 1);  // terminating zero
    }
    return " <img src=\"data:image/png;base64," + base64 + "\" alt=\"Korvanet\">";
  }();
  return logo;
}

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string echapper_html(std::string_view texte) {
  std::string s;
  s.reserve(texte.size());
  for (char c : texte) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  return s;
}

std::string entete_html(std::string_view titre, std::string_view sous_titre, std::string_view ligne_entete) {
  static const std::string style = texte_ressource("ressources/style-pages.css");
  std::string t = echapper_html(titre);
  std::string page = "<!doctype html><html lang=\"fr-CA\"><head><meta charset=\"utf-8\"><title>";
  page += t;
  page += " — ";
  page += echapper_html(sous_titre);
  page += "</title><style>";
  page += style;
  page += "</style></head><body><button class=\"imp\" onclick=\"print()\">Imprimer / PDF</button><section "
          "class=\"page\"><div class=\"hd\"><div>";
  page += logo_html();
  page += "</div><div class=\"t\"><h1>";
  page += t;
  page += "</h1><div>";
  page += echapper_html(ligne_entete);
  page += "</div></div></div>";
  return page;
}

std::string pied_html() {
  return "<div class=\"pied\">Korvanet Migration " KVT_VERSION " — Korvanet — korvanet.ca</div></section></body></html>";
}

void ligne_rapport_html(std::string& page, std::string_view libelle, std::string valeur) {
  bool vide = true;
  for (char c : valeur) vide = vide && blanc(c);
  if (vide) return;
  page += "<tr><td>";
  page += echapper_html(libelle);
  page += "</td><td>";
  page += echapper_html(valeur);
  page += "</td></tr>";
}
