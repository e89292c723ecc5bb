// The test seam: while a test has a frame journal open, every text and widget the window draws through
// the widgets of ui/widgets.h is noted with its label, rectangle and state, so that a test can read a
// screen and find a button to click. Without a journal open, noting costs one test of a pointer.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class GenreTrace : std::uint8_t { Texte, Bouton, Navigation, Case, Champ, Carte, Image };

struct TraceWidget {
  GenreTrace genre = GenreTrace::Texte;
  std::string libelle;  // shown text (a field: its text, or its hint when empty)
  ImVec2 min;           // rectangle in the window's pixels
  ImVec2 max;
  bool actif = true;    // enabled (clickable)
  bool coche = false;   // check box ticked, navigation row selected
  bool visible = true;  // at least partly inside its clipping rectangle
  std::uint32_t couleur = 0;  // rgba32 of a text or icon drawn in a colour of its own; 0 otherwise
  bool gras = false;          // a text in the bold family
  ImGuiID fenetre = 0;        // the window it was drawn in
  bool focus = false;         // the keyboard focus is on it, its mark drawn
  ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
};

// What one frame drew, in drawing order.
struct JournalTrame {
  std::vector<TraceWidget> elements;
};

// The journal that the next frames write into (null: none). Tests only, on the window's thread.
void ouvrir_journal_trame(JournalTrame* journal);
bool journal_trame_ouvert();
// Notes the item just drawn (its rectangle is the toolkit's last item).
void noter_element(GenreTrace genre, std::string_view libelle, bool actif = true, bool coche = false);
// Adds the colour and the family to the element noted last.
void preciser_trace(std::uint32_t couleur, bool gras = false);
// Marks the element noted last as holding the keyboard focus (when `focus`).
void noter_focus(bool focus);
// Notes a rectangle given by the caller.
void noter_rectangle(GenreTrace genre, std::string_view libelle, ImVec2 min, ImVec2 max, bool actif = true,
                     bool coche = false);
