#include "reseau/envoi.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "capture/capture.h"
#include "commun/empreinte.h"
#include "commun/machine.h"
#include "plateforme/sockets.h"
#include "reseau/aead.h"
#include "reseau/messages.h"
#include "reseau/spake2.h"
#include "reseau/trame.h"

namespace {

constexpr const char* texte_code_refuse =
    "Code refusé par le nouveau PC. Vérifie les 6 chiffres affichés sur son écran.";

// A wait cut by the job's cancel flag.
bool annulee(const Erreur& e) { return e.genre == GenreErreur::Annulee; }
Erreur erreur_annulee() { return Erreur{texte_transfert_annule, GenreErreur::Annulee}; }

bool texte_egal(const nlohmann::json& objet, const char* cle, std::string_view attendu) {
  if (!objet.is_object()) return false;
  auto it = objet.find(cle);
  return it != objet.end() && it->is_string() && it->get<std::string>() == attendu;
}

}  // namespace

Resultat<CanalChiffre> connecter_nouveau_pc(std::string_view adresse, std::string_view code, std::uint64_t total,
                                            const ReglagesEnvoi& reglages, const std::atomic<bool>* annulation) {
  const std::string complete = adresse.find(':') != std::string_view::npos
                                   ? std::string(adresse)
                                   : fmt::format("{}:{}", adresse, port_transfert);
  auto cible = lire_adresse_socket(complete);
  if (!cible) return Erreur{fmt::format("Adresse invalide : {}", adresse)};

  // The encryption is made ready while the connection is made, the keys exchanged and, the first frames
  // being short ones, beyond.
  std::jthread preparation(preparer_aead);
  auto socket = connecter_tcp(*cible, reglages.delai_connexion_ms, annulation);
  if (!socket) {
    if (annulee(socket.erreur())) return erreur_annulee();
    return Erreur{fmt::format("Impossible de joindre le nouveau PC ({}) : {}", texte_adresse_socket(*cible),
                              socket.texte_erreur())};
  }
  (void)sans_delai_envoi(*socket);
  // Each answer has its own time; every wait also ends on the cancel flag (the socket keeps it).
  auto attendre_reponse = [&](Socket& s) {
    s.fixer_echeance(std::chrono::steady_clock::now() + std::chrono::milliseconds(reglages.delai_reception_ms));
  };

  attendre_reponse(*socket);
  auto salut = lire_trame(*socket);
  if (!salut) {
    if (annulee(salut.erreur())) return erreur_annulee();
    return Erreur{fmt::format("Pas de réponse du nouveau PC : {}", salut.texte_erreur())};
  }
  auto valeur = lire_json<nlohmann::json>(std::string_view(reinterpret_cast<const char*>(salut->data()), salut->size()));
  if (!valeur || !texte_egal(*valeur, "app", app_protocole))
    return Erreur{"Ce PC n'attend pas une migration (ou utilise une autre version de Korvanet Migration)."};

  auto debut = debut_spake2(code);
  if (!debut) return debut.erreur();
  if (auto r = ecrire_trame(*socket, debut->message); !r) return annulee(r.erreur()) ? erreur_annulee() : r.erreur();
  attendre_reponse(*socket);
  auto message_pair = lire_trame(*socket);
  if (!message_pair) {
    if (annulee(message_pair.erreur())) return erreur_annulee();
    return Erreur{fmt::format("Connexion refusée : {}", message_pair.texte_erreur())};
  }
  auto cle = fin_spake2(debut->etat, *message_pair);
  if (!cle) return Erreur{"Échange de clés impossible."};

  CanalChiffre canal = ouvrir_canal(std::move(*socket), *cle);
  canal.preparation = std::move(preparation);
  if (auto r = envoyer_message(canal, MessageBonjour{nom_machine(), "bonjour", total}); !r)
    return annulee(r.erreur()) ? erreur_annulee() : r.erreur();
  attendre_reponse(canal.socket);
  auto reponse = recevoir_message(canal);
  if (!reponse && annulee(reponse.erreur())) return erreur_annulee();
  if (!reponse || !texte_egal(*reponse, "t", "ok")) return Erreur{texte_code_refuse};
  // Sends have no time limit.
  canal.socket.fixer_echeance(std::nullopt);
  return canal;
}

Resultat<std::vector<std::string>> terminer_envoi_canal(CanalChiffre& canal, const ReglagesEnvoi& reglages) {
  auto echec = [](const Erreur& e) { return annulee(e) ? erreur_annulee() : e; };
  if (auto r = envoyer_message(canal, MessageSimple{"fin"}); !r) return echec(r.erreur());
  if (auto r = vider_envoi(canal); !r) return echec(r.erreur());
  canal.socket.fixer_echeance(std::chrono::steady_clock::now() + std::chrono::milliseconds(reglages.delai_recu_ms));
  auto reponse = recevoir_message(canal);
  canal.socket.fixer_echeance(std::nullopt);
  if (!reponse) {
    if (annulee(reponse.erreur())) return erreur_annulee();
    return Erreur{fmt::format("Le nouveau PC n'a pas confirmé la réception : {}", reponse.texte_erreur())};
  }
  if (!texte_egal(*reponse, "t", "recu")) return Erreur{"Le nouveau PC n'a pas confirmé la réception."};
  std::vector<std::string> abimes;
  if (auto it = reponse->find("abimes"); it != reponse->end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_string()) abimes.push_back(v.get<std::string>());
  return abimes;
}

namespace {

// Zones of a file being sent: its two messages, then its data.
constexpr std::size_t zone_fichier = 0;
constexpr std::size_t zone_fin_fichier = 1;
constexpr std::size_t premiere_zone_donnees = 2;
// Files larger than a batch go through the chain, in this many zones (read ahead of the sending).
constexpr std::uint64_t taille_en_chaine = trames_en_parallele * taille_donnees_max;
constexpr std::size_t zones_en_chaine = 4 * trames_en_parallele;

template <class T> Resultat<ZoneTrame> mettre_message(CanalChiffre& canal, std::size_t rang, const T& message) {
  auto texte = ecrire_json_compact(message);
  if (!texte) return texte.erreur();
  const auto zone = zone_donnees(canal, rang);
  if (texte->size() > zone.size()) return Erreur{texte_chiffrement};
  std::memcpy(zone.data(), texte->data(), texte->size());
  return ZoneTrame{rang, GenreTrame::Message, texte->size()};
}

// A large file sent through a ring of zones: a reading thread reads the blocks in order, a hashing
// thread hashes them in order, encrypting threads each encrypt the next block hashed under its frame
// counter (the channel's next counter when the chain starts, plus the block's rank), and the caller
// sends the blocks in order.
// `annuler` is looked at before each read.
class ChaineEnvoi {
 public:
  ChaineEnvoi(CanalChiffre& canal, std::size_t premiere_zone, std::size_t nb_zones, const LectureSource& lire,
              HacheurBlake3& hacheur, const std::atomic<bool>& annuler)
      : canal_(canal), premiere_zone_(premiere_zone), base_(canal.compteur_envoi), tailles_(nb_zones),
        chiffrees_(nb_zones, Etat::attente), lire_(lire), hacheur_(hacheur), annuler_(annuler) {
    for (std::size_t i = 0; i < nb_zones; ++i) zones_.push_back(zone_donnees(canal, premiere_zone + i));
    // Every zone is in place before the threads start.
    for (std::size_t i = 0; i < trames_en_parallele; ++i) fils_.emplace_back([this] { chiffrer_blocs(); });
    fils_.emplace_back([this] { hacher_blocs(); });
    fils_.emplace_back([this] { lire_blocs(); });
  }
  ~ChaineEnvoi() {
    {
      std::lock_guard<std::mutex> g(verrou_);
      arret_ = true;
    }
    for (auto* c : {&place_, &a_hacher_, &a_chiffrer_cv_, &pret_}) c->notify_all();
    for (auto& f : fils_) f.join();
  }
  ChaineEnvoi(const ChaineEnvoi&) = delete;
  ChaineEnvoi& operator=(const ChaineEnvoi&) = delete;

  // Waits for the next block to be encrypted, or for the end. The blocks encrypted in order and not
  // yet given back (at most `max`); none at the end. Absent when an encryption failed.
  std::optional<std::vector<ZoneTrame>> prets(std::size_t max) {
    std::unique_lock<std::mutex> l(verrou_);
    pret_.wait(l, [&] { return (rendus_ < lus_ && etat(rendus_) != Etat::attente) || (fin_ && rendus_ == lus_); });
    std::vector<ZoneTrame> zones;
    for (std::uint64_t i = rendus_; i < lus_ && zones.size() < max && etat(i) != Etat::attente; ++i) {
      if (etat(i) == Etat::echec) return std::nullopt;
      zones.push_back({premiere_zone_ + i % zones_.size(), GenreTrame::Donnees, tailles_[i % zones_.size()]});
    }
    return zones;
  }
  // The caller has sent the n oldest blocks: their zones take the next ones.
  void rendre(std::size_t n) {
    {
      std::lock_guard<std::mutex> g(verrou_);
      for (std::size_t i = 0; i < n; ++i) chiffrees_[(rendus_ + i) % zones_.size()] = Etat::attente;
      rendus_ += n;
    }
    place_.notify_one();
  }
  // Once prets has come back empty: the read failure, if any.
  std::optional<Erreur> echec() {
    std::lock_guard<std::mutex> g(verrou_);
    return echec_;
  }

 private:
  enum class Etat : unsigned char { attente, chiffree, echec };
  Etat etat(std::uint64_t i) const { return chiffrees_[i % zones_.size()]; }

  void lire_blocs() {
    for (;;) {
      std::span<unsigned char> zone;
      {
        std::unique_lock<std::mutex> l(verrou_);
        place_.wait(l, [&] { return arret_ || lus_ - rendus_ < zones_.size(); });
        if (arret_) return;
        zone = zones_[lus_ % zones_.size()];
      }
      std::optional<std::size_t> lu;
      std::optional<Erreur> echec;
      if (!annuler_.load()) {
        auto r = lire_(zone);
        if (r)
          lu = std::min(*r, zone.size());
        else
          echec = r.erreur();
      }
      const bool bloc = lu && *lu > 0;
      {
        std::lock_guard<std::mutex> g(verrou_);
        if (bloc) {
          tailles_[lus_ % zones_.size()] = *lu;
          ++lus_;
        } else {
          echec_ = std::move(echec);
          fin_ = true;
        }
      }
      if (bloc)
        a_hacher_.notify_one();
      else
        pret_.notify_one();
      if (!bloc) return;
    }
  }

  void hacher_blocs() {
    std::unique_lock<std::mutex> l(verrou_);
    for (;;) {
      a_hacher_.wait(l, [&] { return arret_ || haches_ < lus_; });
      if (arret_) return;
      const std::span<const unsigned char> bloc = zones_[haches_ % zones_.size()].first(tailles_[haches_ % zones_.size()]);
      l.unlock();
      hacheur_.ajouter(bloc);
      l.lock();
      ++haches_;
      a_chiffrer_cv_.notify_one();
    }
  }

  void chiffrer_blocs() {
    std::unique_lock<std::mutex> l(verrou_);
    for (;;) {
      a_chiffrer_cv_.wait(l, [&] { return arret_ || a_chiffrer_ < haches_; });
      if (arret_) return;
      const std::uint64_t rang = a_chiffrer_++;
      const ZoneTrame zone{premiere_zone_ + rang % zones_.size(), GenreTrame::Donnees, tailles_[rang % zones_.size()]};
      l.unlock();
      const bool reussi = chiffrer_zone(canal_, zone, base_ + rang);
      l.lock();
      chiffrees_[rang % zones_.size()] = reussi ? Etat::chiffree : Etat::echec;
      if (rang == rendus_) pret_.notify_one();
    }
  }

  CanalChiffre& canal_;
  const std::size_t premiere_zone_;
  const std::uint64_t base_;
  std::vector<std::span<unsigned char>> zones_;
  std::vector<std::size_t> tailles_;
  std::vector<Etat> chiffrees_;
  const LectureSource& lire_;
  HacheurBlake3& hacheur_;
  const std::atomic<bool>& annuler_;
  std::mutex verrou_;
  // One signal per kind of waiter: the reader (room in the ring), the hasher (a block read), the
  // encrypting threads (a block hashed) and the caller (the next block encrypted, or the end).
  std::condition_variable place_;
  std::condition_variable a_hacher_;
  std::condition_variable a_chiffrer_cv_;
  std::condition_variable pret_;
  std::uint64_t lus_ = 0;         // blocks read
  std::uint64_t haches_ = 0;      // blocks hashed
  std::uint64_t a_chiffrer_ = 0;  // next block to take for encryption
  std::uint64_t rendus_ = 0;      // blocks sent
  bool fin_ = false;
  bool arret_ = false;
  std::optional<Erreur> echec_;
  std::vector<std::thread> fils_;  // last: started once the fields above exist
};

ErreurEnvoi interrompu(const Erreur& e) {
  if (annulee(e)) return envoi_annule();  // a send held up, cut by the cancel flag
  return echec_fatal(fmt::format("Transfert interrompu : {}", e.texte));
}

MessageFichier annonce_fichier(std::string_view rel, std::uint64_t taille, double mtime) {
  const std::optional<double> date = std::isfinite(mtime) ? std::optional<double>(mtime) : std::nullopt;
  return MessageFichier{date, std::string(rel), "fichier", taille};
}

}  // namespace

bool trames_fichier_lu(std::vector<unsigned char>& trames, std::string_view rel, std::span<const unsigned char> octets,
                       const std::string& empreinte, double mtime) {
  trames.clear();
  auto annonce = ecrire_json_compact(annonce_fichier(rel, octets.size(), mtime));
  auto cloture = ecrire_json_compact(MessageFinFichier{true, empreinte, "fin_fichier"});
  if (!annonce || !cloture || annonce->size() > taille_donnees_max || cloture->size() > taille_donnees_max)
    return false;
  auto texte = [](const std::string& t) {
    return std::span(reinterpret_cast<const unsigned char*>(t.data()), t.size());
  };
  ajouter_trame_en_clair(trames, GenreTrame::Message, texte(*annonce));
  for (std::size_t debut = 0; debut < octets.size(); debut += taille_donnees_max)
    ajouter_trame_en_clair(trames, GenreTrame::Donnees,
                           octets.subspan(debut, std::min(taille_donnees_max, octets.size() - debut)));
  ajouter_trame_en_clair(trames, GenreTrame::Message, texte(*cloture));
  return true;
}

ResultatEnvoi envoyer_trames_fichier(CanalChiffre& canal, std::span<const unsigned char> trames,
                                     const std::string& empreinte, Progression& progression) {
  if (progression.annuler.load()) return envoi_annule();
  auto octets = envoyer_trames_en_clair(canal, trames);
  if (!octets) return interrompu(octets.erreur());
  if (progression.annuler.load()) return envoi_annule();
  progression.fait.fetch_add(*octets);
  return empreinte;
}

ResultatEnvoi envoyer_fichier_canal(CanalChiffre& canal, std::string_view rel, const LectureSource& lire,
                                    std::uint64_t taille, double mtime, Progression& progression,
                                    const std::string* empreinte_connue) {
  auto annonce = mettre_message(canal, zone_fichier, annonce_fichier(rel, taille, mtime));
  if (!annonce) return interrompu(annonce.erreur());

  // The frames go in batches: the announcement with the first blocks, a few blocks at a time
  // (encrypted side by side), the closing message with the last ones. A large file goes through a
  // chain of threads instead, its announcement first.
  std::vector<ZoneTrame> lot{*annonce};
  HacheurBlake3 hacheur;
  std::string empreinte;  // once the source has ended
  std::optional<Erreur> echec_lecture;
  bool fin_source = false;
  std::unique_ptr<ChaineEnvoi> chaine;
  bool chaine_utilisee = false;  // it hashes the bytes itself
  if (taille > taille_en_chaine && !progression.annuler.load()) {
    if (auto r = envoyer_zones(canal, lot); !r) return interrompu(r.erreur());
    lot.clear();
    (void)zone_donnees(canal, zone_fin_fichier);  // no zone added while the chain runs
    chaine = std::make_unique<ChaineEnvoi>(canal, premiere_zone_donnees, zones_en_chaine, lire, hacheur,
                                           progression.annuler);
    chaine_utilisee = true;
  }
  while (!fin_source || !lot.empty()) {
    std::size_t octets = 0;
    std::size_t blocs = 0;
    if (chaine) {
      auto prets = chaine->prets(trames_en_parallele);
      if (!prets) return interrompu(Erreur{texte_chiffrement});
      for (const auto& z : *prets) octets += z.taille;
      blocs = prets->size();
      if (blocs == 0) {
        fin_source = true;
        echec_lecture = chaine->echec();
      } else {
        if (auto r = envoyer_zones_chiffrees(canal, *prets); !r) return interrompu(r.erreur());
        chaine->rendre(blocs);
      }
    } else {
      while (blocs < trames_en_parallele && !progression.annuler.load()) {
        const auto zone = zone_donnees(canal, premiere_zone_donnees + blocs);
        auto lu = lire(zone);
        if (!lu) echec_lecture = lu.erreur();
        if (!lu || *lu == 0) break;
        const std::size_t n = std::min(*lu, zone.size());
        if (!empreinte_connue) hacheur.ajouter(zone.first(n));
        lot.push_back({premiere_zone_donnees + blocs, GenreTrame::Donnees, n});
        octets += n;
        ++blocs;
      }
      fin_source = blocs < trames_en_parallele;
    }
    const bool annule = progression.annuler.load();
    if (fin_source && !annule) {
      chaine.reset();  // the hasher is this thread's again
      empreinte = empreinte_connue && !chaine_utilisee ? *empreinte_connue : hacheur.empreinte_hex();
      auto cloture = mettre_message(canal, zone_fin_fichier, MessageFinFichier{!echec_lecture, empreinte, "fin_fichier"});
      if (!cloture) return interrompu(cloture.erreur());
      lot.push_back(*cloture);
    }
    if (!lot.empty()) {
      if (auto r = envoyer_zones(canal, lot); !r) return interrompu(r.erreur());
      lot.clear();
    }
    if (annule || progression.annuler.load()) return envoi_annule();
    progression.fait.fetch_add(octets);
  }
  if (echec_lecture) return echec_source(std::move(*echec_lecture));
  return empreinte;
}

LectureSource lecture_memoire(std::span<const unsigned char> octets) {
  return [octets, position = std::size_t{0}](std::span<unsigned char> tampon) mutable -> Resultat<std::size_t> {
    const std::size_t n = std::min(tampon.size(), octets.size() - position);
    if (n) std::memcpy(tampon.data(), octets.data() + position, n);
    position += n;
    return n;
  };
}

Resultat<void> envoyer_octets_canal(CanalChiffre& canal, std::string_view rel, std::span<const unsigned char> octets) {
  Progression a_part;
  auto issue = envoyer_fichier_canal(canal, rel, lecture_memoire(octets), octets.size(), 0, a_part);
  if (auto* echec = std::get_if<ErreurEnvoi>(&issue)) {
    if (echec->genre == ErreurEnvoi::Genre::Annule) return erreur_annulee();  // a send cut by the cancel flag
    return Erreur{echec->texte, echec->cause};
  }
  return succes();
}
