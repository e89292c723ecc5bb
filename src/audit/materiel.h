// Hardware inventory built from the raw probe outputs; a pure computation that never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audit/inventaire.h"
#include "audit/sondes.h"

Inventaire inventaire_depuis_sondes(const ResultatsSondes& sondes);
// PCI or USB vendor id (VEN_xxxx / VID_xxxx) of a plug-and-play device id, lower-cased.
std::optional<std::string> id_vendeur(std::string_view id_pnp);
// Trimmed text of an optional "+" and decimal digits that fits 64 bits; anything else gives 0.
std::uint64_t nombre_sonde(std::string_view texte);
// BitLocker state from the probe's text: absent when the probe failed or told nothing usable.
std::optional<bool> etat_bitlocker(std::string_view texte);
