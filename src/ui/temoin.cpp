#include "ui/temoin.h"

#include <imgui_internal.h>

namespace {

// Per thread: each test drives its own toolkit context on its own thread.
JournalTrame*& journal_courant() {
  thread_local JournalTrame* journal = nullptr;
  return journal;
}

}  // namespace

void ouvrir_journal_trame(JournalTrame* journal) { journal_courant() = journal; }

bool journal_trame_ouvert() { return journal_courant() != nullptr; }

void noter_rectangle(GenreTrace genre, std::string_view libelle, ImVec2 min, ImVec2 max, bool actif, bool coche) {
  JournalTrame* journal = journal_courant();
  if (!journal) return;
  TraceWidget t;
  t.genre = genre;
  t.libelle = std::string(libelle);
  t.min = min;
  t.max = max;
  t.actif = actif;
  t.coche = coche;
  if (ImGuiWindow* fenetre = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindowRead() : nullptr) {
    const ImRect clip = fenetre->ClipRect;
    t.visible = max.x > clip.Min.x && max.y > clip.Min.y && min.x < clip.Max.x && min.y < clip.Max.y;
    t.fenetre = fenetre->ID;
  }
  journal->elements.push_back(std::move(t));
}

void preciser_trace(std::uint32_t couleur, bool gras) {
  JournalTrame* journal = journal_courant();
  if (!journal || journal->elements.empty()) return;
  journal->elements.back().couleur = couleur;
  journal->elements.back().gras = gras;
}

void noter_focus(bool focus) {
  JournalTrame* journal = journal_courant();
  if (!journal || journal->elements.empty()) return;
  journal->elements.back().focus = focus;
}

void noter_element(GenreTrace genre, std::string_view libelle, bool actif, bool coche) {
  if (!journal_courant()) return;
  noter_rectangle(genre, libelle, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), actif, coche);
}
