#include "ui/polices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "plateforme/lecture.h"
#include "plateforme/plateforme.h"
#include "plateforme/polices_systeme.h"

namespace {

constexpr float tailles_texte[] = {11, 12, 12.5f, 13, 13.5f, 14, 15, 16, 17, 18, 20, 26};
constexpr float tailles_gras[] = {11, 12, 13, 13.5f, 14, 15, 16, 17, 18, 20, 22, 26};
constexpr float tailles_mono[] = {12, 14, 16, 22, 64};
// Beyond this size the monospace family only shows codes: ASCII is enough and keeps the atlas small.
constexpr float mono_ascii_au_dela = 30;

// The letters of the program's own texts: Basic Latin, Latin-1 (accents, « », non-breaking space, ·), Œ œ Ÿ.
constexpr ImWchar lettres_francaises[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x0178, 0x0178};
// The sizes that show the customer's own texts (names, folders, programs, networks) also hold what the
// system fonts have of the alphabets written left to right without joined letters: Latin Extended (Ł ř Ş ı
// Ğ Ț, Vietnamese), the modifier letters (Ukrainian ʼ), the combining accents of decomposed names, Greek,
// Cyrillic, Armenian, Georgian; the whole punctuation block, currencies (₽ ₴ ₺), letterlike symbols (№ ™),
// and the ligatures ﬁ ﬂ.
constexpr ImWchar lettres_donnees[] = {0x0020, 0x00FF, 0x0100, 0x052F, 0x0530, 0x058F, 0x10A0, 0x10FF,
                                       0x1E00, 0x1EFF, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x214F,
                                       0xFB00, 0xFB06};
constexpr ImWchar symboles[] = {
    0x2013, 0x2014,  // – —
    0x2018, 0x201E,  // ‘ ’ ‚ “ ” „
    0x2022, 0x2022,  // •
    0x2026, 0x2026,  // …
    0x2039, 0x203A,  // ‹ ›
    0x202F, 0x202F,  // narrow non-breaking space
    0x20AC, 0x20AC,  // €
    0x2190, 0x2193,  // ← ↑ → ↓
    0x2212, 0x2212,  // −
    0x22EF, 0x22EF,  // ⋯ (a menu button named in instructions)
    0x2713, 0x2718,  // ✓ ✔ ✕ ✖ ✗ ✘
    0xFFFD, 0xFFFD,  // replacement character of outside texts
};

// Two lists of ranges as one, ended by 0 as the toolkit wants it.
template <std::size_t A, std::size_t B>
constexpr std::array<ImWchar, A + B + 1> joindre_plages(const ImWchar (&a)[A], const ImWchar (&b)[B]) {
  std::array<ImWchar, A + B + 1> r{};
  for (std::size_t i = 0; i < A; ++i) r[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) r[A + i] = b[i];
  return r;
}

constexpr auto plages = joindre_plages(lettres_francaises, symboles);
constexpr auto plages_donnees = joindre_plages(lettres_donnees, symboles);
// Beyond this size the text families only show the program's own texts (titles, headings).
constexpr float donnees_jusqu_a = 16;
const ImWchar plages_ascii[] = {0x0020, 0x007E, 0};

// A font file's bytes, read once per atlas into the atlas's own memory and shared by all its sizes: the
// first size is marked as their owner (the atlas frees them once), the others only point at them. The
// toolkit would otherwise copy the whole file for every size.
struct FichierPolice {
  void* octets = nullptr;
  int taille = 0;
  bool confie = false;  // a size of the atlas owns the bytes
  bool integree = false;  // built into the program: never freed
};

// A built-in face, used where it is (the atlas only reads it).
FichierPolice police_integree(std::span<const unsigned char> octets) {
  if (octets.empty() || octets.size() > static_cast<std::size_t>(INT_MAX)) return {};
  return {const_cast<unsigned char*>(octets.data()), static_cast<int>(octets.size()), true, true};
}

// A TrueType font whose table directory, and the tables the toolkit reads before any glyph, lie within its
// bytes. The toolkit trusts the file: another file under the font's name ends the program, a file cut short
// makes it read past the end.
bool police_lisible(std::string_view o) {
  const auto u16 = [&](std::uint64_t i) { return std::uint64_t(std::uint8_t(o[i])) << 8 | std::uint8_t(o[i + 1]); };
  const auto u32 = [&](std::uint64_t i) { return u16(i) << 16 | u16(i + 2); };
  if (o.size() < 12 || (u32(0) != 0x00010000 && u32(0) != 0x74727565)) return false;  // 1.0 or "true"
  const std::uint64_t tables = u16(4);
  if (12 + 16 * tables > o.size()) return false;
  // Each with the least size the toolkit reads of it.
  constexpr std::pair<std::string_view, std::uint64_t> requises[] = {
      {"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 0}, {"loca", 0}, {"glyf", 0}, {"maxp", 6}};
  std::uint64_t cmap = 0, cmap_taille = 0, trouvees = 0;
  for (std::uint64_t i = 0; i < tables; ++i) {
    const std::uint64_t e = 12 + 16 * i, debut = u32(e + 8), taille = u32(e + 12);
    if (debut + taille > o.size()) return false;
    const std::string_view nom = o.substr(e, 4);
    for (std::size_t k = 0; k < std::size(requises); ++k) {
      if (nom != requises[k].first) continue;
      if (taille < requises[k].second) return false;
      trouvees |= std::uint64_t{1} << k;
    }
    if (nom == "cmap") {
      cmap = debut;
      cmap_taille = taille;
    }
  }
  if (trouvees != (std::uint64_t{1} << std::size(requises)) - 1) return false;
  // The encodings of the character map, each pointing inside it.
  const std::uint64_t encodages = u16(cmap + 2);
  if (4 + 8 * encodages > cmap_taille) return false;
  for (std::uint64_t i = 0; i < encodages; ++i)
    if (u32(cmap + 4 + 8 * i + 4) >= cmap_taille) return false;
  return true;
}

FichierPolice lire_police(const std::filesystem::path& chemin) {
  auto octets = lire_fichier_entier(chemin);
  if (!octets || octets->empty() || octets->size() > static_cast<std::size_t>(INT_MAX)) return {};
  if (!police_lisible(*octets)) return {};
  void* copie = ImGui::MemAlloc(octets->size());
  std::copy(octets->begin(), octets->end(), static_cast<char*>(copie));
  return {copie, static_cast<int>(octets->size()), false};
}

// Bytes read but given to no size (a family left out): freed here.
void liberer_si_orphelin(FichierPolice& f) {
  if (f.octets && !f.confie && !f.integree) ImGui::MemFree(f.octets);
  f = {};
}

ImFont* ajouter(ImFontAtlas& atlas, FichierPolice* fichier, float pixels, const ImWchar* plages_police) {
  ImFontConfig config;
  config.OversampleH = 1;
  config.OversampleV = 1;
  config.PixelSnapH = true;
  config.EllipsisChar = 0x2026;
  if (!fichier || !fichier->octets) {
    config.SizePixels = pixels;
    return atlas.AddFontDefault(&config);
  }
  config.FontDataOwnedByAtlas = true;  // taken as it is, without a copy
  ImFont* police = atlas.AddFontFromMemoryTTF(fichier->octets, fichier->taille, pixels, &config, plages_police);
  atlas.ConfigData.back().FontDataOwnedByAtlas = !fichier->confie && !fichier->integree;
  fichier->confie = true;
  return police;
}

std::span<const float> tailles(Famille famille) {
  switch (famille) {
    case Famille::Texte: return tailles_texte;
    case Famille::Gras: return tailles_gras;
    case Famille::Mono: return tailles_mono;
  }
  return tailles_texte;
}

}  // namespace

std::span<const float> tailles_famille(Famille famille) { return tailles(famille); }

float taille_la_plus_proche(Famille famille, float taille) {
  auto liste = tailles(famille);
  float meilleure = liste.front();
  for (float t : liste)
    if (std::fabs(t - taille) < std::fabs(meilleure - taille)) meilleure = t;
  return meilleure;
}

const ImWchar* plages_francais() { return plages.data(); }

std::u32string points_francais_requis() {
  return U"éèêëàâäçôöûùüîïÿÉÈÊËÀÂÇÔÛÙÎÏŒœæÆ«»—–…•✘✔✓→←−’‘“”€°×·\u00A0\u202F";
}

FichiersPolices fichiers_polices() {
  if constexpr (sous_linux) {
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
    return {dejavu / "DejaVuSans.ttf", dejavu / "DejaVuSans-Bold.ttf", dejavu / "DejaVuSansMono.ttf"};
  }
  const std::filesystem::path fonts = dossier_polices_systeme().value_or("C:\\Windows\\Fonts");
  return {fonts / "segoeui.ttf", fonts / "segoeuib.ttf", fonts / "consola.ttf"};
}

ImFont* Polices::police(Famille famille, float taille) const {
  const auto& liste = famille == Famille::Gras ? gras : famille == Famille::Mono ? mono : texte;
  ImFont* meilleure = nullptr;
  float ecart = 0;
  for (const auto& [t, f] : liste) {
    float e = std::fabs(t - taille);
    if (!meilleure || e < ecart) {
      meilleure = f;
      ecart = e;
    }
  }
  if (meilleure) return meilleure;
  ImGuiIO& io = ImGui::GetIO();
  return io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0];
}

Polices charger_polices(ImFontAtlas& atlas, float echelle, const FichiersPolices& fichiers,
                        const PolicesIntegrees& integrees) {
  if (!(echelle > 0) || !std::isfinite(echelle)) echelle = 1.0f;
  Polices p;
  p.echelle = echelle;
  // The texture as high as its glyphs, not the next power of two (up to twice the memory).
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  FichierPolice texte = lire_police(fichiers.texte);
  FichierPolice gras = lire_police(fichiers.gras);
  FichierPolice mono = lire_police(fichiers.mono);
  if (!texte.octets || !gras.octets) {
    liberer_si_orphelin(texte);
    liberer_si_orphelin(gras);
  }
  p.polices_systeme = texte.octets != nullptr;
  if (!p.polices_systeme) {
    FichierPolice texte_integre = police_integree(integrees.texte);
    FichierPolice gras_integre = police_integree(integrees.gras);
    if (texte_integre.octets && gras_integre.octets) {
      texte = texte_integre;
      gras = gras_integre;
    }
  }
  if (!mono.octets) mono = police_integree(integrees.mono);
  FichierPolice* source_mono = mono.octets ? &mono : &texte;
  // The body size first: the atlas's first font is the toolkit's default.
  const auto plages_taille = [](float t) { return t <= donnees_jusqu_a ? plages_donnees.data() : plages.data(); };
  p.texte.emplace_back(14.0f, ajouter(atlas, &texte, 14.0f * echelle, plages_taille(14.0f)));
  for (float t : tailles_texte)
    if (t != 14.0f) p.texte.emplace_back(t, ajouter(atlas, &texte, t * echelle, plages_taille(t)));
  std::sort(p.texte.begin(), p.texte.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (float t : tailles_gras) p.gras.emplace_back(t, ajouter(atlas, &gras, t * echelle, plages_taille(t)));
  for (float t : tailles_mono)
    p.mono.emplace_back(t,
                        ajouter(atlas, source_mono, t * echelle, t > mono_ascii_au_dela ? plages_ascii : plages.data()));
  return p;
}

const Polices& polices_courantes() {
  if (ImGui::GetCurrentContext())
    if (auto* p = static_cast<const Polices*>(ImGui::GetIO().UserData)) return *p;
  static const Polices defaut;
  return defaut;
}

float pt(float points) { return points * polices_courantes().echelle; }
