// Reading the registry: sub-keys and text values of a key named by its full text
// ("HKCU\Software", "HKLM\SOFTWARE\...", "HKEY_USERS\..."), in the 64-bit or the 32-bit view of the
// machine's keys. Windows only; elsewhere every read answers "not available".
// Tests put their own reader in place with `fixer_fournisseur_registre`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/fournisseur.h"
#include "socle/resultat.h"

// Which copy of the keys a 64-bit Windows shows: the 64-bit programs' or the 32-bit programs' (the
// latter under "WOW6432Node" for the machine's software keys).
enum class VueRegistre : std::uint8_t { Bits64, Bits32 };

struct FournisseurRegistre {
  // Names of the sub-keys, in the registry's order; sub-keys that cannot be read are left out.
  std::function<Resultat<std::vector<std::string>>(std::string_view cle, VueRegistre vue)> sous_cles;
  // A value as text: REG_SZ, REG_EXPAND_SZ as written (not expanded), REG_MULTI_SZ with its strings one
  // a line, REG_DWORD and REG_QWORD in decimal. Other types are a failure.
  std::function<Resultat<std::string>(std::string_view cle, std::string_view nom, VueRegistre vue)> valeur_texte;
};

Resultat<std::vector<std::string>> sous_cles_registre(std::string_view cle, VueRegistre vue = VueRegistre::Bits64);
Resultat<std::string> valeur_texte_registre(std::string_view cle, std::string_view nom,
                                            VueRegistre vue = VueRegistre::Bits64);

// Replaces the reader until the returned guard goes out of scope.
GardeFournisseur<FournisseurRegistre> fixer_fournisseur_registre(FournisseurRegistre f);

// The root of a key text and the path under it.
enum class RacineRegistre : std::uint8_t { UtilisateurCourant, Machine, Utilisateurs, Classes, Configuration };
struct CleRegistre {
  RacineRegistre racine;
  std::string chemin;  // without separators at either end; empty for the root itself
};
// "HKCU", "HKLM", "HKU", "HKCR", "HKCC" or their long names ("HKEY_CURRENT_USER"...), in any letter case,
// with or without the ':' of PowerShell's drives, then '\'-separated names. Absent for any other root.
std::optional<CleRegistre> decouper_cle_registre(std::string_view cle);
