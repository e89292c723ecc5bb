#include "reseau/destination_reseau.h"

ResultatEnvoi DestinationReseau::envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille,
                                                 double mtime, Progression& progression) {
  LectureSource lire = [&source](std::span<unsigned char> tampon) -> Resultat<std::size_t> {
    LectureBloc lu = source.lire(tampon);
    if (lu.erreur) return Erreur{texte_echec_lecture(*lu.erreur)};
    return lu.lus;
  };
  IssueEnvoiFichier issue = envoyer_fichier_canal(canal, rel, lire, taille, mtime, progression);
  if (auto* empreinte = std::get_if<std::string>(&issue)) return std::move(*empreinte);
  auto& echec = std::get<EchecEnvoiFichier>(issue);
  switch (echec.genre) {
    case EchecEnvoiFichier::Genre::Source:
      return echec_source(std::move(echec.texte));
    case EchecEnvoiFichier::Genre::Fatale:
      return echec_fatal(std::move(echec.texte));
    case EchecEnvoiFichier::Genre::Annule:
      break;
  }
  return envoi_annule();
}

Resultat<void> DestinationReseau::envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) {
  return envoyer_octets_canal(canal, rel, octets);
}

Resultat<std::vector<std::string>> DestinationReseau::terminer_envoi() { return terminer_envoi_canal(canal, reglages); }

std::optional<std::string> DestinationReseau::empreinte_existante(std::string_view, std::uint64_t, double) {
  return std::nullopt;
}
