// Icons drawn by librsvg when the window needs them (the Linux program). librsvg and the libraries it
// brings are loaded by the first icon drawn, not when the program starts: the test modes never draw one.
#include <cairo.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "plateforme/bibliotheque_partagee.h"
#include "ui/icones.h"

namespace {

// Typed with decltype of the header declarations, so each call is checked against the real
// signatures while the addresses come from libraries opened at run time.
struct FonctionsRsvg {
  decltype(&rsvg_handle_new_from_data) nouveau_document;
  decltype(&rsvg_handle_render_document) dessiner_document;
  decltype(&g_object_unref) liberer_objet;
  decltype(&g_error_free) liberer_erreur;
  decltype(&cairo_image_surface_create) creer_surface;
  decltype(&cairo_surface_status) etat_surface;
  decltype(&cairo_surface_flush) vider_surface;
  decltype(&cairo_surface_destroy) detruire_surface;
  decltype(&cairo_image_surface_get_data) octets_surface;
  decltype(&cairo_image_surface_get_stride) pas_surface;
  decltype(&cairo_create) creer_contexte;
  decltype(&cairo_destroy) detruire_contexte;
};

// One function of one of the libraries, typed as its header declares it.
template <typename F>
Resultat<void> prendre(F& fonction, const std::vector<BibliothequePartagee>& bibliotheques, const char* nom) {
  // The libraries are searched in the order given; the first one that exports the name provides
  // it.
  for (const BibliothequePartagee& b : bibliotheques) {
    if (void* adresse = fonction_bibliotheque(b, nom)) {
      fonction = reinterpret_cast<F>(adresse);
      return {};
    }
  }
  return Erreur{fmt::format("Fonction introuvable : {}", nom)};
}

Resultat<FonctionsRsvg> charger_rsvg() {
  std::vector<BibliothequePartagee> bibliotheques;
  // The library names come from build macros. The first library that cannot be opened ends the
  // load with its error.
  for (const char* nom : {KVT_BIBLIOTHEQUE_RSVG, KVT_BIBLIOTHEQUE_CAIRO, KVT_BIBLIOTHEQUE_GOBJECT,
                          KVT_BIBLIOTHEQUE_GLIB}) {
    auto b = charger_bibliotheque(nom);
    if (!b) return b.erreur();
    bibliotheques.push_back(*b);
  }
  FonctionsRsvg f{};
  // Every lookup in the list runs before the loop; the error returned is the first failing one in
  // list order.
  for (const auto& r : {prendre(f.nouveau_document, bibliotheques, "rsvg_handle_new_from_data"),
                        prendre(f.dessiner_document, bibliotheques, "rsvg_handle_render_document"),
                        prendre(f.liberer_objet, bibliotheques, "g_object_unref"),
                        prendre(f.liberer_erreur, bibliotheques, "g_error_free"),
                        prendre(f.creer_surface, bibliotheques, "cairo_image_surface_create"),
                        prendre(f.etat_surface, bibliotheques, "cairo_surface_status"),
                        prendre(f.vider_surface, bibliotheques, "cairo_surface_flush"),
                        prendre(f.detruire_surface, bibliotheques, "cairo_surface_destroy"),
                        prendre(f.octets_surface, bibliotheques, "cairo_image_surface_get_data"),
                        prendre(f.pas_surface, bibliotheques, "cairo_image_surface_get_stride"),
                        prendre(f.creer_contexte, bibliotheques, "cairo_create"),
                        prendre(f.detruire_contexte, bibliotheques, "cairo_destroy")}) {
    if (!r) return r.erreur();
  }
  return f;
}

// The functions, loaded once; absent (said once on the error output) when the libraries cannot be loaded.
const FonctionsRsvg* fonctions_rsvg() {
  // A static local is initialised once, even with several threads. A failure is kept too, so the
  // load is not retried and its message appears once.
  static const std::optional<FonctionsRsvg> fonctions = [] () -> std::optional<FonctionsRsvg> {
    auto f = charger_rsvg();
    if (f) return *f;
    fmt::print(stderr, "Icônes indisponibles : {}\n", f.texte_erreur());
    std::fflush(stderr);
    return std::nullopt;
  }();
  return fonctions ? &*fonctions : nullptr;
}

}  // namespace

ImageRgba rendre_svg(std::string_view document, std::uint32_t pixels) {
  // Sizes are checked before fonctions_rsvg is called, so a bad size never loads the libraries.
  if (pixels == 0 || pixels > cote_max_icone) return icone_transparente(pixels);
  const FonctionsRsvg* f = fonctions_rsvg();
  if (!f) return icone_transparente(pixels);
  GError* erreur = nullptr;
  RsvgHandle* svg =
      f->nouveau_document(reinterpret_cast<const guint8*>(document.data()), document.size(), &erreur);
  if (!svg) {
    if (erreur) f->liberer_erreur(erreur);
    return icone_transparente(pixels);
  }
  const int cote = static_cast<int>(pixels);
  // Cairo reports a failed creation through the surface's status rather than a null pointer, hence
  // the check here and the destruction below in every case.
  cairo_surface_t* surface = f->creer_surface(CAIRO_FORMAT_ARGB32, cote, cote);
  ImageRgba image = icone_transparente(pixels);
  if (f->etat_surface(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = f->creer_contexte(surface);
    // The viewport is the whole square, so the document's 24 x 24 view box is scaled to fill it.
    RsvgRectangle vue{0, 0, double(cote), double(cote)};
    const bool dessine = f->dessiner_document(svg, cr, &vue, &erreur);
    if (erreur) f->liberer_erreur(erreur);
    f->detruire_contexte(cr);
    // Flushing completes pending drawing before the bytes are read directly.
    f->vider_surface(surface);
    if (dessine) {
      const unsigned char* source = f->octets_surface(surface);
      // The stride can exceed 4 x cote, so rows are addressed by it.
      const int pas = f->pas_surface(surface);
      // Cairo keeps premultiplied 0xAARRGGBB words in the machine's byte order.
      for (int y = 0; y < cote; ++y) {
        const auto* ligne = reinterpret_cast<const std::uint32_t*>(source + std::size_t(y) * std::size_t(pas));
        for (int x = 0; x < cote; ++x) {
          const std::uint32_t p = ligne[x];
          unsigned char* d = image.pixels.data() + (std::size_t(y) * std::size_t(cote) + std::size_t(x)) * 4;
          // Shifts on the word give the channels whatever the byte order. A half-covered red pixel
          // 0x80800000 gives R 128 and A 128, which depremultiplier turns into R 255.
          d[0] = static_cast<unsigned char>(p >> 16);
          d[1] = static_cast<unsigned char>(p >> 8);
          d[2] = static_cast<unsigned char>(p);
          d[3] = static_cast<unsigned char>(p >> 24);
        }
      }
      depremultiplier(image.pixels);
    }
  }
  // Reached whether or not drawing succeeded; a failed draw leaves the transparent square.
  f->detruire_surface(surface);
  f->liberer_objet(svg);
  return image;
}

ImageRgba rendre_icone(std::string_view nom, Couleur couleur, std::uint32_t pixels, float trait) {
  return rendre_svg(document_svg(nom, couleur, trait), pixels);
}
