// Reading the registry: sub-keys and text values of a key named by its full text
// ("HKCU\Software", "HKLM\SOFTWARE\..."). Windows only; elsewhere every read answers "not available".
// Tests put their own reader in place with `fixer_fournisseur_registre`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/fournisseur.h"
#include "socle/resultat.h"

struct FournisseurRegistre {
  // Names of the sub-keys, in the registry's order; sub-keys that cannot be read are left out.
  std::function<Resultat<std::vector<std::string>>(std::string_view cle)> sous_cles;
  // A string value (REG_SZ, or REG_EXPAND_SZ as written, not expanded).
  std::function<Resultat<std::string>(std::string_view cle, std::string_view nom)> valeur_texte;
};

Resultat<std::vector<std::string>> sous_cles_registre(std::string_view cle);
Resultat<std::string> valeur_texte_registre(std::string_view cle, std::string_view nom);

// Replaces the reader until the returned guard goes out of scope.
GardeFournisseur<FournisseurRegistre> fixer_fournisseur_registre(FournisseurRegistre f);
