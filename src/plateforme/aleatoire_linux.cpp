#include "plateforme/aleatoire.h"

#include <sys/random.h>

#include <cerrno>

#include <fmt/format.h>

#include "plateforme/systeme.h"

Resultat<void> octets_aleatoires(std::span<unsigned char> tampon) {
  std::size_t fait = 0;
  while (fait < tampon.size()) {
    ssize_t n = getrandom(tampon.data() + fait, tampon.size() - fait, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Erreur{fmt::format("Générateur aléatoire indisponible : {}", texte_derniere_erreur())};
    }
    fait += static_cast<std::size_t>(n);
  }
  return succes();
}
