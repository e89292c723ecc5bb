#include "plateforme/dossiers_connus.h"

#include "plateforme/interne.h"

namespace {

Fournisseur<FournisseurDossiersConnus>& fournisseur_dossiers() {
  static Fournisseur<FournisseurDossiersConnus> f(FournisseurDossiersConnus{dossier_connu_systeme});
  return f;
}

}  // namespace

std::string_view identifiant_dossier_systeme(DossierSysteme d) {
  switch (d) {
    case DossierSysteme::Bureau: return "{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}";
    case DossierSysteme::Documents: return "{FDD39AD0-238F-46AF-ADB4-6C85480369C7}";
    case DossierSysteme::Images: return "{33E28130-4E1E-4676-835A-98395C3BC3BB}";
    case DossierSysteme::Musique: return "{4BD8D571-6D19-48D3-BE97-422220080E43}";
    case DossierSysteme::Videos: return "{18989B1D-99B5-455B-841C-AB7C74E4DDFC}";
    case DossierSysteme::Telechargements: return "{374DE290-123F-4565-9164-39C4925E467B}";
    case DossierSysteme::Favoris: return "{1777F761-68AD-4D8A-87BD-30B759FA33DD}";
  }
  return {};
}

std::optional<std::filesystem::path> chemin_dossier_systeme(DossierSysteme d) {
  auto f = fournisseur_dossiers().actuel();
  if (!f.chemin) return std::nullopt;
  auto p = f.chemin(d);
  if (p && p->empty()) return std::nullopt;
  return p;
}

GardeFournisseur<FournisseurDossiersConnus> fixer_fournisseur_dossiers_connus(FournisseurDossiersConnus f) {
  return GardeFournisseur<FournisseurDossiersConnus>(fournisseur_dossiers(), std::move(f));
}
