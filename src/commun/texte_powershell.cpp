#include "commun/texte_powershell.h"

#include <array>

namespace {

// The characters that open or close a PowerShell single-quoted string, as UTF-8.
constexpr std::array<std::string_view, 5> apostrophes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

}  // namespace

std::string texte_powershell(std::string_view texte) {
  std::string r = "'";
  std::size_t i = 0;
  while (i < texte.size()) {
    bool double_ = false;
    for (std::string_view a : apostrophes) {
      if (texte.substr(i, a.size()) == a) {
        r.append(a);
        r.append(a);
        i += a.size();
        double_ = true;
        break;
      }
    }
    if (!double_) r.push_back(texte[i++]);
  }
  r.push_back('\'');
  return r;
}
