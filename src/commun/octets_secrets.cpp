/*
 * Reads a secret file into a vector and wipes it with sodium_memzero before its memory is
 * released. The wipe happens on clearing, on destruction, when the buffer must grow and after a
 * failed read. The stack block used for reading is wiped too.
 */
#include "commun/octets_secrets.h"

#include <sodium.h>

#include <algorithm>

void OctetsSecrets::effacer() {
  if (!octets.empty()) sodium_memzero(octets.data(), octets.size());
  octets.clear();
}

std::optional<ErreurSysteme> lire_secret(const std::filesystem::path& chemin, OctetsSecrets& sortie) {
  sortie.effacer();
  auto ouverture = ouvrir_lecture_partagee(chemin);
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) return *erreur;
  auto& source = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
  std::vector<unsigned char>& v = sortie.octets;
  std::size_t capacite = 64 * 1024;
  // Size + 1 lets a file that keeps its size fit in the first buffer, so no regrowth leaves a copy
  // behind.
  if (auto meta = taille_et_date(chemin)) capacite = std::max<std::size_t>(capacite, meta->taille + 1);
  v.reserve(capacite);
  unsigned char bloc[16 * 1024];
  std::optional<ErreurSysteme> echec;
  for (;;) {
    const LectureBloc lu = source.lire(bloc);
    if (lu.erreur) {
      echec = lu.erreur;
      break;
    }
    if (lu.lus == 0) break;
    if (v.size() + lu.lus > v.capacity()) {
      // Grown by hand so that the old buffer is wiped before it is freed.
      std::vector<unsigned char> plus;
      // Doubles the needed size so that repeated growth stays rare.
      plus.reserve(2 * (v.size() + lu.lus));
      plus.assign(v.begin(), v.end());
      if (!v.empty()) sodium_memzero(v.data(), v.size());
      v.swap(plus);
    }
    v.insert(v.end(), bloc, bloc + lu.lus);
  }
  sodium_memzero(bloc, sizeof bloc);
  // On failure the partial contents are wiped, so `sortie` is empty whenever an error is returned.
  if (echec) sortie.effacer();
  return echec;
}
