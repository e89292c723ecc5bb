#include "ui/banc_essai.h"

#include <imgui_internal.h>

#include <cstdint>

#include "ui/application.h"

namespace {

constexpr int touche_echap = 256;
constexpr int touche_entree = 257;

}  // namespace

BancEssai::BancEssai(ImVec2 taille, float echelle) {
  contexte = ImGui::CreateContext();
  ImGui::SetCurrentContext(contexte);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = taille;
  io.DeltaTime = 1.0f / 60.0f;
  io.KeyMap[ImGuiKey_Escape] = touche_echap;
  io.KeyMap[ImGuiKey_Enter] = touche_entree;
  ContexteCreation creation;
  creation.pixels_par_point = echelle;
  creation.charger_texture = [this](const ImageRgba& image) {
    textures.push_back(image);
    return reinterpret_cast<IdTexture>(static_cast<std::uintptr_t>(textures.size()));
  };
  app = creer_app_migration(creation);
  unsigned char* pixels = nullptr;
  int l = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &l, &h);
  io.Fonts->SetTexID(reinterpret_cast<IdTexture>(static_cast<std::uintptr_t>(0xF0F0)));
}

BancEssai::~BancEssai() {
  ImGui::SetCurrentContext(contexte);
  ouvrir_journal_trame(nullptr);
  app.reset();
  ImGui::DestroyContext(contexte);
}

ContexteTrame& BancEssai::trame(const std::function<void(ContexteTrame&)>& preparer) {
  ImGui::SetCurrentContext(contexte);
  derniere = ContexteTrame{};
  derniere.numero = numero++;
  if (preparer) preparer(derniere);
  journal.elements.clear();
  ouvrir_journal_trame(&journal);
  ImGui::NewFrame();
  app->mise_a_jour(derniere);
  ImGui::Render();
  ouvrir_journal_trame(nullptr);
  return derniere;
}

void BancEssai::trames(int nombre) {
  for (int i = 0; i < nombre; ++i) trame();
}

void BancEssai::dessiner(const std::function<void()>& dessin) {
  ImGui::SetCurrentContext(contexte);
  ++numero;
  journal.elements.clear();
  ouvrir_journal_trame(&journal);
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("##essai", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  dessin();
  ImGui::End();
  ImGui::Render();
  ouvrir_journal_trame(nullptr);
}

void BancEssai::cliquer_dans(const std::function<void()>& dessin, ImVec2 point) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = point;
  io.MouseDown[0] = false;
  dessiner(dessin);
  io.MouseDown[0] = true;
  dessiner(dessin);
  io.MouseDown[0] = false;
  dessiner(dessin);
}

void BancEssai::taper(const std::function<void()>& dessin, std::string_view texte) {
  ImGui::SetCurrentContext(contexte);
  ImGui::GetIO().AddInputCharactersUTF8(std::string(texte).c_str());
  dessiner(dessin);
}

const TraceWidget* BancEssai::trouver(std::string_view libelle, std::optional<GenreTrace> genre) const {
  for (const auto& e : journal.elements)
    if (e.libelle == libelle && (!genre || e.genre == *genre)) return &e;
  return nullptr;
}

void BancEssai::cliquer_en(ImVec2 point) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = point;
  io.MouseDown[0] = false;
  trame();
  io.MouseDown[0] = true;
  trame();
  io.MouseDown[0] = false;
  trame();
}

bool BancEssai::cliquer(std::string_view libelle, std::optional<GenreTrace> genre) {
  const TraceWidget* e = trouver(libelle, genre);
  if (!e || !e->visible || !e->actif) return false;
  const ImVec2 point = e->centre();
  const ImGuiID fenetre = e->fenetre;
  ImGui::SetCurrentContext(contexte);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = point;
  io.MouseDown[0] = false;
  // Under a modal (a dialog still open, a box shown while a worker ends) or another window, the widget
  // would not get the click: it is not made, and the caller is told. A modal cleared since the last frame
  // leaves the screen during the next one: one more frame for it.
  auto survole = [&] {
    const ImGuiWindow* w = ImGui::GetCurrentContext()->HoveredWindow;
    return w && w->ID == fenetre;
  };
  trame();
  if (!survole()) trame();
  if (!survole()) return false;
  io.MouseDown[0] = true;
  trame();
  io.MouseDown[0] = false;
  trame();
  return true;
}

namespace {

void appuyer(BancEssai& banc, int touche) {
  ImGui::SetCurrentContext(banc.contexte);
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[touche] = true;
  banc.trame();
  io.KeysDown[touche] = false;
  banc.trame();
}

}  // namespace

void BancEssai::appuyer_echap() { appuyer(*this, touche_echap); }

void BancEssai::appuyer_entree() { appuyer(*this, touche_entree); }

void BancEssai::saisir(std::string_view texte) {
  ImGui::SetCurrentContext(contexte);
  ImGui::GetIO().AddInputCharactersUTF8(std::string(texte).c_str());
  trame();
}

void BancEssai::faire_defiler(ImVec2 point, float crans) {
  ImGui::SetCurrentContext(contexte);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = point;
  trame();
  io.MouseWheel = crans;
  trame();
  io.MouseWheel = 0;
}

std::vector<std::string> BancEssai::textes() const {
  std::vector<std::string> r;
  for (const auto& e : journal.elements)
    if (e.genre == GenreTrace::Texte) r.push_back(e.libelle);
  return r;
}

bool BancEssai::montre(std::string_view morceau) const {
  for (const auto& e : journal.elements)
    if (e.genre == GenreTrace::Texte && e.libelle.find(morceau) != std::string::npos) return true;
  return false;
}

const ImageRgba* BancEssai::texture(IdTexture id) const {
  const auto n = reinterpret_cast<std::uintptr_t>(id);
  if (n == 0 || n > textures.size()) return nullptr;
  return &textures[n - 1];
}
