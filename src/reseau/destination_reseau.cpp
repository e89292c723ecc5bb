#include "reseau/destination_reseau.h"

#include <fmt/format.h>

#include "capture/capture.h"
#include "commun/chemins.h"
#include "commun/texte.h"
#include "reseau/reception.h"

namespace {

// A name the new PC refuses ends the whole transfer there: such a file is left out here and said in the
// journal, as a capture to a folder leaves out a name it cannot write.
std::optional<ErreurEnvoi> refuse_par_le_nouveau_pc(std::string_view rel) {
  if (chemin_recu_accepte(rel)) return std::nullopt;
  if (auto refus = refus_joindre_chemin_relatif(rel)) return echec_source(std::move(*refus));
  // What a folder on a disk keeps, the new PC refuses: a final dot or space, which Windows drops.
  return echec_source(Erreur{fmt::format("Chemin relatif refusé par le nouveau PC : « {} » (un nom finit par un point "
                                         "ou une espace).",
                                         texte_affichable(rel))});
}

}  // namespace

ResultatEnvoi DestinationReseau::envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille,
                                                 double mtime, Progression& progression) {
  if (auto refus = refuse_par_le_nouveau_pc(rel)) return std::move(*refus);
  LectureSource lire = [&source](std::span<unsigned char> tampon) -> Resultat<std::size_t> {
    LectureBloc lu = source.lire(tampon);
    if (lu.erreur) return erreur_lecture(*lu.erreur);
    return lu.lus;
  };
  return envoyer_fichier_canal(canal, rel, lire, taille, mtime, progression);
}

ResultatEnvoi DestinationReseau::envoyer_lu(std::string_view rel, std::span<const unsigned char> octets,
                                            const std::string& empreinte, double mtime, Progression& progression) {
  if (auto refus = refuse_par_le_nouveau_pc(rel)) return std::move(*refus);
  return envoyer_fichier_canal(canal, rel, lecture_memoire(octets), octets.size(), mtime, progression, &empreinte);
}

bool DestinationReseau::preparer_lu(std::string_view rel, std::span<const unsigned char> octets,
                                    const std::string& empreinte, double mtime,
                                    std::vector<unsigned char>& pret) const {
  if (refuse_par_le_nouveau_pc(rel)) return false;  // said in its turn, by envoyer_lu
  return trames_fichier_lu(pret, rel, octets, empreinte, mtime);
}

ResultatEnvoi DestinationReseau::envoyer_pret(std::span<const unsigned char> pret, const std::string& empreinte,
                                              Progression& progression) {
  return envoyer_trames_fichier(canal, pret, empreinte, progression);
}

Resultat<void> DestinationReseau::envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) {
  return envoyer_octets_canal(canal, rel, octets);
}

Resultat<void> DestinationReseau::transmettre() {
  auto r = vider_envoi(canal);
  if (r) return r;
  if (r.erreur().genre == GenreErreur::Annulee) return Erreur{texte_transfert_annule, GenreErreur::Annulee};
  return Erreur{fmt::format("Transfert interrompu : {}", r.texte_erreur())};
}

Resultat<std::vector<std::string>> DestinationReseau::terminer_envoi() { return terminer_envoi_canal(canal, reglages); }

std::optional<std::string> DestinationReseau::empreinte_existante(std::string_view, std::uint64_t, double,
                                                                  const std::atomic<bool>*) {
  return std::nullopt;
}
