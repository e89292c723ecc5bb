#include "reseau/reception.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "plateforme/flux_fichier.h"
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

void dormir(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Sleeps in short steps, waking early when `arret` goes up.
void dormir_sauf_arret(const std::atomic<bool>& arret, int ms) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!arret.load() && std::chrono::steady_clock::now() < fin) dormir(std::min(ms, 50));
}

std::string texte_ou(const nlohmann::json& objet, const char* cle, std::string defaut) {
  if (!objet.is_object()) return defaut;
  auto it = objet.find(cle);
  return it != objet.end() && it->is_string() ? it->get<std::string>() : defaut;
}

enum class IssueAppairage { Appaire, CodeFaux, Abandon };

struct Appairage {
  IssueAppairage issue = IssueAppairage::Abandon;
  std::optional<CanalChiffre> canal;
  nlohmann::json bonjour;
};

// Steps from the hello to "ok" on one accepted connection.
Appairage appairer(Socket socket, const std::string& code, const ReglagesReception& reglages) {
  Appairage a;
  (void)mode_non_bloquant(socket, false);
  // One deadline for the whole exchange: a peer that trickles its bytes does not hold the only pairing
  // slot any longer.
  socket.fixer_echeance(std::chrono::steady_clock::now() + std::chrono::milliseconds(reglages.delai_appairage_ms));
  (void)sans_delai_envoi(socket);

  auto salut = ecrire_json_compact(MessageSalut{app_protocole, nom_machine()});
  if (!salut || !ecrire_trame(socket, octets_texte(*salut))) return a;
  auto message_pair = lire_trame(socket);
  if (!message_pair) return a;
  auto debut = debut_spake2(code);
  if (!debut || !ecrire_trame(socket, debut->message)) return a;
  auto cle = fin_spake2(debut->etat, *message_pair);
  if (!cle) return a;

  CanalChiffre canal = ouvrir_canal_nouveau_pc(std::move(socket), *cle);
  auto bonjour = recevoir_message(canal);
  if (!bonjour) {
    if (bonjour.genre_erreur() == GenreErreur::CodeIncorrect) a.issue = IssueAppairage::CodeFaux;
    return a;
  }
  if (texte_ou(*bonjour, "t", "") != "bonjour") return a;
  if (!envoyer_message(canal, MessageSimple{"ok"})) return a;
  canal.socket.fixer_echeance(std::nullopt);
  a.issue = IssueAppairage::Appaire;
  a.bonjour = std::move(*bonjour);
  a.canal = std::move(canal);
  return a;
}

// Writes the damaged list, lines joined by CR LF; a failure is ignored.
void ecrire_incomplets(const fs::path& dossier, const std::vector<std::string>& abimes) {
  if (abimes.empty()) return;
  std::string texte;
  for (std::size_t i = 0; i < abimes.size(); ++i) {
    if (i) texte += "\r\n";
    texte += abimes[i];
  }
  // Never written through a link planted under that name.
  (void)ecrire_fichier_entier(dossier / nom_fichiers_incomplets, octets_texte(texte));
}

struct Transfert {
  CanalChiffre& canal;
  fs::path dossier;
  Progression& progression;
  EcritureRecue& ecriture;
};

// One file, from its "fichier" message to its closing message; its bytes go to the writing thread.
// A failure ends the transfer.
Resultat<void> recevoir_fichier(Transfert& t, const nlohmann::json& annonce) {
  const std::string rel = texte_ou(annonce, "rel", "");
  double mtime = 0;
  if (auto it = annonce.find("mtime"); it != annonce.end() && it->is_number()) mtime = it->get<double>();

  auto cible = chemin_recu(t.dossier, rel);
  if (!cible) return Erreur{fmt::format("Chemin refusé : {}", rel)};
  t.progression.detail.ecrire(rel);
  std::uint64_t taille = 0;
  if (auto it = annonce.find("taille"); it != annonce.end() && it->is_number_unsigned()) taille = it->get<std::uint64_t>();
  t.ecriture.ouvrir(rel, std::move(*cible), mtime, taille);

  for (;;) {
    auto trame = recevoir_trame_chiffree(t.canal);
    if (!trame) {
      t.ecriture.interrompre();
      return Erreur{fmt::format("Transfert interrompu : {}", trame.texte_erreur())};
    }
    if (trame->genre != static_cast<std::uint8_t>(GenreTrame::Donnees)) {
      nlohmann::json cloture;
      auto lu = lire_json<nlohmann::json>(
          std::string_view(reinterpret_cast<const char*>(trame->donnees.data()), trame->donnees.size()));
      if (lu) cloture = std::move(*lu);
      const bool complet = cloture.is_object() && cloture.contains("complet") && cloture["complet"] == true;
      t.ecriture.fermer(complet, texte_ou(cloture, "hash", ""));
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
  std::error_code ec;
  fs::create_directories(t.dossier, ec);
  if (ec) return Erreur{erreur_systeme(ec)};
  for (;;) {
    auto message = recevoir_message(t.canal);
    if (!message) return Erreur{fmt::format("Transfert interrompu : {}", message.texte_erreur())};
    const std::string genre = texte_ou(*message, "t", "");
    if (genre == "fichier") {
      if (auto r = recevoir_fichier(t, *message); !r) return r;
      if (auto r = t.ecriture.echec(); !r) return r;
    } else if (genre == "fin") {
      if (auto r = t.ecriture.terminer(); !r) return r;
      if (auto r = envoyer_message(t.canal, MessageRecu{t.ecriture.abimes(), "recu"}); !r)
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

void reception_directe(fs::path dossier, std::shared_ptr<std::atomic<bool>> arret, Socket ecouteur,
                       std::shared_ptr<Partage<std::string>> code_courant, std::shared_ptr<Expediteur> expediteur,
                       ProgressionPartagee progression, std::shared_ptr<std::atomic<std::uint32_t>> codes_faux,
                       std::shared_ptr<ConnexionEnCours> connexion, ReglagesReception reglages) {
  std::optional<CanalChiffre> canal;
  nlohmann::json bonjour;
  std::string ip;
  for (;;) {
    if (arret->load()) return;
    auto acceptee = accepter_connexion(ecouteur);
    if (!acceptee) {
      // A listener that no longer listens will never pair: the reception ends with its failure.
      if (!ecoute_active(ecouteur)) {
        terminer_progression(*progression, fmt::format("La réception s'est arrêtée : le port {} n'écoute plus ({}).",
                                                       reglages.adresse.port, acceptee.texte_erreur()));
        return;
      }
      dormir(reglages.pause_attente_ms);
      continue;
    }
    if (!acceptee->has_value()) {
      attendre_connexion(ecouteur, reglages.pause_attente_ms);  // wakes as soon as a sender connects
      continue;
    }
    if ((*acceptee)->ip.empty()) {  // neither IPv4 nor IPv6
      dormir(reglages.pause_attente_ms);
      continue;
    }
    if (!exposer_connexion(*connexion, *arret, (*acceptee)->socket)) return;
    const std::string code = code_courant->lire();
    Appairage a = appairer(std::move((*acceptee)->socket), code, reglages);
    if (a.issue != IssueAppairage::Appaire) oublier_connexion(*connexion);
    if (a.issue == IssueAppairage::Appaire) {
      canal = std::move(a.canal);
      bonjour = std::move(a.bonjour);
      ip = (*acceptee)->ip;
      break;
    }
    if (a.issue == IssueAppairage::CodeFaux) {
      if (codes_faux->fetch_add(1) >= 4) {
        code_courant->ecrire(code_appairage());
        codes_faux->store(0);
      }
      dormir_sauf_arret(*arret, reglages.pause_code_faux_ms);
    }
  }

  delai_reception_transfert(canal->socket, reglages.delai_transfert_ms);
  lire_en_continu(*canal);
  std::uint64_t total = 0;
  if (auto it = bonjour.find("total"); it != bonjour.end() && it->is_number_unsigned()) total = it->get<std::uint64_t>();
  expediteur->ecrire(fmt::format("{} ({})", texte_ou(bonjour, "pc", "?"), ip));
  progression->total.store(total);

  std::optional<std::string> issue;
  {
    EcritureRecue ecriture;
    Transfert t{*canal, dossier, *progression, ecriture};
    if (auto r = recevoir_transfert(t); !r) issue = r.texte_erreur();
    // The files handed over are written, or found failed, before the damaged list is.
    const auto fin_ecriture = ecriture.terminer();
    if (!issue && !fin_ecriture) issue = fin_ecriture.texte_erreur();
    ecrire_incomplets(dossier, ecriture.abimes());
    canal.reset();  // closes the connection and zeroes both keys
    oublier_connexion(*connexion);
  }
  // Once the outcome is stored, the process may end before this thread does: nothing of the transfer,
  // its threads included, is left by then.
  liberer_aead_du_fil();
  terminer_progression(*progression, std::move(issue));
}

}  // namespace

void delai_reception_transfert(Socket& socket, int delai_ms) { (void)fixer_delai_reception(socket, delai_ms); }

std::optional<fs::path> chemin_recu(const fs::path& dossier, std::string_view rel) {
  fs::path chemin = dossier;
  bool un_composant = false;
  std::size_t debut = 0;
  while (debut <= rel.size()) {
    std::size_t fin = rel.find_first_of("\\/", debut);
    if (fin == std::string_view::npos) fin = rel.size();
    const std::string_view composant = rel.substr(debut, fin - debut);
    debut = fin + 1;
    if (composant.empty() || composant == ".") continue;
    if (defaut_composant(composant, {.vide_ou_point = true, .texte_libre = true}) != DefautComposant::Aucun)
      return std::nullopt;
    chemin /= chemin_utf8(composant);
    un_composant = true;
  }
  if (!un_composant) return std::nullopt;
  return chemin;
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
  r.expediteur = std::make_shared<Expediteur>();
  r.arret = std::make_shared<std::atomic<bool>>(false);

  r.fils = std::make_unique<FilsReception>();
  r.fils->arret = r.arret;
  r.fils->connexion = std::make_shared<ConnexionEnCours>();
  if (reglages.avec_balise) r.fils->balise = std::thread(balise_decouverte, r.arret, r.expediteur, reglages.balise);
  r.fils->reception = std::thread(reception_directe, dossier, r.arret, std::move(*ecouteur), r.code_courant,
                                  r.expediteur, std::move(progression), r.codes_faux, r.fils->connexion, reglages);
  return r;
}

FilsReception::~FilsReception() {
  if (arret) arret->store(true);
  if (connexion) connexion->avec([](std::optional<Socket>& c) {
      if (c) couper_reception(*c);
    });
  if (reception.joinable()) reception.join();
  if (balise.joinable()) balise.join();
}

void arreter_reception(ReceptionReseau& reception) { reception.fils.reset(); }
