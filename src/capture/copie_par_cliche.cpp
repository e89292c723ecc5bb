#include "capture/copie_par_cliche.h"

#include <memory>
#include <string>
#include <variant>

ResultatEnvoi copie_par_cliche(const FichierAEnvoyer& fichier, Progression& progression, CacheCliches& cache,
                               DestinationCapture& destination) {
  const auto chemin = chemin_par_cliche(fichier.chemin, cache);
  if (!chemin) return echec_source(Erreur{std::string(texte_fichier_ouvert)});
  auto ouverture = ouvrir_lecture_partagee(*chemin);
  auto* source = std::get_if<std::unique_ptr<SourceOctets>>(&ouverture);
  if (!source) return echec_source(Erreur{std::string(texte_fichier_ouvert)});
  return destination.envoyer_fichier(fichier.rel, **source, fichier.taille, fichier.mtime, progression);
}
