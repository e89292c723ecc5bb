// Build-time tool of the Windows program: draws every icon of the set, at each stroke width the interface
// uses, with librsvg into a coverage mask of cote_masque_icone pixels (PNG, white on transparent), and
// writes them as one blob with its index (a C++ source) and the assembler source that embeds the blob.
//   masques_icones <output folder> pe|elf   (the object format the assembler source is for)
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ui/jeu_icones.h"

namespace {

cairo_status_t ajouter(void* sortie, const unsigned char* octets, unsigned int taille) {
  static_cast<std::string*>(sortie)->append(reinterpret_cast<const char*>(octets), taille);
  return CAIRO_STATUS_SUCCESS;
}

bool dessiner(const std::string& document, std::string& png) {
  GError* e = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()), document.size(), &e);
  if (!svg) {
    std::fprintf(stderr, "document refusé : %s\n", e ? e->message : "?");
    return false;
  }
  const int cote = static_cast<int>(cote_masque_icone);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cote, cote);
  cairo_t* cr = cairo_create(s);
  RsvgRectangle vue{0, 0, double(cote), double(cote)};
  bool ok = rsvg_handle_render_document(svg, cr, &vue, &e);
  if (!ok) std::fprintf(stderr, "rendu : %s\n", e ? e->message : "?");
  cairo_destroy(cr);
  png.clear();
  if (ok) ok = cairo_surface_write_to_png_stream(s, ajouter, &png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  g_object_unref(svg);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[2]) != "pe" && std::string(argv[2]) != "elf")) {
    std::fprintf(stderr, "usage : masques_icones <dossier> pe|elf\n");
    return 2;
  }
  const bool pe = std::string(argv[2]) == "pe";
  const std::string dossier = argv[1];
  std::string blob, index, png;
  for (const Icone& icone : jeu_icones()) {
    for (unsigned trait : traits_icones_x10) {
      if (!dessiner(document_icone(icone.nom, "#ffffff", float(trait) / 10.0f), png)) return 1;
      index += "    {\"" + std::string(icone.nom) + "\", " + std::to_string(trait) + ", " +
               std::to_string(blob.size()) + ", " + std::to_string(png.size()) + "},\n";
      blob += png;
    }
  }
  std::ofstream b(dossier + "/masques_icones.bin", std::ios::binary);
  b.write(blob.data(), std::streamsize(blob.size()));
  std::ofstream c(dossier + "/masques_icones.cpp");
  c << "// Generated at build time.\n#include \"ui/icones_masques.h\"\n\n"
       "extern \"C\" const unsigned char kvt_masques_icones[];\n\n"
       "namespace {\nconstexpr MasqueIcone masques[] = {\n"
    << index << "};\n}  // namespace\n\n"
    << "std::span<const MasqueIcone> masques_icones() { return masques; }\n"
       "std::span<const unsigned char> octets_masques_icones() { return {kvt_masques_icones, "
    << blob.size() << "}; }\n";
  std::ofstream s(dossier + "/masques_icones.S");
  s << "// Generated at build time.\n"
    << (pe ? "\t.section .rdata,\"dr\"\n" : "\t.section .rodata\n")
    << "\t.globl kvt_masques_icones\nkvt_masques_icones:\n\t.incbin \"" << dossier << "/masques_icones.bin\"\n";
  if (!pe) s << "\t.section .note.GNU-stack,\"\",@progbits\n";
  return b && c && s ? 0 : 1;
}
