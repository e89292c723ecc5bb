#ifndef _WIN32

#include <dlfcn.h>
#include <fmt/format.h>

#include "plateforme/bibliotheque_partagee.h"

Resultat<BibliothequePartagee> charger_bibliotheque(const std::string& nom) {
  void* poignee = dlopen(nom.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!poignee) {
    const char* cause = dlerror();
    return Erreur{fmt::format("Bibliothèque introuvable : {} ({})", nom, cause ? cause : "dlopen")};
  }
  return BibliothequePartagee{poignee};
}

void* fonction_bibliotheque(BibliothequePartagee bibliotheque, const char* nom) {
  if (!bibliotheque.poignee) return nullptr;
  // dlsym on a handle also searches the libraries loaded with it: only what this one defines counts.
  void* adresse = dlsym(bibliotheque.poignee, nom);
  if (!adresse) return nullptr;
  Dl_info origine{};
  void* module = nullptr;
  if (!dladdr1(adresse, &origine, &module, RTLD_DL_LINKMAP) || !module) return nullptr;
  void* propre = nullptr;
  if (dlinfo(bibliotheque.poignee, RTLD_DI_LINKMAP, &propre) != 0) return nullptr;
  return module == propre ? adresse : nullptr;
}

#endif
