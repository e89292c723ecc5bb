// Icons drawn by librsvg when the window needs them (the Linux program).
#include "ui/icones.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

ImageRgba rendre_svg(std::string_view document, std::uint32_t pixels) {
  if (pixels == 0 || pixels > cote_max_icone) return icone_transparente(pixels);
  GError* erreur = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()), document.size(),
                                              &erreur);
  if (!svg) {
    if (erreur) g_error_free(erreur);
    return icone_transparente(pixels);
  }
  const int cote = static_cast<int>(pixels);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cote, cote);
  ImageRgba image = icone_transparente(pixels);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle vue{0, 0, double(cote), double(cote)};
    const bool dessine = rsvg_handle_render_document(svg, cr, &vue, &erreur);
    if (erreur) g_error_free(erreur);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (dessine) {
      const unsigned char* source = cairo_image_surface_get_data(surface);
      const int pas = cairo_image_surface_get_stride(surface);
      // Cairo keeps premultiplied 0xAARRGGBB words in the machine's byte order.
      for (int y = 0; y < cote; ++y) {
        const auto* ligne = reinterpret_cast<const std::uint32_t*>(source + std::size_t(y) * std::size_t(pas));
        for (int x = 0; x < cote; ++x) {
          const std::uint32_t p = ligne[x];
          unsigned char* d = image.pixels.data() + (std::size_t(y) * std::size_t(cote) + std::size_t(x)) * 4;
          d[0] = static_cast<unsigned char>(p >> 16);
          d[1] = static_cast<unsigned char>(p >> 8);
          d[2] = static_cast<unsigned char>(p);
          d[3] = static_cast<unsigned char>(p >> 24);
        }
      }
      depremultiplier(image.pixels);
    }
  }
  cairo_surface_destroy(surface);
  g_object_unref(svg);
  return image;
}

ImageRgba rendre_icone(std::string_view nom, Couleur couleur, std::uint32_t pixels, float trait) {
  return rendre_svg(document_svg(nom, couleur, trait), pixels);
}
