// Discovery on the local network: the new PC broadcasts a small JSON datagram while it waits, and the
// old PC listens a few seconds for those datagrams to list the PCs that wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/sockets.h"
#include "commun/progression.h"

struct PcDecouvert {
  std::string adresse;  // the sender's IP address, without port
  std::string nom;      // "?" when the datagram has none
};

// The window's result slot: absent until a search ends.
using ResultatDecouverte = Partage<std::optional<std::vector<PcDecouvert>>>;
// Who sends, once a sender has paired (written by the reception).
using Expediteur = Partage<std::optional<std::string>>;

struct ReglagesBalise {
  AdresseSocket destination{"255.255.255.255", port_decouverte};
  std::uint16_t port_annonce = port_transfert;
  int periode_ms = 1500;
};

struct ReglagesEcoute {
  AdresseSocket adresse{"0.0.0.0", port_decouverte};
  int delai_reception_ms = 400;
  int duree_ms = 3500;
};

// The beacon text: {"app":"kvt-migration-3","nom":...,"port":...}, compact.
std::string datagramme_balise(std::string_view nom, std::uint16_t port);
// The name a datagram announces ("?" when it has none), or absent when it is not a beacon of this program.
std::optional<std::string> lire_balise(std::span<const unsigned char> datagramme);

// Ends the beacon thread's wait between two datagrams at once (its stop has come, or a sender has
// paired); without it the thread sees `arret` within 100 ms.
struct ReveilBalise {
  std::mutex verrou;
  std::condition_variable signal;
  bool leve = false;
  void lever();
};

// Body of the beacon thread: sends the datagram at once and then every period until `arret` is raised,
// `expediteur` holds a sender or `reveil` is raised. Every failure is silent.
void balise_decouverte(std::shared_ptr<std::atomic<bool>> arret, std::shared_ptr<Expediteur> expediteur,
                       ReglagesBalise reglages = {}, std::shared_ptr<ReveilBalise> reveil = nullptr);

// Listens on an open socket for the given time; one entry per address, in order of first arrival.
std::vector<PcDecouvert> ecouter_balises(Socket& socket, int duree_ms);
// Body of the listening thread: leaves the list (empty when the port cannot be opened) in the slot.
void ecoute_decouverte(std::shared_ptr<ResultatDecouverte> emplacement, ReglagesEcoute reglages = {});
