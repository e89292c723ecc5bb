#include "plateforme/flux_fichier.h"

#include "plateforme/dossier_ouvert.h"
#include "plateforme/interne.h"
#include "plateforme/plateforme.h"
#include "plateforme/systeme.h"

namespace {

Fournisseur<OuvreurLecture>& ouvreur() {
  static Fournisseur<OuvreurLecture> f{OuvreurLecture(ouvrir_lecture_systeme)};
  return f;
}

}  // namespace

OuvertureLecture ouvrir_lecture_partagee(const std::filesystem::path& chemin) { return ouvreur().actuel()(chemin); }

OuvertureLecture ouvrir_lecture_partagee_dans(const DossierOuvert& dossier, const NomNatif& nom) {
  if (ouvreur().remplace()) return ouvrir_lecture_partagee(dossier.chemin_de(nom));
  return ouvrir_lecture_systeme_dans(dossier, nom);
}

GardeFournisseur<OuvreurLecture> fixer_ouvreur_lecture(OuvreurLecture f) {
  return GardeFournisseur<OuvreurLecture>(ouvreur(), std::move(f));
}

ErreurSysteme erreur_systeme_de(int code) {
  // Windows' sharing and lock violations: another program holds the file.
  const bool verrouille = !sous_linux && (code == 32 || code == 33);
  return ErreurSysteme{code, verrouille ? GenreErreur::FichierVerrouille : GenreErreur::Autre, erreur_systeme(code)};
}

std::optional<ErreurSysteme> ecrire_fichier_entier(const std::filesystem::path& chemin,
                                                   std::span<const unsigned char> octets) {
  auto ouverture = FichierEcriture::creer(chemin);
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) return *erreur;
  auto& fichier = std::get<FichierEcriture>(ouverture);
  auto erreur = fichier.ecrire(octets);
  if (!erreur) erreur = fichier.fermer();
  if (erreur) {
    // Never a part of it under its name (a disk full): closed, then removed.
    (void)fichier.fermer();
    std::error_code e;
    std::filesystem::remove(chemin, e);
  }
  return erreur;
}
