// Strict JSON reading into a small tree (repeated keys kept, numbers kept as written) and the string escaping
// of the audit's writers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/resultat.h"

struct NoeudJson {
  enum class Genre { Nul, Booleen, Nombre, Texte, Tableau, Objet };
  Genre genre = Genre::Nul;
  bool booleen = false;
  std::string texte;  // a string's value, or a number as written
  std::vector<NoeudJson> elements;
  std::vector<std::pair<std::string, NoeudJson>> membres;  // in text order, repeated keys kept
};

// One JSON value, whitespace around it allowed, nothing else after it; no byte order mark.
Resultat<NoeudJson> analyser_json_strict(std::string_view texte);
// A JSON string literal: quote, backslash and control characters escaped, everything else as UTF-8.
std::string chaine_json(std::string_view texte);

// Pretty text: two spaces per level, one member or element per line, empty arrays and objects as [] and {},
// no final line break.
std::string ecrire_json_joli(const NoeudJson& racine);
