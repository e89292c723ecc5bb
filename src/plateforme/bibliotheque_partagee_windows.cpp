#ifdef _WIN32

#include <fmt/format.h>

#include "plateforme/bibliotheque_partagee.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/win32.h"

Resultat<BibliothequePartagee> charger_bibliotheque(const std::string& nom) {
  HMODULE module = LoadLibraryW(texte_large(nom).c_str());
  if (!module) {
    const ErreurSysteme erreur = erreur_systeme_de(static_cast<int>(GetLastError()));
    return Erreur{fmt::format("Bibliothèque introuvable : {} ({})", nom, erreur.texte)};
  }
  return BibliothequePartagee{reinterpret_cast<void*>(module)};
}

void* fonction_bibliotheque(BibliothequePartagee bibliotheque, const char* nom) {
  if (!bibliotheque.poignee) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(bibliotheque.poignee), nom));
}

#endif
