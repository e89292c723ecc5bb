// One-off tool: renders ressources/logo.svg into the window icon and the Windows icon sizes,
// and assembles the Windows .ico (PNG entries). Build by hand:
//   g++ -std=c++20 outils/rendre_icones.cpp -o /tmp/rendre_icones $(pkg-config --cflags --libs librsvg-2.0 cairo)
// Run from the top of the source tree: /tmp/rendre_icones
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Renders the whole SVG scaled into a taille-pixel square on a transparent ARGB surface and saves
// it as PNG; false if rendering or writing fails, the cairo objects being released either way.
static bool rendre(RsvgHandle* svg, int taille, const std::string& sortie) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, taille, taille);
  cairo_t* cr = cairo_create(s);
  RsvgRectangle vue{0, 0, double(taille), double(taille)};
  GError* e = nullptr;
  bool ok = rsvg_handle_render_document(svg, cr, &vue, &e);
  if (!ok) {
    std::fprintf(stderr, "rendu %d : %s\n", taille, e ? e->message : "?");
    if (e) g_error_free(e);
  }
  cairo_destroy(cr);
  if (ok) ok = cairo_surface_write_to_png(s, sortie.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// A file that cannot be opened gives an empty vector, as the stream iterator range is then empty.
static std::vector<unsigned char> lire(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Little-endian, as the ICO format wants: low byte first, so 0x0120 gives 0x20 then 0x01.
static void mot16(std::vector<unsigned char>& v, unsigned x) {
  v.push_back(x & 0xff);
  v.push_back((x >> 8) & 0xff);
}
static void mot32(std::vector<unsigned char>& v, std::uint32_t x) {
  mot16(v, x & 0xffff);
  mot16(v, x >> 16);
}

int main() {
  GError* e = nullptr;
  RsvgHandle* grand = rsvg_handle_new_from_file("ressources/logo.svg", &e);
  if (!grand) {
    std::fprintf(stderr, "logo.svg : %s\n", e ? e->message : "?");
    return 1;
  }
  RsvgHandle* petit = rsvg_handle_new_from_file("windows/logo-petit.svg", &e);
  if (!petit) {
    std::fprintf(stderr, "logo-petit.svg : %s\n", e ? e->message : "?");
    return 1;
  }
  if (!rendre(grand, 256, "ressources/icone.png")) return 1;

  const int tailles[] = {16, 24, 32, 48, 64, 128, 256};
  std::vector<std::vector<unsigned char>> pngs;
  for (int t : tailles) {
    std::string chemin = "windows/icones/icone-" + std::to_string(t) + ".png";
    // Sizes of 32 pixels and below come from the small logo, larger sizes from the full one.
    if (!rendre(t <= 32 ? petit : grand, t, chemin)) return 1;
    pngs.push_back(lire(chemin));
  }

  // ICONDIR, then one ICONDIRENTRY per image, then the PNG streams.
  std::vector<unsigned char> ico;
  // Reserved zero, then type 1 for an icon, then the image count.
  mot16(ico, 0);
  mot16(ico, 1);
  mot16(ico, std::size(tailles));
  // PNG data follows the 6-byte header and the 16-byte entries: with 7 sizes the first sits at 6 +
  // 112 = 118, each next one right after the previous one's bytes.
  std::uint32_t decalage = 6 + 16 * std::size(tailles);
  for (std::size_t i = 0; i < std::size(tailles); ++i) {
    // Width and height take one byte each, 0 standing for 256.
    ico.push_back(tailles[i] == 256 ? 0 : tailles[i]);
    ico.push_back(tailles[i] == 256 ? 0 : tailles[i]);
    ico.push_back(0);
    ico.push_back(0);
    // One plane, 32 bits per pixel; the two zeros above are the palette count and a reserved byte.
    mot16(ico, 1);
    mot16(ico, 32);
    mot32(ico, pngs[i].size());
    mot32(ico, decalage);
    decalage += pngs[i].size();
  }
  for (auto& p : pngs) ico.insert(ico.end(), p.begin(), p.end());
  std::ofstream f("ressources/windows/korvanet-migration.ico", std::ios::binary);
  f.write(reinterpret_cast<const char*>(ico.data()), ico.size());
  g_object_unref(grand);
  g_object_unref(petit);
  return f ? 0 : 1;
}
