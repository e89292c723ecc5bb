#include "reseau/envoi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commun/empreinte.h"
#include "commun/machine.h"
#include "plateforme/sockets.h"
#include "reseau/messages.h"
#include "reseau/spake2.h"
#include "reseau/trame.h"

namespace {

constexpr const char* texte_code_refuse =
    "Code refusé par le nouveau PC. Vérifie les 6 chiffres affichés sur son écran.";

bool texte_egal(const nlohmann::json& objet, const char* cle, std::string_view attendu) {
  if (!objet.is_object()) return false;
  auto it = objet.find(cle);
  return it != objet.end() && it->is_string() && it->get<std::string>() == attendu;
}

}  // namespace

Resultat<CanalChiffre> connecter_nouveau_pc(std::string_view adresse, std::string_view code, std::uint64_t total,
                                            const ReglagesEnvoi& reglages) {
  const std::string complete = adresse.find(':') != std::string_view::npos
                                   ? std::string(adresse)
                                   : fmt::format("{}:{}", adresse, port_transfert);
  auto cible = lire_adresse_socket(complete);
  if (!cible) return Erreur{fmt::format("Adresse invalide : {}", adresse)};

  auto socket = connecter_tcp(*cible, reglages.delai_connexion_ms);
  if (!socket)
    return Erreur{fmt::format("Impossible de joindre le nouveau PC ({}) : {}", texte_adresse_socket(*cible),
                              socket.texte_erreur())};
  (void)fixer_delai_reception(*socket, reglages.delai_reception_ms);
  (void)sans_delai_envoi(*socket);

  auto salut = lire_trame(*socket);
  if (!salut) return Erreur{fmt::format("Pas de réponse du nouveau PC : {}", salut.texte_erreur())};
  auto valeur = lire_json<nlohmann::json>(std::string_view(reinterpret_cast<const char*>(salut->data()), salut->size()));
  if (!valeur || !texte_egal(*valeur, "app", nom_application))
    return Erreur{"Ce PC n'attend pas une migration (ou utilise une autre version de Korvanet Migration)."};

  auto debut = debut_spake2(code);
  if (!debut) return debut.erreur();
  if (auto r = ecrire_trame(*socket, debut->message); !r) return r.erreur();
  auto message_pair = lire_trame(*socket);
  if (!message_pair) return Erreur{fmt::format("Connexion refusée : {}", message_pair.texte_erreur())};
  auto cle = fin_spake2(debut->etat, *message_pair);
  if (!cle) return Erreur{"Échange de clés impossible."};

  CanalChiffre canal = ouvrir_canal(std::move(*socket), *cle);
  if (auto r = envoyer_message(canal, MessageBonjour{nom_machine(), "bonjour", total}); !r) return r.erreur();
  auto reponse = recevoir_message(canal);
  if (!reponse || !texte_egal(*reponse, "t", "ok")) return Erreur{texte_code_refuse};
  return canal;
}

Resultat<std::vector<std::string>> terminer_envoi_canal(CanalChiffre& canal, const ReglagesEnvoi& reglages) {
  if (auto r = envoyer_message(canal, MessageSimple{"fin"}); !r) return r.erreur();
  (void)fixer_delai_reception(canal.socket, reglages.delai_recu_ms);
  auto reponse = recevoir_message(canal);
  if (!reponse) return Erreur{fmt::format("Le nouveau PC n'a pas confirmé la réception : {}", reponse.texte_erreur())};
  if (!texte_egal(*reponse, "t", "recu")) return Erreur{"Le nouveau PC n'a pas confirmé la réception."};
  std::vector<std::string> abimes;
  if (auto it = reponse->find("abimes"); it != reponse->end() && it->is_array())
    for (const auto& v : *it)
      if (v.is_string()) abimes.push_back(v.get<std::string>());
  return abimes;
}

IssueEnvoiFichier envoyer_fichier_canal(CanalChiffre& canal, std::string_view rel, const LectureSource& lire,
                                        std::uint64_t taille, double mtime, Progression& progression) {
  using Genre = EchecEnvoiFichier::Genre;
  auto interrompu = [](const Erreur& e) {
    return EchecEnvoiFichier{Genre::Fatale, fmt::format("Transfert interrompu : {}", e.texte)};
  };
  const std::optional<double> date = std::isfinite(mtime) ? std::optional<double>(mtime) : std::nullopt;
  if (auto r = envoyer_message(canal, MessageFichier{date, std::string(rel), "fichier", taille}); !r)
    return interrompu(r.erreur());
  if (progression.annuler.load()) return EchecEnvoiFichier{Genre::Annule, {}};

  // The file is read straight into the channel's frame buffers, a few frames at a time, which are
  // encrypted side by side and then sent in order.
  HacheurBlake3 hacheur;
  std::optional<std::string> echec_lecture;
  bool fin_source = false;
  std::array<std::size_t, trames_en_parallele> tailles{};
  while (!fin_source) {
    std::size_t nb = 0;
    while (nb < trames_en_parallele) {
      const std::span<unsigned char> zone = zone_donnees(canal, nb);
      auto lu = lire(zone);
      if (!lu) echec_lecture = lu.texte_erreur();
      if (!lu || *lu == 0) {
        fin_source = true;
        break;
      }
      tailles[nb] = std::min(*lu, zone.size());
      hacheur.ajouter(zone.first(tailles[nb]));
      ++nb;
    }
    if (nb == 0) break;
    if (auto r = chiffrer_zones(canal, GenreTrame::Donnees, std::span(tailles.data(), nb)); !r)
      return interrompu(r.erreur());
    for (std::size_t i = 0; i < nb; ++i) {
      if (auto r = envoyer_zone_chiffree(canal, i); !r) return interrompu(r.erreur());
      if (progression.annuler.load()) return EchecEnvoiFichier{Genre::Annule, {}};
      progression.fait.fetch_add(tailles[i]);
    }
  }
  const std::string empreinte = hacheur.empreinte_hex();
  if (auto r = envoyer_message(canal, MessageFinFichier{!echec_lecture, empreinte, "fin_fichier"}); !r)
    return interrompu(r.erreur());
  if (echec_lecture) return EchecEnvoiFichier{Genre::Source, *echec_lecture};
  return empreinte;
}

Resultat<void> envoyer_octets_canal(CanalChiffre& canal, std::string_view rel, std::span<const unsigned char> octets) {
  std::size_t position = 0;
  LectureSource lire = [&](std::span<unsigned char> tampon) -> Resultat<std::size_t> {
    const std::size_t n = std::min(tampon.size(), octets.size() - position);
    if (n) std::memcpy(tampon.data(), octets.data() + position, n);
    position += n;
    return n;
  };
  Progression a_part;
  auto issue = envoyer_fichier_canal(canal, rel, lire, octets.size(), 0, a_part);
  if (auto* echec = std::get_if<EchecEnvoiFichier>(&issue)) return Erreur{echec->texte};
  return succes();
}
