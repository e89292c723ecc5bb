// What the sealing tests of both systems and those of Linux alone share.
#pragma once

#include <string>
#include <string_view>

#include "secret/scelle.h"

namespace kvt_test {

inline Octets octets(std::string_view texte) { return Octets(texte.begin(), texte.end()); }

inline std::string texte(const Octets& o) { return std::string(o.begin(), o.end()); }

inline const std::string code = "ABCD-EF23";
inline const std::string secret = "SSID;clé Wi-Fi très secrète";

}  // namespace kvt_test
