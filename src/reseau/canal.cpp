#include "reseau/canal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <iterator>
#include <optional>
#include <cstring>
#include <thread>

#include <sodium.h>

#include "commun/empreinte.h"
#include "commun/json.h"
#include "commun/reserve_tampons.h"
#include "reseau/aead.h"
#include "reseau/trame.h"

static_assert(CleSecrete::taille == 32);
static_assert(taille_tag_trame == taille_tag_aead);
static_assert(taille_donnees_max + 1 + taille_tag_trame <= taille_trame_max);

namespace {

// 4 zero bytes, then the counter big-endian.
NonceAead nonce(std::uint64_t compteur) {
  NonceAead n{};
  for (int i = 0; i < 8; ++i) n[4 + i] = static_cast<unsigned char>(compteur >> (56 - 8 * i));
  return n;
}

CanalChiffre canal_avec(Socket socket, const CleSecrete& cle_echange, std::string_view envoi,
                        std::string_view reception) {
  CanalChiffre canal;
  canal.socket = std::move(socket);
  canal.cle_envoi = deriver_cle_blake3(envoi, cle_echange.vue());
  canal.cle_reception = deriver_cle_blake3(reception, cle_echange.vue());
  return canal;
}

}  // namespace

CanalChiffre ouvrir_canal(Socket socket, const CleSecrete& cle_echange) {
  return canal_avec(std::move(socket), cle_echange, contexte_ancien_vers_nouveau, contexte_nouveau_vers_ancien);
}

CanalChiffre ouvrir_canal_nouveau_pc(Socket socket, const CleSecrete& cle_echange) {
  return canal_avec(std::move(socket), cle_echange, contexte_nouveau_vers_ancien, contexte_ancien_vers_nouveau);
}

namespace {

constexpr std::size_t taille_trame_construite = 4 + 1 + taille_donnees_max + taille_tag_trame;

unsigned char* tampon_envoi(CanalChiffre& canal, std::size_t rang) {
  if (canal.tampons_envoi.size() <= rang) canal.tampons_envoi.resize(rang + 1);
  auto& tampon = canal.tampons_envoi[rang];
  if (!tampon) tampon = std::make_unique_for_overwrite<unsigned char[]>(taille_trame_construite);
  return tampon.get();
}

// Below this many bytes in all, starting threads costs more than it saves.
constexpr std::size_t octets_pour_paralleliser = 256 * 1024;

// Runs f(i) for i in [0, n): when there are enough bytes, the first on this thread and the others each
// on a thread of its own; else one after the other.
template <class F> void cote_a_cote(std::size_t n, std::size_t octets, F&& f) {
  if (octets < octets_pour_paralleliser) {
    for (std::size_t i = 0; i < n; ++i) f(i);
    return;
  }
  std::vector<std::thread> fils;
  for (std::size_t i = 1; i < n; ++i) fils.emplace_back([&f, i] { f(i); });
  if (n > 0) f(0);
  for (auto& fil : fils) fil.join();
}

// Encrypts, in place, the kind byte and the n bytes of data of a frame buffer, then writes the length.
bool chiffrer_tampon(unsigned char* trame, GenreTrame genre, std::size_t n, std::uint64_t compteur,
                     const CleSecrete& cle) {
  trame[4] = static_cast<unsigned char>(genre);
  if (!chiffrer_aead(trame + 4, trame + 4, 1 + n, nonce(compteur), cle.data())) {
    sodium_memzero(trame, 4 + 1 + n + taille_tag_trame);
    return false;
  }
  ecrire_longueur_trame(trame, static_cast<std::uint32_t>(1 + n + taille_tag_trame));
  return true;
}

// A frame small enough to be decrypted with the frames around it, a run at a time, by one thread.
bool petite_trame(std::size_t taille) { return taille < octets_pour_paralleliser; }

// Decrypts a frame read ahead with the given counter; the ciphertext stays as it was.
void dechiffrer(TrameLue& lue, std::uint64_t compteur, const CleSecrete& cle) {
  lue.compteur_essaye = compteur;
  lue.authentifiee = false;
  if (lue.taille < taille_tag_trame) return;
  if (lue.clair.size() < lue.taille - taille_tag_trame) lue.clair.resize(lue.taille - taille_tag_trame);
  unsigned char rien = 0;  // somewhere to point for an empty plaintext
  unsigned char* sortie = lue.clair.empty() ? &rien : lue.clair.data();
  if (!dechiffrer_aead(sortie, lue.chiffre.data(), lue.taille, nonce(compteur), cle.data())) return;
  lue.taille_clair = lue.taille - taille_tag_trame;
  lue.authentifiee = true;
}

constexpr std::size_t taille_entree = 256 * 1024;
constexpr std::size_t taille_sortie_differee = 256 * 1024;

// The read buffer holds the next frame whole.
bool trame_entiere(const EntreeTampon& e) {
  if (e.fin - e.debut < 4) return false;
  return e.fin - e.debut - 4 >= longueur_trame(e.octets.data() + e.debut);
}

// Small frames read that wake a decrypting thread at once, and that one decrypting thread takes at most.
constexpr std::size_t trames_par_lot = 32;
// Threads that decrypt runs of small frames at once, at most.
constexpr std::size_t fils_petites_trames = 1;

// Takes from the socket what has arrived until the read buffer holds at least `voulu` bytes (and at
// most `plafond`).
Resultat<void> remplir_entree(Socket& socket, EntreeTampon& e, std::size_t voulu, std::size_t plafond = taille_entree) {
  if (e.octets.size() < taille_entree) e.octets.resize(taille_entree);
  if (e.debut == e.fin) e.debut = e.fin = 0;
  if (e.octets.size() - e.debut < voulu) {
    std::memmove(e.octets.data(), e.octets.data() + e.debut, e.fin - e.debut);
    e.fin -= e.debut;
    e.debut = 0;
  }
  while (e.fin - e.debut < voulu) {
    const std::size_t place = std::min(e.octets.size(), e.debut + plafond) - e.fin;
    auto lus = recevoir_disponible(socket, std::span(e.octets.data() + e.fin, place));
    if (!lus) return lus.erreur();
    e.fin += *lus;
  }
  return succes();
}

// One frame's payload into `tampon` (it only grows): its length. What the read buffer holds is taken
// first; the rest of a large frame goes straight into `tampon`. `preparer(longueur)` runs once the
// length is known, before `tampon` is filled.
template <class Preparer = void (*)(std::size_t)>
Resultat<std::size_t> lire_trame_tamponnee(Socket& socket, EntreeTampon& e, std::vector<unsigned char>& tampon,
                                           Preparer&& preparer = [](std::size_t) {}) {
  // After a large frame another one most likely follows: its length alone is taken here, so that its
  // payload goes straight into its buffer.
  if (auto r = remplir_entree(socket, e, 4, e.apres_grande ? 4 : taille_entree); !r) return r.erreur();
  const std::uint32_t longueur = longueur_trame(e.octets.data() + e.debut);
  if (longueur > taille_trame_max) return Erreur{texte_trame_invalide};
  e.apres_grande = longueur >= taille_entree / 2;
  e.debut += 4;
  preparer(std::size_t{longueur});
  if (tampon.size() < longueur) tampon.resize(longueur);
  const std::size_t deja = std::min<std::size_t>(longueur, e.fin - e.debut);
  if (deja) std::memcpy(tampon.data(), e.octets.data() + e.debut, deja);
  e.debut += deja;
  const std::size_t reste = longueur - deja;
  if (reste == 0) return std::size_t{longueur};
  if (reste < taille_entree / 2) {
    if (auto r = remplir_entree(socket, e, reste); !r) return r.erreur();
    std::memcpy(tampon.data() + deja, e.octets.data() + e.debut, reste);
    e.debut += reste;
  } else if (auto r = recevoir_exact(socket, std::span(tampon.data() + deja, reste)); !r) {
    return r.erreur();
  }
  return std::size_t{longueur};
}

}  // namespace

std::span<unsigned char> zone_donnees(CanalChiffre& canal, std::size_t rang) {
  return {tampon_envoi(canal, rang) + 5, taille_donnees_max};
}

bool chiffrer_zone(CanalChiffre& canal, const ZoneTrame& zone, std::uint64_t compteur) {
  if (zone.rang >= canal.tampons_envoi.size() || zone.taille > taille_donnees_max) return false;
  auto& tampon = canal.tampons_envoi[zone.rang];
  if (!tampon) return false;
  // The list of buffers is only read here; the zone's bytes are this caller's.
  return chiffrer_tampon(tampon.get(), zone.genre, zone.taille, compteur, canal.cle_envoi);
}

void differer_envoi(CanalChiffre& canal) { canal.envoi_differe = true; }

namespace {

// Encrypts in place the frames of `octets` still in clear. When one fails to encrypt, all of it is zeroed
// (false).
bool chiffrer_sortie(std::vector<unsigned char>& octets, const std::vector<TrameEnClair>& trames,
                     const CleSecrete& cle) {
  bool reussi = true;
  for (const auto& t : trames)
    reussi = chiffrer_tampon(octets.data() + t.debut, t.genre, t.taille, t.compteur, cle) && reussi;
  if (!reussi) sodium_memzero(octets.data(), octets.size());
  return reussi;
}

// The same, then sends it all; nothing goes when a frame fails to encrypt.
Resultat<void> chiffrer_et_envoyer(Socket& socket, std::vector<unsigned char>& octets,
                                   const std::vector<TrameEnClair>& trames, const CleSecrete& cle) {
  if (!chiffrer_sortie(octets, trames, cle)) return Erreur{texte_chiffrement};
  return envoyer_tout(socket, octets);
}

}  // namespace

// Outputs handed over and not yet sent, at most: one being encrypted, one being sent, one waiting.
constexpr std::size_t sorties_en_cours = 3;

// The deferred outputs go through two threads: one encrypts each output, the next one sends them in order.
struct EnvoiContinu {
  std::atomic<bool> arreter{false};  // cuts a send under way
  Socket socket;  // a second handle, whose cancel flag is `arreter`
  CleSecrete cle;
  const std::atomic<bool>* annulation = nullptr;  // the caller's, looked at while it waits here
  std::mutex verrou;
  // One signal per kind of waiter: the encrypting thread, the sending thread and the caller.
  std::condition_variable a_chiffrer;
  std::condition_variable a_envoyer;
  std::condition_variable envoye;
  // Output i in sorties[i % sorties_en_cours], its frames in clear among its bytes; the caller's again once sent.
  struct Sortie {
    std::vector<unsigned char> octets;
    std::vector<TrameEnClair> trames;
    bool chiffree = false;  // else zeroed and not sent
  };
  std::array<Sortie, sorties_en_cours> sorties;
  std::uint64_t remises = 0;
  std::uint64_t chiffrees = 0;
  std::uint64_t envoyees = 0;
  bool arret = false;
  std::optional<Erreur> erreur;  // the failure; nothing is handed over after it
  // Last: started once the fields above exist.
  std::thread fil_chiffrement;
  std::thread fil_envoi;

  void chiffrer() {
    std::unique_lock<std::mutex> l(verrou);
    for (;;) {
      a_chiffrer.wait(l, [&] { return arret || chiffrees < remises; });
      if (arret) return;
      Sortie& sortie = sorties[chiffrees % sorties_en_cours];
      l.unlock();
      sortie.chiffree = chiffrer_sortie(sortie.octets, sortie.trames, cle);
      l.lock();
      ++chiffrees;
      a_envoyer.notify_one();
    }
  }

  void envoyer() {
    std::unique_lock<std::mutex> l(verrou);
    for (;;) {
      a_envoyer.wait(l, [&] { return arret || envoyees < chiffrees; });
      if (arret) return;
      Sortie& sortie = sorties[envoyees % sorties_en_cours];
      // Nothing goes after a failure: the frames that follow would not be those the other end expects.
      const bool deja_en_echec = erreur.has_value();
      l.unlock();
      Resultat<void> r = succes();
      if (!sortie.chiffree)
        r = Erreur{texte_chiffrement};
      else if (!deja_en_echec)
        r = envoyer_tout(socket, sortie.octets);
      sortie.octets.clear();
      sortie.trames.clear();
      l.lock();
      if (!r && !erreur) erreur = r.erreur();
      ++envoyees;
      envoye.notify_all();
    }
  }

  // Until at most `en_cours` outputs handed over are not sent: the first failure, if any. A cancel raised
  // meanwhile cuts the send.
  Resultat<void> attendre(std::size_t en_cours = 0) {
    std::unique_lock<std::mutex> l(verrou);
    while (remises - envoyees > en_cours && !erreur) {
      if (annulation && annulation->load()) arreter.store(true);
      envoye.wait_for(l, std::chrono::milliseconds(pas_annulation_ms));
    }
    if (erreur) return *erreur;
    return succes();
  }

  // The caller's output taken over once there is room; its buffers come back empty.
  Resultat<void> remettre(std::vector<unsigned char>& octets, std::vector<TrameEnClair>& trames) {
    if (auto r = attendre(sorties_en_cours - 1); !r) return r;
    {
      std::lock_guard<std::mutex> g(verrou);
      Sortie& sortie = sorties[remises % sorties_en_cours];
      std::swap(sortie.octets, octets);
      std::swap(sortie.trames, trames);
      ++remises;
    }
    a_chiffrer.notify_one();
    return succes();
  }

  ~EnvoiContinu() {
    {
      std::lock_guard<std::mutex> g(verrou);
      arret = true;
    }
    arreter.store(true);
    a_chiffrer.notify_all();
    a_envoyer.notify_all();
    if (fil_chiffrement.joinable()) fil_chiffrement.join();
    if (fil_envoi.joinable()) fil_envoi.join();
    for (auto& sortie : sorties) sodium_memzero(sortie.octets.data(), sortie.octets.size());
  }
};

void ArretEnvoiContinu::operator()(EnvoiContinu* envoi) const { delete envoi; }

namespace {

// The frames in clear of the deferred output encrypted and sent from this thread.
Resultat<void> envoyer_sortie_ici(CanalChiffre& canal) {
  auto r = chiffrer_et_envoyer(canal.socket, canal.sortie, canal.en_clair, canal.cle_envoi);
  canal.en_clair.clear();
  canal.sortie.clear();
  return r;
}

// The deferred output goes to the encrypting and sending threads (started the first time), once there is
// room; its buffer comes back empty for the next frames.
Resultat<void> remettre_sortie(CanalChiffre& canal) {
  if (canal.sortie.empty()) return succes();
  if (!canal.envoi) {
    auto copie = dupliquer_socket(canal.socket);
    if (!copie) return envoyer_sortie_ici(canal);  // the sends stay on this thread
    std::unique_ptr<EnvoiContinu, ArretEnvoiContinu> e(new EnvoiContinu);
    e->socket = std::move(*copie);
    e->socket.fixer_annulation(&e->arreter);
    e->cle.octets = canal.cle_envoi.octets;
    e->annulation = canal.socket.annulation();
    EnvoiContinu* brut = e.get();
    e->fil_chiffrement = std::thread([brut] { brut->chiffrer(); });
    e->fil_envoi = std::thread([brut] { brut->envoyer(); });
    canal.envoi = std::move(e);
  }
  if (auto r = canal.envoi->remettre(canal.sortie, canal.en_clair); !r) {
    sodium_memzero(canal.sortie.data(), canal.sortie.size());
    canal.sortie.clear();
    canal.en_clair.clear();
    return r;
  }
  return succes();
}

// Room in the deferred output for `octets` more bytes of frames (the output handed over when full): false
// when they are to be sent at once instead (output not deferred, or frames too large).
Resultat<bool> place_differee(CanalChiffre& canal, std::size_t octets) {
  if (!canal.envoi_differe || octets >= taille_sortie_differee) return false;
  if (canal.sortie.size() + octets >= taille_sortie_differee)
    if (auto r = remettre_sortie(canal); !r) return r.erreur();
  if (canal.sortie.capacity() < taille_sortie_differee) canal.sortie.reserve(taille_sortie_differee);
  return true;
}

std::size_t octets_trame(const ZoneTrame& z) { return 4 + 1 + z.taille + taille_tag_trame; }

}  // namespace

Resultat<void> vider_envoi(CanalChiffre& canal) {
  if (auto r = remettre_sortie(canal); !r) return r;
  if (canal.envoi) return canal.envoi->attendre();
  return succes();
}

Resultat<void> envoyer_zones_chiffrees(CanalChiffre& canal, std::span<const ZoneTrame> zones) {
  std::vector<std::span<const unsigned char>> morceaux;
  morceaux.reserve(zones.size());
  std::size_t octets = 0;
  for (const auto& z : zones) {
    morceaux.emplace_back(canal.tampons_envoi[z.rang].get(), octets_trame(z));
    octets += morceaux.back().size();
  }
  canal.compteur_envoi += zones.size();
  auto differe = place_differee(canal, octets);
  if (!differe) return differe.erreur();
  if (*differe) {
    for (const auto& m : morceaux) canal.sortie.insert(canal.sortie.end(), m.begin(), m.end());
    return succes();
  }
  // What waits goes first.
  if (auto r = vider_envoi(canal); !r) return r;
  return envoyer_tout_plusieurs(canal.socket, morceaux);
}

Resultat<void> envoyer_zones(CanalChiffre& canal, std::span<const ZoneTrame> zones) {
  std::size_t octets = 0;
  std::size_t octets_trames = 0;
  for (const auto& z : zones) {
    (void)tampon_envoi(canal, z.rang);
    octets += z.taille;
    octets_trames += octets_trame(z);
  }
  // Deferred: in clear, each under its counter, encrypted by the sending thread.
  auto differe = place_differee(canal, octets_trames);
  if (!differe) return differe.erreur();
  if (*differe) {
    for (const auto& z : zones) {
      // Its data copied once; its length, kind byte and tag are written when it is encrypted.
      const std::size_t debut = canal.sortie.size();
      const unsigned char* donnees = canal.tampons_envoi[z.rang].get() + 5;
      canal.sortie.resize(debut + 5);
      canal.sortie.insert(canal.sortie.end(), donnees, donnees + z.taille);
      canal.sortie.resize(debut + octets_trame(z));
      canal.en_clair.push_back({debut, z.genre, z.taille, canal.compteur_envoi++});
    }
    return succes();
  }
  std::vector<char> reussi(zones.size(), 0);
  cote_a_cote(zones.size(), octets,
              [&](std::size_t i) { reussi[i] = chiffrer_zone(canal, zones[i], canal.compteur_envoi + i); });
  for (char r : reussi)
    if (!r) return Erreur{texte_chiffrement};
  return envoyer_zones_chiffrees(canal, zones);
}

Resultat<void> envoyer_trame_chiffree(CanalChiffre& canal, GenreTrame genre, std::span<const unsigned char> donnees) {
  if (donnees.size() > taille_donnees_max) return Erreur{texte_chiffrement};
  const auto zone = zone_donnees(canal, 0);
  // memmove: the data may already sit in the zone.
  if (!donnees.empty()) std::memmove(zone.data(), donnees.data(), donnees.size());
  const ZoneTrame z{0, genre, donnees.size()};
  return envoyer_zones(canal, std::span(&z, 1));
}

void ajouter_trame_en_clair(std::vector<unsigned char>& trames, GenreTrame genre,
                            std::span<const unsigned char> donnees) {
  unsigned char entete[5];
  ecrire_longueur_trame(entete, static_cast<std::uint32_t>(1 + donnees.size() + taille_tag_trame));
  entete[4] = static_cast<unsigned char>(genre);
  // Copied in, not zeroed first; room for the tag at the end.
  trames.insert(trames.end(), std::begin(entete), std::end(entete));
  trames.insert(trames.end(), donnees.begin(), donnees.end());
  trames.resize(trames.size() + taille_tag_trame);
}

namespace {

// A frame laid out in clear: where it begins, its kind and its bytes of data.
struct TrameAjoutee {
  std::size_t debut = 0;
  GenreTrame genre = GenreTrame::Donnees;
  std::size_t taille = 0;
  std::size_t fin() const { return debut + 4 + 1 + taille + taille_tag_trame; }
};

// The frame that begins at `debut`, when it is laid out as ajouter_trame_en_clair does.
std::optional<TrameAjoutee> trame_ajoutee(std::span<const unsigned char> trames, std::size_t debut) {
  if (trames.size() - debut < 5 + taille_tag_trame) return std::nullopt;
  const std::size_t l = longueur_trame(trames.data() + debut);
  if (l < 1 + taille_tag_trame || l - 1 - taille_tag_trame > taille_donnees_max || l > trames.size() - debut - 4)
    return std::nullopt;
  const std::uint8_t genre = trames[debut + 4];
  if (genre > static_cast<std::uint8_t>(GenreTrame::Donnees)) return std::nullopt;
  return TrameAjoutee{debut, static_cast<GenreTrame>(genre), l - 1 - taille_tag_trame};
}

}  // namespace

Resultat<std::uint64_t> envoyer_trames_en_clair(CanalChiffre& canal, std::span<const unsigned char> trames) {
  // Checked before anything goes.
  std::uint64_t donnees = 0;
  for (std::size_t debut = 0; debut < trames.size();) {
    const auto t = trame_ajoutee(trames, debut);
    if (!t) return Erreur{texte_chiffrement};
    if (t->genre == GenreTrame::Donnees) donnees += t->taille;
    debut = t->fin();
  }
  auto differe = place_differee(canal, trames.size());
  if (!differe) return differe.erreur();
  const std::size_t base = canal.sortie.size();
  // Copied once, encrypted in place by the sending thread.
  if (*differe) canal.sortie.insert(canal.sortie.end(), trames.begin(), trames.end());
  for (std::size_t debut = 0; debut < trames.size();) {
    const TrameAjoutee t = *trame_ajoutee(trames, debut);
    if (*differe)
      canal.en_clair.push_back({base + t.debut, t.genre, t.taille, canal.compteur_envoi++});
    else if (auto r = envoyer_trame_chiffree(canal, t.genre, trames.subspan(t.debut + 5, t.taille)); !r)
      return r.erreur();
    debut = t.fin();
  }
  return donnees;
}

namespace {

// The turn of a frame read ahead: decrypted again when a failed frame before it did not take the
// counter it was tried under.
Resultat<TrameRecue> servir(CanalChiffre& canal, TrameLue& lue) {
  if (lue.compteur_essaye != canal.compteur_reception) dechiffrer(lue, canal.compteur_reception, canal.cle_reception);
  if (!lue.authentifiee) return Erreur{texte_trame_non_authentifiee, GenreErreur::CodeIncorrect};
  ++canal.compteur_reception;
  if (lue.taille_clair == 0) return Erreur{texte_trame_vide};
  return TrameRecue{lue.clair[0], std::span<const unsigned char>(lue.clair.data() + 1, lue.taille_clair - 1)};
}

}  // namespace

struct LectureContinue {
  Socket socket;  // a second handle, so that the reading thread never uses a closed one
  EntreeTampon entree;
  CleSecrete cle;
  std::uint64_t base = 0;  // the counter of the first frame read here, if all authenticate
  std::vector<TrameLue> lues = std::vector<TrameLue>(trames_lues_en_avance);  // frame i in lues[i % size]
  std::vector<char> dechiffrees = std::vector<char>(trames_lues_en_avance, 0);
  std::mutex verrou;
  // One signal per kind of waiter: the reader (room in the ring), the decrypting threads (a large
  // frame read) and the caller (its next frame decrypted, or the end).
  std::condition_variable place;
  std::condition_variable a_dechiffrer;
  std::condition_variable pret;
  std::uint64_t nb_lues = 0;
  std::uint64_t nb_prises = 0;  // frames taken by the decrypting threads
  std::uint64_t nb_servies = 0;
  std::size_t octets_tenus = 0;  // the charges of the frames held, the one last given to the caller included
  // Large buffers of frames used, for the large frames to come.
  ReserveTampons reserve{octets_lus_en_avance / 2};
  std::optional<Erreur> erreur;  // what came after the last frame read
  bool arret = false;
  bool lecteur_attend = false;  // the reader waits for room in the ring
  bool appelant_attend = false;  // the caller waits for its next frame
  std::size_t dechiffreurs_attendent = 0;  // decrypting threads waiting for frames
  std::size_t dechiffreurs_reveilles = 0;  // of those, woken and not yet running
  // Runs of small frames being decrypted: at most fils_petites_trames at once, so that few threads go
  // through the small frames while the others stay asleep (each wake costs more than a run).
  std::size_t petites_en_cours = 0;

  // Frames read that a thread may take now.
  bool a_prendre() const {
    return nb_prises < nb_lues &&
           !(petites_en_cours >= fils_petites_trames && petite_trame(lues[nb_prises % lues.size()].taille));
  }

  // Slots of the ring the reader may fill: the frame last given to the caller stays as it is until
  // the caller asks for the next one.
  std::size_t places() const { return static_cast<std::size_t>(nb_servies + lues.size() - 1 - nb_lues); }
  bool peut_lire() const { return places() > 0 && octets_tenus < octets_lus_en_avance; }
  // A full ring: the reader is woken once half of it is free again, not for each frame taken.
  bool reveil_lecteur() const {
    return places() >= lues.size() / 2 && octets_tenus <= octets_lus_en_avance / 2;
  }
  std::vector<std::thread> fils;  // the reader, then the decrypting threads

  // A large frame of `longueur` bytes is coming into `lue`: buffers kept apart serve it when its own
  // are too small (lock not held).
  void preparer(TrameLue& lue, std::size_t longueur) {
    if (longueur < taille_tampon_grand) return;
    for (auto* tampon : {&lue.chiffre, &lue.clair}) {
      if (tampon->size() >= longueur) continue;
      std::vector<unsigned char> pris;
      {
        std::lock_guard<std::mutex> g(verrou);
        pris = reserve.prendre();
      }
      // A fresh one is made as large as any frame, so that it serves them all.
      if (pris.size() < longueur) pris.resize(std::max(longueur, taille_trame_max));
      *tampon = std::move(pris);
    }
  }

  // The frame given to the caller before this one is used: its large buffers go apart, or away when
  // enough are apart already, its middling ones away (into `a_liberer`, to be freed outside the lock).
  // Lock held.
  void liberer(TrameLue& lue, std::vector<std::vector<unsigned char>>& a_liberer) {
    octets_tenus -= lue.charge;
    lue.charge = 0;
    for (auto* tampon : {&lue.chiffre, &lue.clair}) {
      if (tampon->capacity() < taille_tampon_garde) continue;
      if (tampon->capacity() < taille_tampon_grand || !reserve.garder(*tampon))
        a_liberer.push_back(std::exchange(*tampon, {}));
    }
    lue.octets_tampons = lue.chiffre.capacity() + lue.clair.capacity();
  }

  // Frames read and not yet taken: a decrypting thread is woken (lock held). Small frames wake one a run
  // at a time, and whenever this thread may stop (for room, or for the network): waking one for each
  // frame would cost more than the frame.
  void prevenir_dechiffreurs() {
    if (dechiffreurs_attendent > dechiffreurs_reveilles && a_prendre()) {
      ++dechiffreurs_reveilles;
      a_dechiffrer.notify_one();
    }
  }

  void lire() {
    std::unique_lock<std::mutex> l(verrou);
    for (;;) {
      if (!peut_lire() && !arret) {
        prevenir_dechiffreurs();
        lecteur_attend = true;
        place.wait(l, [&] { return arret || reveil_lecteur(); });
        lecteur_attend = false;
      }
      if (arret) return;
      const std::uint64_t rang = nb_lues;
      TrameLue& lue = lues[rang % lues.size()];
      dechiffrees[rang % lues.size()] = 0;
      // The next frame is not whole in the read buffer: the socket may keep this thread waiting.
      if (!trame_entiere(entree)) prevenir_dechiffreurs();
      l.unlock();
      auto taille = lire_trame_tamponnee(socket, entree, lue.chiffre,
                                         [&](std::size_t longueur) { preparer(lue, longueur); });
      if (taille) lue.taille = *taille;
      l.lock();
      if (!taille) {
        erreur = taille.erreur();
        // The frames before it are decrypted still.
        prevenir_dechiffreurs();
        pret.notify_one();
        return;
      }
      lue.charge = lue.chiffre.capacity() + lue.clair.capacity();
      lue.octets_tampons = lue.charge;
      octets_tenus += lue.charge;
      ++nb_lues;
      if (!petite_trame(lue.taille) || nb_lues - nb_prises >= trames_par_lot) prevenir_dechiffreurs();
    }
  }

  // Takes a large frame alone, or a run of small ones, decrypts them and tells the caller when its next
  // frame is among them.
  void dechiffrer_trames() {
    std::unique_lock<std::mutex> l(verrou);
    for (;;) {
      if (!a_prendre() && !arret) {
        ++dechiffreurs_attendent;
        // Each wake takes back the one counted for it, even when another thread took the frames first.
        while (!arret && !a_prendre()) {
          a_dechiffrer.wait(l);
          if (dechiffreurs_reveilles > 0) --dechiffreurs_reveilles;
        }
        --dechiffreurs_attendent;
      }
      if (arret) return;
      dechiffrer_suivantes(l);
    }
  }

  // Takes the next frames read, a large one alone or a run of at most trames_par_lot small ones, decrypts
  // them (lock let go meanwhile) and tells the caller when its next frame is among them. Lock held,
  // a_prendre().
  void dechiffrer_suivantes(std::unique_lock<std::mutex>& l) {
    const std::uint64_t debut = nb_prises;
    std::uint64_t fin = debut + 1;
    const bool petites = petite_trame(lues[debut % lues.size()].taille);
    if (petites)
      while (fin < nb_lues && fin - debut < trames_par_lot && petite_trame(lues[fin % lues.size()].taille)) ++fin;
    nb_prises = fin;
    if (petites) ++petites_en_cours;
    // What is left goes to another thread.
    const bool reveiller = a_prendre() && dechiffreurs_attendent > dechiffreurs_reveilles;
    if (reveiller) ++dechiffreurs_reveilles;
    l.unlock();
    if (reveiller) a_dechiffrer.notify_one();
    for (std::uint64_t rang = debut; rang < fin; ++rang) dechiffrer(lues[rang % lues.size()], base + rang, cle);
    l.lock();
    for (std::uint64_t rang = debut; rang < fin; ++rang) dechiffrees[rang % lues.size()] = 1;
    if (petites) --petites_en_cours;
    if (appelant_attend && debut <= nb_servies && nb_servies < fin) pret.notify_one();
  }

  ~LectureContinue() {
    {
      std::lock_guard<std::mutex> g(verrou);
      arret = true;
    }
    couper_reception(socket);
    for (auto* c : {&place, &a_dechiffrer, &pret}) c->notify_all();
    for (auto& f : fils) f.join();
  }
};

void ArretLectureContinue::operator()(LectureContinue* lecture) const { delete lecture; }

void lire_en_continu(CanalChiffre& canal) { canal.en_continu = true; }

namespace {

// Starts the reading thread, which takes over the bytes already read here.
void demarrer_continu(CanalChiffre& canal) {
  if (!canal.en_continu || canal.continu) return;
  auto copie = dupliquer_socket(canal.socket);
  if (!copie) {
    canal.en_continu = false;  // the reads go on here
    return;
  }
  std::unique_ptr<LectureContinue, ArretLectureContinue> c(new LectureContinue);
  c->socket = std::move(*copie);
  c->entree = std::exchange(canal.entree, {});
  c->cle.octets = canal.cle_reception.octets;
  c->base = canal.compteur_reception;
  LectureContinue* brut = c.get();
  c->fils.emplace_back([brut] { brut->lire(); });
  for (std::size_t i = 0; i < trames_en_parallele; ++i) c->fils.emplace_back([brut] { brut->dechiffrer_trames(); });
  canal.continu = std::move(c);
}

Resultat<TrameRecue> recevoir_en_continu(CanalChiffre& canal) {
  LectureContinue& c = *canal.continu;
  std::unique_lock<std::mutex> l(c.verrou);
  c.appelant_attend = true;
  c.pret.wait(l, [&] {
    return (c.nb_lues > c.nb_servies && c.dechiffrees[c.nb_servies % c.lues.size()]) ||
           (c.erreur && c.nb_lues == c.nb_servies);
  });
  c.appelant_attend = false;
  if (c.nb_lues == c.nb_servies) return *c.erreur;
  std::vector<std::vector<unsigned char>> a_liberer;
  if (c.nb_servies > 0) c.liberer(c.lues[(c.nb_servies - 1) % c.lues.size()], a_liberer);
  TrameLue& lue = c.lues[c.nb_servies++ % c.lues.size()];
  // Woken once, when half of the ring is free again.
  const bool reveil = c.lecteur_attend && c.reveil_lecteur();
  if (reveil) c.lecteur_attend = false;
  l.unlock();
  if (reveil) c.place.notify_one();
  return servir(canal, lue);
}

}  // namespace

Resultat<TrameRecue> recevoir_trame_chiffree(CanalChiffre& canal) {
  // The other end may be waiting for what waits here before it answers.
  if (auto r = vider_envoi(canal); !r) return r.erreur();
  demarrer_continu(canal);
  if (canal.continu) return recevoir_en_continu(canal);
  TrameLue& lue = canal.derniere;
  auto taille = lire_trame_tamponnee(canal.socket, canal.entree, lue.chiffre);
  if (!taille) return taille.erreur();
  lue.taille = *taille;
  dechiffrer(lue, canal.compteur_reception, canal.cle_reception);
  return servir(canal, lue);
}

bool trame_prete(CanalChiffre& canal) {
  if (!canal.continu) return false;
  LectureContinue& c = *canal.continu;
  std::lock_guard<std::mutex> g(c.verrou);
  return (c.nb_lues > c.nb_servies && c.dechiffrees[c.nb_servies % c.lues.size()]) || c.erreur.has_value();
}

EtatLectureContinue etat_lecture_continue(CanalChiffre& canal) {
  if (!canal.continu) return {};
  LectureContinue& c = *canal.continu;
  std::lock_guard<std::mutex> g(c.verrou);
  EtatLectureContinue etat;
  etat.trames = static_cast<std::size_t>(c.nb_lues - (c.nb_servies > 0 ? c.nb_servies - 1 : 0));
  etat.octets = c.octets_tenus;
  etat.octets_reserve = c.reserve.octets();
  for (const auto& lue : c.lues) etat.octets_anneau += lue.octets_tampons;
  etat.attend_place = c.lecteur_attend;
  return etat;
}

std::vector<unsigned char> prendre_trame(CanalChiffre& canal, std::vector<unsigned char> remplacant) {
  if (canal.continu) {
    LectureContinue& c = *canal.continu;
    std::lock_guard<std::mutex> g(c.verrou);
    if (c.nb_servies > 0) {
      TrameLue& lue = c.lues[(c.nb_servies - 1) % c.lues.size()];
      std::swap(lue.clair, remplacant);
      lue.octets_tampons = lue.chiffre.capacity() + lue.clair.capacity();
    }
    return remplacant;
  }
  std::swap(canal.derniere.clair, remplacant);
  return remplacant;
}

Resultat<void> envoyer_texte_message(CanalChiffre& canal, std::string_view json) {
  return envoyer_trame_chiffree(
      canal, GenreTrame::Message, {reinterpret_cast<const unsigned char*>(json.data()), json.size()});
}

namespace {

Resultat<std::string_view> texte_message(const Resultat<TrameRecue>& trame) {
  if (!trame) return trame.erreur();
  if (trame->genre != static_cast<std::uint8_t>(GenreTrame::Message)) return Erreur{texte_message_inattendu};
  return std::string_view(reinterpret_cast<const char*>(trame->donnees.data()), trame->donnees.size());
}

Resultat<nlohmann::json> message_de(const Resultat<TrameRecue>& trame) {
  auto texte = texte_message(trame);
  if (!texte) return texte.erreur();
  return lire_json<nlohmann::json>(*texte);
}

}  // namespace

Resultat<nlohmann::json> recevoir_message(CanalChiffre& canal) { return message_de(recevoir_trame_chiffree(canal)); }

Resultat<std::vector<nlohmann::json>> recevoir_membres(CanalChiffre& canal, std::span<const std::string_view> cles) {
  auto texte = texte_message(recevoir_trame_chiffree(canal));
  if (!texte) return texte.erreur();
  return lire_membres(*texte, cles);
}

Resultat<nlohmann::json> ouvrir_message(CanalChiffre& canal, std::span<const unsigned char> charge) {
  TrameLue& lue = canal.derniere;
  if (lue.chiffre.size() < charge.size()) lue.chiffre.resize(charge.size());
  std::copy(charge.begin(), charge.end(), lue.chiffre.begin());
  lue.taille = charge.size();
  dechiffrer(lue, canal.compteur_reception, canal.cle_reception);
  return message_de(servir(canal, lue));
}

