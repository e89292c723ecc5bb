#include "plateforme/aleatoire.h"

#include <cstdio>
#include <cstdlib>

void octets_aleatoires_ou_arret(std::span<unsigned char> tampon) {
  auto r = octets_aleatoires(tampon);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.texte_erreur().c_str());
    std::abort();
  }
}
