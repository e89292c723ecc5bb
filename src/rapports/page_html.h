// The frame shared by the printable pages: head with logo and style sheet, footer, escaping, two-cell rows.
#pragma once

#include <string>
#include <string_view>

std::string echapper_html(std::string_view texte);
std::string entete_html(std::string_view titre, std::string_view sous_titre, std::string_view ligne_entete);
std::string pied_html();
// Appends "<tr><td>label</td><td>value</td></tr>" (both escaped) unless the value is blank.
void ligne_rapport_html(std::string& page, std::string_view libelle, std::string valeur);
