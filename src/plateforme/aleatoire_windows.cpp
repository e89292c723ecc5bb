#ifdef _WIN32

#include "plateforme/aleatoire.h"

// Before windows.h's bcrypt.h: the status codes as values.
#include "plateforme/win32.h"

#include <bcrypt.h>
#include <ntsecapi.h>

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "plateforme/systeme.h"

Resultat<void> octets_aleatoires(std::span<unsigned char> tampon) {
  std::size_t fait = 0;
  while (fait < tampon.size()) {
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(tampon.size() - fait, ULONG_MAX));
    const NTSTATUS etat = BCryptGenRandom(nullptr, tampon.data() + fait, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // The older generator when the preferred one fails.
    if (etat < 0 && !RtlGenRandom(tampon.data() + fait, n))
      return Erreur{fmt::format("Générateur aléatoire indisponible : {}", texte_derniere_erreur())};
    fait += n;
  }
  return succes();
}

#endif
