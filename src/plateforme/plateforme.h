// Build-time platform flag: the program runs on Linux (true) or on Windows (false).
#pragma once

#ifndef KVT_SOUS_LINUX
#define KVT_SOUS_LINUX 1
#endif

inline constexpr bool sous_linux = KVT_SOUS_LINUX != 0;

// Text of the answer given where a Windows service has no Linux equivalent.
inline constexpr const char* texte_non_disponible = "non disponible sur ce système";
