/*
 * Holds the icon set as named SVG bodies and builds a full SVG document from one. corps_icone
 * finds the body by name, and document_icone substitutes the tint for currentColor and wraps the
 * body in a root element that sets the 24 x 24 view box, the stroke colour and width, and round
 * caps and joins. document_svg in the icon module passes these documents on for rasterising.
 */
#include "ui/jeu_icones.h"

#include <charconv>

namespace {

// Each entry pairs a name with SVG elements on the 24 x 24 grid. Elements with fill="currentColor"
// end up filled in the tint once the name is replaced. Lookups take the first entry of a name.
constexpr Icone icones[] = {
    {"ok", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M8.3 12.2l2.5 2.5 5-5.2\"/>"},
    {"auto",
     "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/>"
     "<path d=\"M12 3.5v17\"/>"
     "<path d=\"M12 3.5a8.5 8.5 0 0 1 0 17z\" fill=\"currentColor\"/>"},
    {"lune", "<path d=\"M19.5 14.5A8 8 0 1 1 9.5 4.5a6.3 6.3 0 0 0 10 10z\"/>"},
    {"info",
     "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/>"
     "<path d=\"M12 11v5.5\"/>"
     "<circle cx=\"12\" cy=\"7.8\" r=\".9\" fill=\"currentColor\"/>"},
    {"plus", "<path d=\"M12 5v14M5 12h14\"/>"},
    {"oeil",
     "<path d=\"M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z\"/>"
     "<circle cx=\"12\" cy=\"12\" r=\"2.8\"/>"},
    {"fusee",
     "<path d=\"M14.5 4.5c2.5-1 4.5-1 5-.5s.5 2.5-.5 5l-6 6-4-4z\"/>"
     "<path d=\"M9 11l-3.5.5L3.5 14l4 .5M13 15l-.5 3.5L10 20.5l-.5-4\"/>"
     "<circle cx=\"15.5\" cy=\"8.5\" r=\"1.3\"/>"},
    {"soleil",
     "<circle cx=\"12\" cy=\"12\" r=\"3.8\"/>"
     "<path d=\"M12 2.8v2M12 19.2v2M2.8 12h2M19.2 12h2M5.5 5.5l1.4 1.4M17.1 17.1l1.4 1.4"
     "M5.5 18.5l1.4-1.4M17.1 6.9l1.4-1.4\"/>"},
    {"erreur", "<circle cx=\"12\" cy=\"12\" r=\"8.5\"/><path d=\"M9.2 9.2l5.6 5.6M14.8 9.2l-5.6 5.6\"/>"},
    {"disque",
     "<rect x=\"3.5\" y=\"13\" width=\"17\" height=\"6.5\" rx=\"2\"/>"
     "<path d=\"M5.3 13l2-7.5h9.4l2 7.5\"/>"
     "<circle cx=\"7.5\" cy=\"16.3\" r=\".9\" fill=\"currentColor\"/>"},
    {"maison", "<path d=\"M4 11.5L12 5l8 6.5\"/><path d=\"M6 10v9.5h4.5v-5.5h3v5.5H18V10\"/>"},
    {"reseau",
     "<path d=\"M3.5 9.5a12 12 0 0 1 17 0M6.5 12.8a7.5 7.5 0 0 1 11 0M9.5 16a3 3 0 0 1 5 0\"/>"
     "<circle cx=\"12\" cy=\"18.8\" r=\".9\" fill=\"currentColor\"/>"},
    {"ecrans",
     "<rect x=\"2.5\" y=\"6\" width=\"9\" height=\"6.5\" rx=\"1.3\"/>"
     "<rect x=\"12.5\" y=\"11\" width=\"9\" height=\"6.5\" rx=\"1.3\"/>"
     "<path d=\"M5 15.5h4M15 20.5h4\"/>"
     "<path d=\"M9.5 4.5c3-1.5 6.5-.5 8 2.5M17.5 3.5V7H14\"/>"},
    {"fleche", "<path d=\"M5 12h14M13 6l6 6-6 6\"/>"},
    {"retour", "<path d=\"M19 12H5M11 6l-6 6 6 6\"/>"},
    {"analyse", "<circle cx=\"11\" cy=\"11\" r=\"6.5\"/><path d=\"M20 20l-4.3-4.3\"/><path d=\"M8.5 11h5\"/>"},
    {"dossier", "<path d=\"M3.5 7.5a2 2 0 0 1 2-2h3.8l2 2h7.2a2 2 0 0 1 2 2v7.5a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z\"/>"},
    {"cadenas",
     "<rect x=\"5\" y=\"10.5\" width=\"14\" height=\"10\" rx=\"2\"/>"
     "<path d=\"M8.5 10.5V7.5a3.5 3.5 0 0 1 7 0v3\"/>"},
    {"fichier",
     "<path d=\"M13.5 3.5H7a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V9z\"/>"
     "<path d=\"M13.5 3.5V9H19\"/>"},
    {"envoyer",
     "<path d=\"M12 16V4.5M7.5 9L12 4.5 16.5 9\"/>"
     "<path d=\"M4.5 15v3.5a1.5 1.5 0 0 0 1.5 1.5h12a1.5 1.5 0 0 0 1.5-1.5V15\"/>"},
    {"courriel", "<rect x=\"3.5\" y=\"5.5\" width=\"17\" height=\"13\" rx=\"2\"/><path d=\"M4 7l8 6 8-6\"/>"},
    {"recevoir",
     "<path d=\"M12 4.5V16M7.5 11.5L12 16l4.5-4.5\"/>"
     "<path d=\"M4.5 15v3.5a1.5 1.5 0 0 0 1.5 1.5h12a1.5 1.5 0 0 0 1.5-1.5V15\"/>"},
    {"etincelle",
     "<path d=\"M10 3.5l1.6 4.9 4.9 1.6-4.9 1.6L10 16.5l-1.6-4.9L3.5 10l4.9-1.6z\"/>"
     "<path d=\"M17.5 13.5l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z\"/>"},
    {"restaurer", "<path d=\"M3.5 12a8.5 8.5 0 1 0 2.6-6.1\"/><path d=\"M3.5 4v4.5H8\"/><path d=\"M12 8v4l3 2\"/>"},
    {"attention",
     "<path d=\"M12 4l9 15.5H3z\"/>"
     "<path d=\"M12 10v4\"/>"
     "<circle cx=\"12\" cy=\"16.8\" r=\".9\" fill=\"currentColor\"/>"},
    {"corbeille",
     "<path d=\"M4.5 7h15M10 11v6M14 11v6M6.5 7l.8 11.5a2 2 0 0 0 2 1.5h5.4a2 2 0 0 0 2-1.5L17.5 7M9 7V4.5h6V7\"/>"},
    {"formatage",
     "<rect x=\"3.5\" y=\"13\" width=\"17\" height=\"6.5\" rx=\"2\"/>"
     "<path d=\"M5.3 13l2-7.5h9.4l2 7.5\"/>"
     "<circle cx=\"7.5\" cy=\"16.3\" r=\".9\" fill=\"currentColor\"/>"
     "<path d=\"M12 7v4M10 9.5l2 2 2-2\"/>"},
    {"imprimante",
     "<path d=\"M7 9V4.5h10V9\"/>"
     "<rect x=\"4\" y=\"9\" width=\"16\" height=\"7.5\" rx=\"2\"/>"
     "<path d=\"M7 14h10v5.5H7z\"/>"},
    {"dossier_ouvrir",
     "<path d=\"M3.5 7.5a2 2 0 0 1 2-2h3.8l2 2h7.2a2 2 0 0 1 2 2v7.5a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z\"/>"
     "<path d=\"M12 16.5v-6M9.5 13l2.5-2.5 2.5 2.5\"/>"},
};

// Searching resumes after the inserted text, so a replacement that contains the pattern is not
// scanned again: replacing "a" by "aa" in "a" gives "aa" and stops.
void remplacer_tout(std::string& texte, std::string_view quoi, std::string_view par) {
  for (std::size_t i = texte.find(quoi); i != std::string::npos; i = texte.find(quoi, i + par.size()))
    texte.replace(i, quoi.size(), par);
}

}  // namespace

// A view of the static table, valid for the whole program.
std::span<const Icone> jeu_icones() { return icones; }

std::string_view corps_icone(std::string_view nom) {
  for (const auto& i : icones)
    if (i.nom == nom) return i.corps;
  // An unknown name gives an empty body, so document_icone returns a document with nothing inside
  // the root, which draws nothing.
  return {};
}

std::string document_icone(std::string_view nom, std::string_view teinte, float trait) {
  std::string corps(corps_icone(nom));
  // Only the body is changed here; the root element takes the tint directly.
  remplacer_tout(corps, "currentColor", teinte);
  char nombre[32];
  // to_chars without a format writes the shortest text that reads back as the same float: 1.8f
  // gives "1.8" and 2.0f gives "2". 32 characters hold any float.
  auto fin = std::to_chars(nombre, nombre + sizeof nombre, trait).ptr;
  // Fill none makes every element stroke-only unless it sets its own fill; round caps and joins
  // apply to all strokes.
  std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"";
  document += teinte;
  document += "\" stroke-width=\"";
  document.append(nombre, fin);
  document += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
  document += corps;
  document += "</svg>";
  return document;
}
