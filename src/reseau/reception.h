// Reception on the new PC: a listener on the transfer port, the pairing code in force, a beacon, and a
// thread that pairs with one old PC and writes what it sends into the destination folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commun/progression.h"
#include "plateforme/sockets.h"
#include "reseau/decouverte.h"
#include "socle/resultat.h"

// The longest the new PC waits for the next frame once the transfer has begun. Between two elements the
// old PC may be silent while it prepares the next one: making winget usable and listing the programs,
// or the audit's probes, take up to about half an hour when their tools run to their time-outs.
constexpr int delai_transfert_defaut_ms = 3'600'000;

struct ReglagesReception {
  AdresseSocket adresse{"0.0.0.0", port_transfert};
  bool avec_balise = true;
  ReglagesBalise balise;
  // Each frame the old PC owes before "ok": its exchange message after the hello, "bonjour" after this
  // side's message. A connection silent that long is dropped.
  int delai_trame_appairage_ms = 2'000;
  int delai_appairage_ms = 10'000;    // the whole exchange of a connection, until "ok" is sent
  int delai_transfert_ms = delai_transfert_defaut_ms;  // each receive afterwards
  int pause_attente_ms = 200;         // the longest wait between two looks at the stop flag
  int pause_code_faux_ms = 2'000;     // after a wrong code, before the next "bonjour" is judged
  std::size_t appairages_simultanes = 4;   // exchanges under way at once, from the old PC's message on
  std::size_t connexions_en_attente = 64;  // connections kept before that (the oldest goes for a new one)
};

// The connection received from, as a duplicate of its socket: cutting it wakes the reception thread and
// never touches a descriptor reused meanwhile.
using ConnexionEnCours = Partage<std::optional<Socket>>;

// The beacon's and the reception's threads, owned: their end raises `arret`, cuts the connection in
// progress and waits for both threads.
struct FilsReception {
  std::shared_ptr<std::atomic<bool>> arret;
  // Raised only by this end: what a paired transfer still sends (its answer to the old PC) stops then.
  std::shared_ptr<std::atomic<bool>> coupure = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<ConnexionEnCours> connexion;
  std::shared_ptr<ReveilBalise> reveil_balise;  // the beacon ends at once, not at its next look
  std::thread balise;
  std::thread reception;
  FilsReception() = default;
  FilsReception(const FilsReception&) = delete;
  FilsReception& operator=(const FilsReception&) = delete;
  ~FilsReception();
};

// The caller's handle; the shared records are also held by the threads, which the handle owns.
struct ReceptionReseau {
  std::filesystem::path dossier;
  std::shared_ptr<Partage<std::string>> code_courant;
  std::shared_ptr<std::atomic<std::uint32_t>> codes_faux;
  // Connections dropped without a word: silent too long, or one too many while others waited.
  std::shared_ptr<std::atomic<std::uint32_t>> connexions_ecartees;
  std::shared_ptr<Expediteur> expediteur;  // "{pc} ({ip})" once paired
  // Raised alone, it asks the threads to stop without waiting (a transfer under way goes on).
  std::shared_ptr<std::atomic<bool>> arret;
  std::unique_ptr<FilsReception> fils;  // last: stops and waits for the threads first
};

// Opens the listener, draws the first code and starts the beacon and the reception thread, both owned by
// the handle. "Impossible d'ouvrir le port {} : {}" when the listener cannot be opened.
// The reception thread takes every connection at once and sends it the hello; a few exchanges proceed side
// by side, and the first "bonjour" that opens with the code in force wins: it alone gets "ok".
Resultat<ReceptionReseau> demarrer_reception(const std::filesystem::path& dossier, ProgressionPartagee progression,
                                             ReglagesReception reglages = {});
// Stops the reception: raises `arret`, cuts a pairing or a transfer under way (the transfer ends
// "Transfert interrompu") and returns once both threads have ended. Nothing to do when already stopped.
void arreter_reception(ReceptionReseau& reception);

// Cuts a transfer under way: its waits end at once and it ends "Transfert interrompu"; the threads end by
// themselves and the handle stays (arreter_reception still waits for them). Nothing to do before pairing.
void couper_transfert(ReceptionReseau& reception);

// Receive time-out of the transfer connection; a failure is ignored.
void delai_reception_transfert(Socket& socket, int delai_ms = delai_transfert_defaut_ms);

// The local path of a received "rel" under the destination folder, or absent when it is refused: a
// component that defaut_composant refuses (a "..", a ':' or a NUL byte, a final dot or space, a Windows
// device name), or nothing left once empty and "." components are skipped. '\' and '/' both separate.
std::optional<std::filesystem::path> chemin_recu(const std::filesystem::path& dossier, std::string_view rel);
// Whether chemin_recu takes "rel", without making the path (the old PC asks it of every file it sends).
bool chemin_recu_accepte(std::string_view rel);

// Name of the list of damaged files left in the destination folder.
inline constexpr const char* nom_fichiers_incomplets = "fichiers-incomplets.txt";
