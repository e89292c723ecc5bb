#include "reseau/destination_reseau.h"

ResultatEnvoi DestinationReseau::envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille,
                                                 double mtime, Progression& progression) {
  LectureSource lire = [&source](std::span<unsigned char> tampon) -> Resultat<std::size_t> {
    LectureBloc lu = source.lire(tampon);
    if (lu.erreur) return erreur_lecture(*lu.erreur);
    return lu.lus;
  };
  return envoyer_fichier_canal(canal, rel, lire, taille, mtime, progression);
}

ResultatEnvoi DestinationReseau::envoyer_lu(std::string_view rel, std::span<const unsigned char> octets,
                                            const std::string& empreinte, double mtime, Progression& progression) {
  return envoyer_fichier_canal(canal, rel, lecture_memoire(octets), octets.size(), mtime, progression, &empreinte);
}

bool DestinationReseau::preparer_lu(std::string_view rel, std::span<const unsigned char> octets,
                                    const std::string& empreinte, double mtime,
                                    std::vector<unsigned char>& pret) const {
  return trames_fichier_lu(pret, rel, octets, empreinte, mtime);
}

ResultatEnvoi DestinationReseau::envoyer_pret(std::span<const unsigned char> pret, const std::string& empreinte,
                                              Progression& progression) {
  return envoyer_trames_fichier(canal, pret, empreinte, progression);
}

Resultat<void> DestinationReseau::envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) {
  return envoyer_octets_canal(canal, rel, octets);
}

Resultat<std::vector<std::string>> DestinationReseau::terminer_envoi() { return terminer_envoi_canal(canal, reglages); }

std::optional<std::string> DestinationReseau::empreinte_existante(std::string_view, std::uint64_t, double) {
  return std::nullopt;
}
