/*
 * Builds and reads the discovery beacon, a compact JSON object with app, nom and port fields, and
 * runs both sides of discovery over UDP. balise_decouverte sends the beacon at once and then once
 * per period. Between sends, attendre returns early when arret or the ReveilBalise is raised. The
 * loop also ends once the Expediteur holds a sender. ecoute_decouverte opens the listening socket,
 * gives it a receive timeout so ecouter_balises can keep checking its deadline, and always writes
 * the resulting list into the shared slot.
 */
#include "reseau/decouverte.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "commun/json.h"
#include "commun/machine.h"
#include "reseau/messages.h"

namespace {

struct MessageBalise {
  std::string app = app_protocole;
  std::string nom;
  std::uint16_t port = port_transfert;
};
// Lists the three fields, under a record name, for the JSON writer and reader.
template <class V> void champs(V& v, MessageBalise& m) {
  v.enregistrement("MessageBalise");
  v("app", m.app);
  v("nom", m.nom);
  v("port", m.port);
}

// Largest datagram ecouter_balises asks for in one receive.
constexpr std::size_t taille_datagramme_max = 2048;

// Sleeps the given time in short steps, waking early when `arret` goes up, at once when `reveil` does.
// False when woken by `reveil`.
bool attendre(const std::atomic<bool>& arret, int duree_ms, ReveilBalise* reveil) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(duree_ms);
  while (!arret.load()) {
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant >= fin) return true;
    // Steps last at most 100 ms, so arret is checked that often; a 1500 ms period takes about 15
    // steps.
    const auto pas = std::min<std::chrono::steady_clock::duration>(fin - maintenant, std::chrono::milliseconds(100));
    if (!reveil) {
      std::this_thread::sleep_for(pas);
      continue;
    }
    std::unique_lock<std::mutex> l(reveil->verrou);
    // The predicate is true once leve is set, and nothing here clears it, so every later wait
    // returns false at once.
    if (reveil->signal.wait_for(l, pas, [&] { return reveil->leve; })) return false;
  }
  return true;
}

}  // namespace

std::string datagramme_balise(std::string_view nom, std::uint16_t port) {
  auto texte = ecrire_json_compact(MessageBalise{app_protocole, std::string(nom), port});
  // Only a name that is not valid UTF-8 can fail; the beacon then goes without one.
  if (!texte) return ecrire_json_compact(MessageBalise{app_protocole, "?", port}).valeur();
  return *texte;
}

std::optional<std::string> lire_balise(std::span<const unsigned char> datagramme) {
  auto valeur =
      lire_json<nlohmann::json>(std::string_view(reinterpret_cast<const char*>(datagramme.data()), datagramme.size()));
  if (!valeur || !valeur->is_object()) return std::nullopt;
  auto app = valeur->find("app");
  // A datagram naming another app, or no app at all, is not counted as a beacon.
  if (app == valeur->end() || !app->is_string() || app->get<std::string>() != app_protocole) return std::nullopt;
  auto nom = valeur->find("nom");
  // A beacon without a usable name still counts, listed as "?".
  if (nom == valeur->end() || !nom->is_string()) return std::string("?");
  return nom->get<std::string>();
}

void ReveilBalise::lever() {
  {
    // leve is set under the lock before notifying, so a waiter between its predicate check and its
    // sleep cannot miss it.
    std::lock_guard<std::mutex> g(verrou);
    leve = true;
  }
  signal.notify_all();
}

void balise_decouverte(std::shared_ptr<std::atomic<bool>> arret, std::shared_ptr<Expediteur> expediteur,
                       ReglagesBalise reglages, std::shared_ptr<ReveilBalise> reveil) {
  auto socket = ouvrir_udp({"0.0.0.0", 0});
  if (!socket) return;
  (void)autoriser_diffusion(*socket);
  const std::string texte = datagramme_balise(nom_machine(), reglages.port_annonce);
  const std::span<const unsigned char> octets(reinterpret_cast<const unsigned char*>(texte.data()), texte.size());
  while (!arret->load()) {
    // Stops announcing once a sender has paired.
    if (expediteur->avec([](const std::optional<std::string>& e) { return e.has_value(); })) break;
    (void)envoyer_datagramme(*socket, reglages.destination, octets);
    // false means reveil was raised; a raised arret ends the loop through its condition.
    if (!attendre(*arret, reglages.periode_ms, reveil.get())) break;
  }
}

std::vector<PcDecouvert> ecouter_balises(Socket& socket, int duree_ms) {
  std::vector<PcDecouvert> trouves;
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(duree_ms);
  while (std::chrono::steady_clock::now() < fin) {
    auto datagramme = recevoir_datagramme(socket, taille_datagramme_max);
    // A receive that times out yields nothing; the loop then checks the deadline again.
    if (!datagramme) continue;
    auto nom = lire_balise(datagramme->octets);
    if (!nom) continue;
    // Only the first beacon from an IP is kept, with its name.
    const bool deja = std::any_of(trouves.begin(), trouves.end(),
                                  [&](const PcDecouvert& pc) { return pc.adresse == datagramme->ip; });
    if (!deja) trouves.push_back({datagramme->ip, std::move(*nom)});
  }
  return trouves;
}

void ecoute_decouverte(std::shared_ptr<ResultatDecouverte> emplacement, ReglagesEcoute reglages) {
  std::vector<PcDecouvert> trouves;
  if (auto socket = ouvrir_udp(reglages.adresse)) {
    (void)fixer_delai_reception(*socket, reglages.delai_reception_ms);
    trouves = ecouter_balises(*socket, reglages.duree_ms);
  }
  // Written even when the port could not be opened, so the slot always leaves the absent state.
  emplacement->ecrire(std::move(trouves));
}
