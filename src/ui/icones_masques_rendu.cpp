// Icons of the Windows program: from the masks drawn at build time.
#include "ui/icones.h"
#include "ui/icones_masques.h"

ImageRgba rendre_icone(std::string_view nom, Couleur couleur, std::uint32_t pixels, float trait) {
  return rendre_icone_masques(nom, couleur, pixels, trait);
}
