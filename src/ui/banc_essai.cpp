/*
 * Drives the application without a window for tests. The constructor makes a toolkit context with
 * no ini or log file, a fixed display size and a 60 Hz frame time, and maps keys. It then creates
 * the application with a texture loader that keeps images in memory, and bakes the font atlas. A
 * frame either runs the whole application (`trame`) or draws only a given function inside a
 * full-screen window (`dessiner`). Both open the frame journal around the frame, so `trouver`,
 * `textes`, `montre` and `focus` read what the last frame drew. Clicks span three frames (hover,
 * press, release); keys pass through a `FileTouches` queue applied before each frame.
 */
#include "ui/banc_essai.h"

#include <imgui_internal.h>
#include <GLFW/glfw3.h>

#include <cstdint>

#include "ui/application.h"
#include "ui/widgets.h"

namespace {

// The toolkit's keys, each on a key number of its own (as a back end maps its keyboard).
constexpr ImGuiKey touches_connues[] = {ImGuiKey_Tab,       ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow,
                                ImGuiKey_DownArrow, ImGuiKey_Space,     ImGuiKey_Enter,      ImGuiKey_Escape,
                                ImGuiKey_KeyPadEnter};
// Adding the toolkit key to 256 gives each key its own back-end-style number, so the queue can
// handle them like the GLFW key codes it also receives, such as Shift.
constexpr int numero_touche(ImGuiKey touche) { return 256 + static_cast<int>(touche); }

// The atlas's pixels (the toolkit builds it at the first request), under a texture id of no image.
void construire_atlas(ImGuiIO& io) {
  unsigned char* pixels = nullptr;
  int l = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &l, &h);
  io.Fonts->SetTexID(reinterpret_cast<IdTexture>(static_cast<std::uintptr_t>(0xF0F0)));
}

}  // namespace

BancEssai::BancEssai(ImVec2 taille, float echelle) {
  contexte = ImGui::CreateContext();
  ImGui::SetCurrentContext(contexte);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = taille;
  io.DeltaTime = 1.0f / 60.0f;
  for (ImGuiKey touche : touches_connues) io.KeyMap[touche] = numero_touche(touche);
  ContexteCreation creation;
  creation.pixels_par_point = echelle;
  // Appends the image and returns its 1-based position as the id, so id 0 stays the null texture.
  // For example, the first image gets id 1 and is `textures[0]`.
  creation.charger_texture = [this](const ImageRgba& image) {
    textures.push_back(image);
    return reinterpret_cast<IdTexture>(static_cast<std::uintptr_t>(textures.size()));
  };
  app = creer_app_migration(creation);
  // The atlas is built after the application exists, because `creer_app_migration` is what loads
  // the fonts into `io.Fonts`.
  construire_atlas(io);
}

// The journal is detached before the application goes, so nothing noted during teardown lands in
// it. The context is destroyed last because the application's destructor still calls
// `ImGui::GetIO`.
BancEssai::~BancEssai() {
  ImGui::SetCurrentContext(contexte);
  ouvrir_journal_trame(nullptr);
  app.reset();
  ImGui::DestroyContext(contexte);
}

// Resets the exchange, numbers it, lets `preparer` set its input, then runs one full frame with an
// empty journal. The returned reference is overwritten by the next call.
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

// Advances `numero` without a new exchange and brackets the drawing with the keyboard frame calls,
// as the application's screens do, so Tab and arrow handling behave as in a screen.
void BancEssai::dessiner(const std::function<void()>& dessin) {
  ImGui::SetCurrentContext(contexte);
  ++numero;
  journal.elements.clear();
  ouvrir_journal_trame(&journal);
  ImGui::NewFrame();
  debut_trame_clavier();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("##essai", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  dessin();
  ImGui::End();
  fin_trame_clavier();
  ImGui::Render();
  ouvrir_journal_trame(nullptr);
}

// The first frame, with the button up, lets the widget become hovered; the toolkit counts a click
// only when a press and a release occur over the same widget.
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

// A linear search where the first match wins, so when labels repeat, the element drawn earliest is
// returned.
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
  // The element's window is remembered so the hover test can compare it with the toolkit's hovered
  // window once the mouse has moved there.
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
  // One frame moves the mouse; a second is spent only when the first did not reach the window, for
  // example when a modal is still fading out.
  trame();
  if (!survole()) trame();
  if (!survole()) return false;
  io.MouseDown[0] = true;
  trame();
  io.MouseDown[0] = false;
  trame();
  return true;
}

void BancEssai::appuyer_echap() { appuyer(ImGuiKey_Escape); }

void BancEssai::appuyer(ImGuiKey touche, bool maj) {
  appuyer_dans({}, touche, maj);
}

// Shift is queued before the key's press and released after its release, so the key is seen with
// Shift held; all four events go through `taper_touches` with an empty extra sequence.
void BancEssai::appuyer_dans(const std::function<void()>& dessin, ImGuiKey touche, bool maj) {
  if (maj) touches.noter(GLFW_KEY_LEFT_SHIFT, true);
  touches.noter(numero_touche(touche), true);
  touches.noter(numero_touche(touche), false);
  if (maj) touches.noter(GLFW_KEY_LEFT_SHIFT, false);
  taper_touches(dessin, {});
}

// Each key's press and release are queued back to back. The do-while always draws at least one
// frame, even for an empty sequence, and keeps drawing until the queue reports empty.
void BancEssai::taper_touches(const std::function<void()>& dessin, const std::vector<ImGuiKey>& suite) {
  ImGui::SetCurrentContext(contexte);
  for (ImGuiKey t : suite) {
    touches.noter(numero_touche(t), true);
    touches.noter(numero_touche(t), false);
  }
  do {
    touches.appliquer(ImGui::GetIO());
    if (dessin)
      dessiner(dessin);
    else
      trame();
  } while (!touches.vide());
}

const TraceWidget* BancEssai::focus() const {
  for (const auto& e : journal.elements)
    if (e.focus) return &e;
  return nullptr;
}

// The application clears and refills the atlas, so it must be built again before the next
// `NewFrame`.
void BancEssai::changer_echelle(float echelle) {
  ImGui::SetCurrentContext(contexte);
  app->changer_echelle(echelle);
  construire_atlas(ImGui::GetIO());
}

void BancEssai::appuyer_entree() { appuyer(ImGuiKey_Enter); }

void BancEssai::saisir(std::string_view texte) {
  ImGui::SetCurrentContext(contexte);
  ImGui::GetIO().AddInputCharactersUTF8(std::string(texte).c_str());
  trame();
}

// The first frame moves the mouse so the window underneath is hovered. The wheel is set for the
// second frame only and then cleared, so later frames do not scroll again.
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

// Reverses the loader's numbering: 0, or any id above the number of images, gives null. For
// example, id 3 with two images loaded gives null.
const ImageRgba* BancEssai::texture(IdTexture id) const {
  const auto n = reinterpret_cast<std::uintptr_t>(id);
  if (n == 0 || n > textures.size()) return nullptr;
  return &textures[n - 1];
}
