// Raw bytes of a registry value, whatever its type (Outlook keeps its account texts as raw UTF-16).
// Windows only; elsewhere the read answers "not available". Tests put their own reader in place.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "plateforme/fournisseur.h"
#include "socle/resultat.h"

using LecteurValeurBrute = std::function<Resultat<std::vector<unsigned char>>(std::string_view cle, std::string_view nom)>;

// `cle` is the full key text ("HKCU\Software\Microsoft\Office\16.0\Outlook\Profiles\...").
Resultat<std::vector<unsigned char>> valeur_brute_registre(std::string_view cle, std::string_view nom);
GardeFournisseur<LecteurValeurBrute> fixer_lecteur_valeur_brute(LecteurValeurBrute f);
