// The DejaVu faces built into the Windows program (cmake/fenetre_integree.cmake embeds the files).
#include "ui/polices.h"

extern "C" const unsigned char kvt_police_texte[], kvt_police_texte_fin[];
extern "C" const unsigned char kvt_police_gras[], kvt_police_gras_fin[];
extern "C" const unsigned char kvt_police_mono[], kvt_police_mono_fin[];

PolicesIntegrees polices_integrees() {
  return {{kvt_police_texte, kvt_police_texte_fin}, {kvt_police_gras, kvt_police_gras_fin},
          {kvt_police_mono, kvt_police_mono_fin}};
}
