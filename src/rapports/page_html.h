// What every printable page shares: escaping of data text, the page head with style sheet and logo,
// the footer, and one two-cell table row.
#pragma once

#include <string>
#include <string_view>

// "&", "<", ">" and '"' as entities (the ampersand first); everything else unchanged.
std::string echapper_html(std::string_view texte);

// The built-in style sheet of the pages.
std::string_view style_pages();

// The logo as an inline image: " <img src=\"data:image/png;base64,...\" alt=\"Korvanet\">".
std::string logo_html();

// Head of the page up to the header block; title, subtitle and header line are escaped here.
std::string entete_html(std::string_view titre, std::string_view sous_titre, std::string_view ligne_entete);

// Footer closing the page.
std::string pied_html();

// Appends "<tr><td>label</td><td>value</td></tr>" (both escaped) unless the value is blank.
void ligne_rapport_html(std::string& page, std::string_view libelle, std::string valeur);
