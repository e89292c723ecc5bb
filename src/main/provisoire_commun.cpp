// Temporary stand-ins until the common helpers are merged in; weak, so the real ones win.
#include <fmt/format.h>

#include "commun/progression.h"
#include "commun/texte.h"

__attribute__((weak)) std::string taille_lisible(std::uint64_t octets) { return fmt::format("{} o", octets); }
__attribute__((weak)) std::size_t nombre_lignes_journal(const Progression& p) { return p.journal.lire().size(); }
__attribute__((weak)) void ajouter_journal(Progression& p, std::string ligne) {
  p.journal.avec([&](std::vector<std::string>& j) {
    if (j.size() < journal_max_lignes) j.push_back(std::move(ligne));
  });
}
