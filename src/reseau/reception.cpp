#include "reseau/reception.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <span>
#include <thread>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "plateforme/bureau.h"
#include "plateforme/dossier_ouvert.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/proprietaire.h"
#include "plateforme/suppression.h"
#include "plateforme/systeme.h"
#include "reseau/aead.h"
#include "reseau/appairage.h"
#include "reseau/canal.h"
#include "reseau/ecriture_recue.h"
#include "reseau/messages.h"
#include "reseau/spake2.h"
#include "reseau/trame.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

// The answer to "fin" goes within this long at most: the old PC waits ten minutes for it.
constexpr int delai_reponse_fin_ms = 300'000;

void dormir(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string texte_ou(const nlohmann::json& objet, const char* cle, std::string defaut) {
  if (!objet.is_object()) return defaut;
  auto it = objet.find(cle);
  return it != objet.end() && it->is_string() ? it->get<std::string>() : defaut;
}

// Writes the damaged list, lines joined by CR LF; a failure is ignored. A transfer that came to its end
// without a damaged file takes away the list that an earlier reception into the same folder left: that list
// does not tell of what the folder now holds.
void ecrire_incomplets(const fs::path& dossier, const std::vector<std::string>& abimes, bool transfert_complet) {
  if (abimes.empty()) {
    if (!transfert_complet) return;
    auto ouverture = DossierOuvert::ouvrir(dossier);
    if (const auto* ouvert = std::get_if<DossierOuvert>(&ouverture))
      (void)supprimer_fichier_dans(*ouvert, nom_fichiers_incomplets);
    return;
  }
  std::string texte;
  for (std::size_t i = 0; i < abimes.size(); ++i) {
    if (i) texte += "\r\n";
    texte += abimes[i];
  }
  // Never written through a link planted under that name.
  (void)ecrire_fichier_entier(dossier / nom_fichiers_incomplets, octets_texte(texte));
}

// The answer to "fin" as one message: the damaged list, cut short when the whole of it would not fit in a
// frame (thousands of files read in vain on a failing disk); fichiers-incomplets.txt holds it whole.
Resultat<std::string> texte_recu(const std::vector<std::string>& abimes) {
  auto texte = [&](std::size_t n) {
    return ecrire_json_compact(
        MessageRecu{std::vector<std::string>(abimes.begin(), abimes.begin() + static_cast<std::ptrdiff_t>(n)), "recu"});
  };
  auto entier = texte(abimes.size());
  if (!entier || entier->size() <= taille_donnees_max) return entier;
  std::size_t tient = 0, trop = abimes.size();
  while (trop - tient > 1) {
    const std::size_t milieu = tient + (trop - tient) / 2;
    auto essai = texte(milieu);
    if (!essai) return essai;
    (essai->size() <= taille_donnees_max ? tient : trop) = milieu;
  }
  return texte(tient);
}

struct Transfert {
  CanalChiffre& canal;
  fs::path dossier;
  Progression& progression;
  EcritureRecue& ecriture;
  // The handle's end (not the stop flag, which a paired transfer does not look at)
  const std::atomic<bool>& coupure;
  int delai_ms = 0;  // each receive, and the sending of the answer
};

// What the reception uses of the sender's messages; a value of another type than expected counts as
// missing.
struct MessageTransfert {
  bool complet = false;
  std::string hash;
  double mtime = 0;
  std::string rel;
  std::string t;
  std::uint64_t taille = 0;
};
constexpr std::array<std::string_view, 6> cles_message = {"complet", "hash", "mtime", "rel", "t", "taille"};

MessageTransfert message_transfert(std::vector<nlohmann::json> v) {
  MessageTransfert m;
  m.complet = v[0].is_boolean() && v[0].get<bool>();
  if (v[1].is_string()) m.hash = std::move(v[1].get_ref<std::string&>());
  if (v[2].is_number()) m.mtime = v[2].get<double>();
  if (v[3].is_string()) m.rel = std::move(v[3].get_ref<std::string&>());
  if (v[4].is_string()) m.t = std::move(v[4].get_ref<std::string&>());
  if (v[5].is_number_unsigned()) m.taille = v[5].get<std::uint64_t>();
  return m;
}

// One file, from its "fichier" message to its closing message; its bytes go to the writing thread.
// A failure ends the transfer.
Resultat<void> recevoir_fichier(Transfert& t, MessageTransfert& annonce) {
  auto cible = chemin_recu(t.dossier, annonce.rel);
  if (!cible) return Erreur{fmt::format("Chemin refusé : {}", annonce.rel)};
  t.progression.detail.ecrire(annonce.rel);
  t.ecriture.ouvrir(std::move(annonce.rel), std::move(*cible), annonce.mtime, annonce.taille);

  for (;;) {
    auto trame = recevoir_trame_chiffree(t.canal);
    if (!trame) {
      t.ecriture.interrompre();
      return Erreur{fmt::format("Transfert interrompu : {}", trame.texte_erreur())};
    }
    if (trame->genre != static_cast<std::uint8_t>(GenreTrame::Donnees)) {
      // A closing message that cannot be read leaves the file incomplete.
      MessageTransfert cloture;
      if (auto lu = lire_membres(
              std::string_view(reinterpret_cast<const char*>(trame->donnees.data()), trame->donnees.size()),
              cles_message))
        cloture = message_transfert(std::move(*lu));
      t.ecriture.fermer(cloture.complet, std::move(cloture.hash));
      return succes();
    }
    const std::size_t n = trame->donnees.size();
    if (n > 0) t.ecriture.ecrire(prendre_trame(t.canal, t.ecriture.tampon_libre()), 1, n);
    t.progression.fait.fetch_add(n);
    if (auto r = t.ecriture.echec(); !r) return r;
  }
}

// Everything after "ok".
Resultat<void> recevoir_transfert(Transfert& t) {
  if (auto erreur = creer_dossiers(t.dossier)) return Erreur{erreur->texte};
  for (;;) {
    // A pause in what arrives: the small files held are written meanwhile.
    if (!trame_prete(t.canal)) t.ecriture.transmettre_petits();
    auto lu = recevoir_membres(t.canal, cles_message);
    if (!lu) return Erreur{fmt::format("Transfert interrompu : {}", lu.texte_erreur())};
    MessageTransfert message = message_transfert(std::move(*lu));
    if (message.t == "fichier") {
      if (auto r = recevoir_fichier(t, message); !r) return r;
      if (auto r = t.ecriture.echec(); !r) return r;
    } else if (message.t == "fin") {
      if (auto r = t.ecriture.terminer(); !r) return r;
      auto recu = texte_recu(t.ecriture.abimes());
      if (!recu) return Erreur{fmt::format("Transfert interrompu : {}", recu.texte_erreur())};
      // The answer may be long (the damaged list): an old PC that stops reading, or the end of the handle,
      // ends its sending rather than holding this thread. The time is the sending's alone.
      t.canal.socket.fixer_echeance(std::chrono::steady_clock::now() +
                                    std::chrono::milliseconds(std::min(t.delai_ms, delai_reponse_fin_ms)));
      t.canal.socket.fixer_annulation(&t.coupure);
      if (auto r = envoyer_texte_message(t.canal, *recu); !r)
        return Erreur{fmt::format("Transfert interrompu : {}", r.texte_erreur())};
      return succes();
    } else {
      return Erreur{"Message inattendu de l'ancien PC."};
    }
  }
}

// Puts a duplicate of the connection where a stop can cut it; false when the stop came first.
bool exposer_connexion(ConnexionEnCours& connexion, const std::atomic<bool>& arret, Socket& socket) {
  auto copie = dupliquer_socket(socket);
  connexion.avec([&](std::optional<Socket>& c) {
    if (copie) c = std::move(*copie);
  });
  // A stop raised before the duplicate was in place did not see it.
  return !arret.load();
}

void oublier_connexion(ConnexionEnCours& connexion) {
  connexion.avec([](std::optional<Socket>& c) { c.reset(); });
}

using Horloge = std::chrono::steady_clock;
using Instant = Horloge::time_point;

// An exchange message is 33 bytes: a first frame much longer is no such message.
constexpr std::size_t taille_premiere_trame_max = 1024;

enum class Etape {
  PremiereTrame,  // hello sent, the old PC's exchange message awaited
  EnFile,         // that message in hand, a place among the exchanges awaited
  Bonjour,        // this side's message sent, "bonjour" awaited
  AJuger,         // "bonjour" in hand, its turn awaited
};

// One connection before "ok". Its socket does not block: nothing the peer does holds the thread.
struct Candidat {
  Socket socket;  // moved into the channel once the keys exist
  std::optional<CanalChiffre> canal;
  std::string ip;
  Instant arrivee;
  Instant echeance;  // of what is awaited from the peer, or of the place awaited
  Etape etape = Etape::PremiereTrame;
  std::vector<unsigned char> trame;  // the frame being read: its 4-byte length, then its payload
  std::vector<unsigned char> message_pair;
  std::string code;  // the code in force when this side's exchange message was made
  bool fini = false;
  Socket& sock() { return canal ? canal->socket : socket; }
};

// Takes what has arrived of the frame awaited, never beyond it; true once it is whole. A stream that
// ended, a failure or a length above `charge_max` is an error.
Resultat<bool> lire_trame_en_cours(Socket& socket, std::vector<unsigned char>& trame, std::size_t charge_max) {
  for (;;) {
    std::size_t voulu = 4;
    if (trame.size() >= 4) {
      const std::uint32_t n = longueur_trame(trame.data());
      if (n > charge_max) return Erreur{texte_trame_invalide};
      voulu = 4 + std::size_t{n};
      if (trame.size() == voulu) return true;
    }
    const std::size_t avant = trame.size();
    trame.resize(voulu);
    auto lus = recevoir_sans_attendre(socket, std::span(trame).subspan(avant));
    if (!lus) return lus.erreur();
    trame.resize(avant + *lus);
    if (*lus == 0) return false;
  }
}

std::span<const unsigned char> charge_de(const std::vector<unsigned char>& trame) {
  return std::span(trame).subspan(4);
}

struct Appaire {
  CanalChiffre canal;
  nlohmann::json bonjour;
  std::string ip;
};

// The records shared with the caller, as the wait for a sender uses them.
struct Partages {
  const std::atomic<bool>& arret;
  Partage<std::string>& code_courant;
  std::atomic<std::uint32_t>& codes_faux;
  std::atomic<std::uint32_t>& ecartees;
  ConnexionEnCours& connexion;
  Progression& progression;
};

enum class Verdict { Appaire, CodeFaux, Refuse, Arret };

// A wrong code counts against the code in force; the fifth draws a new one.
void compter_code_faux(Partages& p) {
  if (p.codes_faux.fetch_add(1) >= 4) {
    p.code_courant.ecrire(code_appairage());
    p.codes_faux.store(0);
  }
}

// The "bonjour" of a candidate, in its turn: a wrong code, a refusal, or the sender, answered "ok" (its
// "bonjour" then in `lu`).
Verdict juger(Candidat& c, Partages& p, const ReglagesReception& reglages, nlohmann::json& lu) {
  // Made under a code drawn again since: it can neither win nor count against the new one.
  if (c.code != p.code_courant.lire()) return Verdict::Refuse;
  auto bonjour = ouvrir_message(*c.canal, charge_de(c.trame));
  if (!bonjour) {
    if (bonjour.genre_erreur() != GenreErreur::CodeIncorrect) return Verdict::Refuse;
    compter_code_faux(p);
    return Verdict::CodeFaux;
  }
  if (texte_ou(*bonjour, "t", "") != "bonjour") return Verdict::Refuse;
  Socket& socket = c.canal->socket;
  if (!exposer_connexion(p.connexion, p.arret, socket)) return Verdict::Arret;
  // "ok" is a few bytes: the socket takes them at once, or the peer is not reading.
  socket.fixer_echeance(Horloge::now() + std::chrono::milliseconds(reglages.delai_trame_appairage_ms));
  if (!envoyer_message(*c.canal, MessageSimple{"ok"})) {
    oublier_connexion(p.connexion);
    return Verdict::Refuse;
  }
  socket.fixer_echeance(std::nullopt);
  (void)mode_non_bloquant(socket, false);
  lu = std::move(*bonjour);
  return Verdict::Appaire;
}

std::chrono::milliseconds ms(int n) { return std::chrono::milliseconds(n); }

std::chrono::milliseconds jusqua(Instant fin, Instant maintenant) {
  return std::chrono::ceil<std::chrono::milliseconds>(fin - maintenant);
}

// This side's exchange message and the keys, for a candidate whose message is in hand.
bool echanger(Candidat& c, std::string code, const ReglagesReception& reglages, Instant maintenant) {
  c.code = std::move(code);
  auto debut = debut_spake2(c.code);
  if (!debut || !ecrire_trame(c.socket, debut->message)) return false;
  auto cle = fin_spake2(debut->etat, c.message_pair);
  if (!cle) return false;
  c.canal = ouvrir_canal_nouveau_pc(std::move(c.socket), *cle);
  c.etape = Etape::Bonjour;
  c.trame.clear();
  c.echeance =
      std::min(maintenant + ms(reglages.delai_trame_appairage_ms), c.arrivee + ms(reglages.delai_appairage_ms));
  return true;
}

// Reads what a ready candidate has sent; its frame, once whole, moves it on.
void lire_candidat(Candidat& c, const ReglagesReception& reglages) {
  const bool premiere = c.etape == Etape::PremiereTrame;
  auto entiere = lire_trame_en_cours(c.sock(), c.trame, premiere ? taille_premiere_trame_max : taille_trame_max);
  if (!entiere) {
    c.fini = true;  // closed, failed or too long: not counted
    return;
  }
  if (!*entiere) return;
  if (premiere) {
    c.message_pair.assign(c.trame.begin() + 4, c.trame.end());
    c.trame.clear();
    c.etape = Etape::EnFile;
    c.echeance = c.arrivee + ms(reglages.delai_appairage_ms);
  } else {
    c.etape = Etape::AJuger;
  }
}

bool attend_le_pair(const Candidat& c) { return c.etape == Etape::PremiereTrame || c.etape == Etape::Bonjour; }
bool echange_en_cours(const Candidat& c) { return c.etape == Etape::Bonjour || c.etape == Etape::AJuger; }
bool avant_echange(const Candidat& c) { return c.etape == Etape::PremiereTrame || c.etape == Etape::EnFile; }

// Makes room for one more connection before its exchange. The address that holds the most of them gives
// up its oldest, still silent if it has one: a peer opening connections by the hundred only ever pushes
// out its own, never an old PC connecting from elsewhere.
void faire_place(std::vector<Candidat>& candidats, std::size_t max, const std::function<void(Candidat&)>& ecarter) {
  std::map<std::string_view, std::size_t> par_adresse;
  std::size_t restants = 0;
  for (const auto& c : candidats)
    if (!c.fini && avant_echange(c)) {
      ++par_adresse[c.ip];
      ++restants;
    }
  if (restants < max) return;
  std::string_view adresse;
  std::size_t plus = 0;
  for (const auto& [ip, n] : par_adresse)
    if (n > plus) {
      plus = n;
      adresse = ip;
    }
  for (Etape e : {Etape::PremiereTrame, Etape::EnFile}) {
    auto it = std::find_if(candidats.begin(), candidats.end(),
                           [&](const Candidat& c) { return !c.fini && c.etape == e && c.ip == adresse; });
    if (it != candidats.end()) {
      ecarter(*it);
      return;
    }
  }
}

// Waits for one old PC to pair: every connection is taken at once and sent the hello; the exchanges
// proceed side by side, a few at a time; after a wrong code the next "bonjour" waits its turn. The sender,
// or absent when the stop came first or the listener died (its outcome then stored).
std::optional<Appaire> attendre_expediteur(Socket& ecouteur, Partages& p, const ReglagesReception& reglages) {
  const auto salut = ecrire_json_compact(MessageSalut{app_protocole, nom_machine()});
  if (!salut) {
    terminer_progression(p.progression, salut.texte_erreur());
    return std::nullopt;
  }
  const std::span<const unsigned char> octets_salut = octets_texte(*salut);
  std::vector<Candidat> candidats;  // in order of arrival
  Instant prochain_jugement = Horloge::now();
  Instant reprise_ecoute = Horloge::now();  // after a failed accept, the listener rests a while
  const std::function<void(Candidat&)> ecarter = [&](Candidat& c) {
    c.fini = true;
    p.ecartees.fetch_add(1);
  };
  auto retirer_finis = [&] { std::erase_if(candidats, [](const Candidat& c) { return c.fini; }); };
  for (;;) {
    if (p.arret.load()) return std::nullopt;
    retirer_finis();
    Instant maintenant = Horloge::now();
    for (auto& c : candidats)
      if (c.etape != Etape::AJuger && c.echeance <= maintenant) ecarter(c);
    retirer_finis();

    // The oldest "bonjour", once its turn has come.
    if (maintenant >= prochain_jugement) {
      auto it = std::find_if(candidats.begin(), candidats.end(),
                             [](const Candidat& c) { return c.etape == Etape::AJuger; });
      if (it != candidats.end()) {
        nlohmann::json bonjour;
        const Verdict v = juger(*it, p, reglages, bonjour);
        if (v == Verdict::Arret) return std::nullopt;
        if (v == Verdict::Appaire) return Appaire{std::move(*it->canal), std::move(bonjour), it->ip};
        if (v == Verdict::CodeFaux) prochain_jugement = Horloge::now() + ms(reglages.pause_code_faux_ms);
        candidats.erase(it);
        continue;
      }
    }

    // Exchanges started, oldest first, while there is room.
    auto en_cours = static_cast<std::size_t>(std::count_if(candidats.begin(), candidats.end(), echange_en_cours));
    for (auto& c : candidats) {
      if (en_cours >= reglages.appairages_simultanes) break;
      if (c.etape != Etape::EnFile) continue;
      if (echanger(c, p.code_courant.lire(), reglages, maintenant))
        ++en_cours;
      else
        c.fini = true;
    }
    retirer_finis();

    // Waits for a connection, a frame, a deadline, the turn of a "bonjour" or the next look at the stop flag.
    auto attente = ms(reglages.pause_attente_ms);
    const bool ecoute = maintenant >= reprise_ecoute;
    if (!ecoute) attente = std::min(attente, jusqua(reprise_ecoute, maintenant));
    std::vector<SocketSurveillee> surveillees;
    std::vector<Candidat*> lus;
    if (ecoute) surveillees.push_back({&ecouteur});
    for (auto& c : candidats) {
      attente = std::min(attente, jusqua(c.etape == Etape::AJuger ? prochain_jugement : c.echeance, maintenant));
      if (!attend_le_pair(c)) continue;
      surveillees.push_back({&c.sock()});
      lus.push_back(&c);
    }
    auto prets = attendre_sockets(surveillees, static_cast<int>(std::max<std::int64_t>(attente.count(), 0)));
    if (!prets) {
      dormir(reglages.pause_attente_ms);
      continue;
    }
    const std::size_t premier_lu = ecoute ? 1 : 0;
    for (std::size_t i = 0; i < lus.size(); ++i)
      if (surveillees[premier_lu + i].prete) lire_candidat(*lus[i], reglages);
    if (!ecoute || !surveillees[0].prete) continue;

    // Every connection pending, each sent the hello at once.
    maintenant = Horloge::now();
    for (;;) {
      auto acceptee = accepter_connexion(ecouteur);
      if (!acceptee) {
        // A listener that no longer listens will never pair: the reception ends with its failure.
        if (!ecoute_active(ecouteur)) {
          terminer_progression(p.progression,
                               fmt::format("La réception s'est arrêtée : le port {} n'écoute plus ({}).",
                                           reglages.adresse.port, acceptee.texte_erreur()));
          return std::nullopt;
        }
        reprise_ecoute = maintenant + ms(reglages.pause_attente_ms);
        break;
      }
      if (!acceptee->has_value()) break;
      ConnexionAcceptee& a = **acceptee;
      if (a.ip.empty()) continue;  // neither IPv4 nor IPv6
      (void)mode_non_bloquant(a.socket, true);
      (void)sans_delai_envoi(a.socket);
      if (!ecrire_trame(a.socket, octets_salut)) continue;
      faire_place(candidats, reglages.connexions_en_attente, ecarter);
      Candidat c;
      c.socket = std::move(a.socket);
      c.ip = std::move(a.ip);
      c.arrivee = maintenant;
      c.echeance = maintenant + ms(std::min(reglages.delai_trame_appairage_ms, reglages.delai_appairage_ms));
      candidats.push_back(std::move(c));
    }
  }
}

// Run as another user than the owner of the place it goes (root, for a person's home), a reception leaves
// there no folder or file of the program's user: the folders it makes, and what it writes in them, are given
// to the owner of the nearest folder already there when it ends, whatever its outcome. A folder that was
// already there is left as it is.
class DossierRendu {
 public:
  explicit DossierRendu(const fs::path& dossier) {
    const fs::path existant = lieu_existant(dossier, &premier_cree_);
    if (!premier_cree_.empty()) proprietaire_ = proprietaire_autre(existant);
  }
  ~DossierRendu() {
    if (proprietaire_) donner_arbre_a(premier_cree_, *proprietaire_);
  }
  DossierRendu(const DossierRendu&) = delete;
  DossierRendu& operator=(const DossierRendu&) = delete;

 private:
  fs::path premier_cree_;
  std::optional<Proprietaire> proprietaire_;
};

void reception_directe(fs::path dossier, std::shared_ptr<std::atomic<bool>> arret, Socket ecouteur,
                       std::shared_ptr<Partage<std::string>> code_courant, std::shared_ptr<Expediteur> expediteur,
                       ProgressionPartagee progression, std::shared_ptr<std::atomic<std::uint32_t>> codes_faux,
                       std::shared_ptr<std::atomic<std::uint32_t>> ecartees,
                       std::shared_ptr<ConnexionEnCours> connexion, std::shared_ptr<ReveilBalise> reveil_balise,
                       std::shared_ptr<std::atomic<bool>> coupure, ReglagesReception reglages) {
  Partages partages{*arret, *code_courant, *codes_faux, *ecartees, *connexion, *progression};
  // The new PC waits for the old one, then receives for hours at times, with nobody at its keyboard.
  std::optional<GardeEveil> eveil(std::in_place);
  // Ready before a sender comes, rather than on its first frame.
  preparer_aead();
  auto appaire = attendre_expediteur(ecouteur, partages, reglages);
  if (!appaire) return;
  std::optional<CanalChiffre> canal = std::move(appaire->canal);
  const nlohmann::json bonjour = std::move(appaire->bonjour);
  const std::string ip = std::move(appaire->ip);

  delai_reception_transfert(canal->socket, reglages.delai_transfert_ms);
  lire_en_continu(*canal);
  std::uint64_t total = 0;
  if (auto it = bonjour.find("total"); it != bonjour.end() && it->is_number_unsigned()) total = it->get<std::uint64_t>();
  expediteur->ecrire(fmt::format("{} ({})", texte_ou(bonjour, "pc", "?"), ip));
  reveil_balise->lever();  // paired: no more beacons
  progression->total.store(total);

  std::optional<std::string> issue;
  {
    // Given once the writing threads are done, before the outcome is stored.
    const DossierRendu rendu(dossier);
    EcritureRecue ecriture;
    Transfert t{*canal, dossier, *progression, ecriture, *coupure, reglages.delai_transfert_ms};
    if (auto r = recevoir_transfert(t); !r) issue = r.texte_erreur();
    // The files handed over are written, or found failed, before the damaged list is. A write that failed
    // (a full disk) is the cause, even when the wait for the old PC failed before it was seen.
    const auto fin_ecriture = ecriture.terminer();
    if (!fin_ecriture) issue = fin_ecriture.texte_erreur();
    ecrire_incomplets(dossier, ecriture.abimes(), !issue);
    canal.reset();  // closes the connection and zeroes both keys
    oublier_connexion(*connexion);
  }
  // Once the outcome is stored, the process may end before this thread does: nothing of the transfer,
  // its threads included, is left by then.
  liberer_aead_du_fil();
  eveil.reset();
  terminer_progression(*progression, std::move(issue));
}

}  // namespace

void delai_reception_transfert(Socket& socket, int delai_ms) { (void)fixer_delai_reception(socket, delai_ms); }

namespace {

// Hands each component of a received "rel" that counts to `garder` ("" and "." left aside); false at the
// first one refused, or when none counts.
template <class Garder> bool composants_recus(std::string_view rel, Garder&& garder) {
  bool un = false;
  std::size_t debut = 0;
  while (debut <= rel.size()) {
    std::size_t fin = rel.find_first_of("\\/", debut);
    if (fin == std::string_view::npos) fin = rel.size();
    const std::string_view composant = rel.substr(debut, fin - debut);
    debut = fin + 1;
    if (composant.empty() || composant == ".") continue;
    if (defaut_composant(composant, {.vide_ou_point = true, .texte_libre = true}) != DefautComposant::Aucun)
      return false;
    garder(composant);
    un = true;
  }
  return un;
}

}  // namespace

bool chemin_recu_accepte(std::string_view rel) {
  return composants_recus(rel, [](std::string_view) {});
}

std::optional<fs::path> chemin_recu(const fs::path& dossier, std::string_view rel) {
  // The components kept, joined by '/', then made a path once: a path grown component by component
  // parses itself again at each one.
  std::string relatif;
  relatif.reserve(rel.size());
  const bool accepte = composants_recus(rel, [&](std::string_view composant) {
    if (!relatif.empty()) relatif += '/';
    relatif += composant;
  });
  if (!accepte) return std::nullopt;
  fs::path chemin = chemin_utf8(relatif);
  chemin.make_preferred();  // Windows' own separator, as the components appended one by one had
  return dossier / chemin;
}

Resultat<ReceptionReseau> demarrer_reception(const fs::path& dossier, ProgressionPartagee progression,
                                             ReglagesReception reglages) {
  auto ecouteur = ecouter_tcp(reglages.adresse, 128);
  if (!ecouteur)
    return Erreur{fmt::format("Impossible d'ouvrir le port {} : {}", reglages.adresse.port, ecouteur.texte_erreur())};
  (void)mode_non_bloquant(*ecouteur, true);

  ReceptionReseau r;
  r.dossier = dossier;
  r.code_courant = std::make_shared<Partage<std::string>>();
  r.code_courant->ecrire(code_appairage());
  r.codes_faux = std::make_shared<std::atomic<std::uint32_t>>(0);
  r.connexions_ecartees = std::make_shared<std::atomic<std::uint32_t>>(0);
  r.expediteur = std::make_shared<Expediteur>();
  r.arret = std::make_shared<std::atomic<bool>>(false);

  r.fils = std::make_unique<FilsReception>();
  r.fils->arret = r.arret;
  r.fils->connexion = std::make_shared<ConnexionEnCours>();
  r.fils->reveil_balise = std::make_shared<ReveilBalise>();
  if (reglages.avec_balise)
    r.fils->balise = std::thread(balise_decouverte, r.arret, r.expediteur, reglages.balise, r.fils->reveil_balise);
  r.fils->reception = std::thread(reception_directe, dossier, r.arret, std::move(*ecouteur), r.code_courant,
                                  r.expediteur, std::move(progression), r.codes_faux, r.connexions_ecartees,
                                  r.fils->connexion, r.fils->reveil_balise, r.fils->coupure, reglages);
  return r;
}

namespace {

// Wakes the reception thread out of any wait on the connection in progress.
void couper_connexion(ConnexionEnCours& connexion) {
  connexion.avec([](std::optional<Socket>& c) {
    if (c) couper_reception(*c);
  });
}

}  // namespace

FilsReception::~FilsReception() {
  if (arret) arret->store(true);
  if (coupure) coupure->store(true);
  if (reveil_balise) reveil_balise->lever();
  if (connexion) couper_connexion(*connexion);
  if (reception.joinable()) reception.join();
  if (balise.joinable()) balise.join();
}

void arreter_reception(ReceptionReseau& reception) { reception.fils.reset(); }

void couper_transfert(ReceptionReseau& reception) {
  if (!reception.fils || !reception.fils->coupure || reception.fils->coupure->exchange(true)) return;
  if (reception.fils->connexion) couper_connexion(*reception.fils->connexion);
}
