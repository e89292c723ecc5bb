#include "ui/application.h"

#include <imgui.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "plateforme/plateforme.h"

namespace {

// Latin letters with French accents and ligatures, typographic punctuation, euro, arrows, ticks.
const ImWchar plages_francais[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20AC, 0x20AC, 0x2190, 0x21FF, 0x2713, 0x2717, 0,
};

constexpr float taille_texte = 14.0f;

void charger_police(float pixels_par_point) {
  auto chemin = premiere_police_presente(polices_interface());
  if (!chemin) return;
  std::ifstream f(*chemin, std::ios::binary);
  if (!f) return;
  std::vector<char> octets{std::istreambuf_iterator<char>(f), {}};
  if (f.bad() || octets.empty()) return;
  // The atlas frees the data it owns with ImGui's allocator.
  void* donnees = ImGui::MemAlloc(octets.size());
  std::copy(octets.begin(), octets.end(), static_cast<char*>(donnees));
  ImGui::GetIO().Fonts->AddFontFromMemoryTTF(donnees, static_cast<int>(octets.size()),
                                             taille_texte * pixels_par_point, nullptr, plages_francais);
}

// Until the screens exist: an empty central panel over the whole window.
struct ApplicationVide final : ApplicationFenetre {
  void mise_a_jour(ContexteTrame&) override {
    const ImGuiViewport* vue = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vue->WorkPos);
    ImGui::SetNextWindowSize(vue->WorkSize);
    ImGui::Begin("##panneau_central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();
  }
};

}  // namespace

std::span<const std::filesystem::path> polices_interface() {
  static const std::vector<std::filesystem::path> polices =
      sous_linux ? std::vector<std::filesystem::path>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}
                 : std::vector<std::filesystem::path>{"C:\\Windows\\Fonts\\segoeui.ttf"};
  return polices;
}

std::optional<std::filesystem::path> premiere_police_presente(std::span<const std::filesystem::path> candidates) {
  for (const auto& c : candidates) {
    std::error_code e;
    if (std::filesystem::is_regular_file(c, e)) return c;
  }
  return std::nullopt;
}

std::unique_ptr<ApplicationFenetre> creer_application(ContexteCreation& contexte) {
  ImGui::StyleColorsLight();
  ImGui::GetStyle().ScaleAllSizes(contexte.pixels_par_point);
  charger_police(contexte.pixels_par_point);
  return std::make_unique<ApplicationVide>();
}
