// The three runners of commands seen the same way by the tests of both systems.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commun/commandes.h"

namespace kvt_test {

// The three runners seen the same way: the joined text of executer_commande goes into `sortie`.
struct Issue {
  std::int32_t code = 0;
  std::string sortie;
  std::string erreur;
};

struct Executeur {
  const char* nom;
  std::function<Issue(const std::vector<std::string>&)> executer;
};

inline const std::vector<Executeur>& executeurs() {
  static const std::vector<Executeur> liste{
      {"executer_avec_delai",
       [](const std::vector<std::string>& c) {
         auto r = executer_avec_delai(c, 120);
         return Issue{r.code, r.sortie, r.erreur};
       }},
      {"executer_sortie",
       [](const std::vector<std::string>& c) {
         auto r = executer_sortie(c.at(0), c.at(1), c.at(2), c.at(3), c.at(4));
         return Issue{r.code, r.sortie, r.erreur};
       }},
      {"executer_commande",
       [](const std::vector<std::string>& c) {
         auto r = executer_commande(c);
         return Issue{r.code, r.texte, ""};
       }},
  };
  return liste;
}

}  // namespace kvt_test
