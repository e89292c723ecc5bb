// Sending to the new PC: connection and pairing with the typed code, then the end of the transfer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commun/resultat.h"
#include "reseau/canal.h"

struct ReglagesEnvoi {
  int delai_connexion_ms = 10'000;
  int delai_reception_ms = 60'000;   // each receive
  int delai_recu_ms = 600'000;       // the wait for "recu"
};

// Connects to "ip" (port 47290) or "ip:port" ("[v6]:port"), checks the hello, pairs with the digits of
// the code and exchanges "bonjour" and "ok". The channel, or the text to show.
Resultat<CanalChiffre> connecter_nouveau_pc(std::string_view adresse, std::string_view code, std::uint64_t total,
                                            const ReglagesEnvoi& reglages = {});

// Sends "fin" and waits for "recu": the relative paths that the new PC reported damaged.
Resultat<std::vector<std::string>> terminer_envoi_canal(CanalChiffre& canal, const ReglagesEnvoi& reglages = {});
