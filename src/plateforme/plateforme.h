// Build-time platform flag: the program runs on Linux (true) or on Windows (false).
#pragma once

#include <cstdint>

#ifndef KVT_SOUS_LINUX
#define KVT_SOUS_LINUX 1
#endif

inline constexpr bool sous_linux = KVT_SOUS_LINUX != 0;

// A handle on something the system holds for the program (Linux: a file descriptor; Windows: a HANDLE or a
// SOCKET), the same shape on both systems; -1 holds nothing.
using PoigneeSysteme = std::intptr_t;
inline constexpr PoigneeSysteme poignee_absente = -1;

// Text of the answer given where a Windows service has no Linux equivalent.
inline constexpr const char* texte_non_disponible = "non disponible sur ce système";
