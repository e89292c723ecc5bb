// Sending to the new PC: connection and pairing with the typed code, then the end of the transfer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "capture/destination.h"
#include "commun/progression.h"
#include "reseau/canal.h"
#include "socle/resultat.h"

struct ReglagesEnvoi {
  int delai_connexion_ms = 10'000;
  int delai_reception_ms = 60'000;   // each receive
  int delai_recu_ms = 600'000;       // the wait for "recu"
};

// Connects to "ip" (port 47290) or "ip:port" ("[v6]:port"), checks the hello, pairs with the digits of
// the code and exchanges "bonjour" and "ok". The channel, or the text to show.
// Every wait (the connection, each answer) ends early once `annulation` is up, with "Transfert annulé."
// of kind Annulee; the channel's socket keeps the flag, so that the transfer's waits end on it too.
Resultat<CanalChiffre> connecter_nouveau_pc(std::string_view adresse, std::string_view code, std::uint64_t total,
                                            const ReglagesEnvoi& reglages = {},
                                            const std::atomic<bool>* annulation = nullptr);

// Sends "fin" and waits for "recu": the relative paths that the new PC reported damaged. A wait cut by
// the socket's cancel flag gives "Transfert annulé.".
Resultat<std::vector<std::string>> terminer_envoi_canal(CanalChiffre& canal, const ReglagesEnvoi& reglages = {});

// One read of a file being sent: the number of bytes put in the buffer (0 at the end of the source), or
// the read failure (its text as the capture journals it, and its kind).
using LectureSource = std::function<Resultat<std::size_t>(std::span<unsigned char>)>;

// "fichier", the data frames of the bytes read (one per read, reads of at most 1 MiB) and "fin_fichier".
// `annuler` is looked at before the first read and after each frame; the bytes sent are added to `fait`.
// The digest (64 lower-case hexadecimal digits) of the bytes sent, or the failure.
// `empreinte_connue`: the digest of the bytes that `lire` gives, when the caller already has it.
ResultatEnvoi envoyer_fichier_canal(CanalChiffre& canal, std::string_view rel, const LectureSource& lire,
                                    std::uint64_t taille, double mtime, Progression& progression,
                                    const std::string* empreinte_connue = nullptr);
// The frames of a file read whole, in clear, as envoyer_fichier_canal would send them (the file
// complete), written into `trames` on any thread: false when they cannot be built.
bool trames_fichier_lu(std::vector<unsigned char>& trames, std::string_view rel, std::span<const unsigned char> octets,
                       const std::string& empreinte, double mtime);
// Those frames sent in their turn, progress and cancel flag as envoyer_fichier_canal: the digest given,
// or the failure.
ResultatEnvoi envoyer_trames_fichier(CanalChiffre& canal, std::span<const unsigned char> trames,
                                     const std::string& empreinte, Progression& progression);
// Reads of bytes held in memory, which must outlive the reads.
LectureSource lecture_memoire(std::span<const unsigned char> octets);
// Bytes built in memory sent as a file (time 0) outside the job's progress and cancel flag.
Resultat<void> envoyer_octets_canal(CanalChiffre& canal, std::string_view rel, std::span<const unsigned char> octets);
