#include "commun/commandes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commun/cp850.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "plateforme/arret_programme.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_exclusif.h"
#include "plateforme/processus.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace {

using horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto periode_sondage = 100ms;
constexpr int attente_lecture_ms = 100;
// How long the readers still wait for output once the child is gone: a program that it started may
// hold the pipes open for ever.
constexpr auto attente_apres_fin = 3s;
// How long the runner still waits for a child killed at its time-out. A privileged child (pkexec) is not
// the runner's to kill: it ends by the time-out run inside it, at most 10 s after its TERM.
constexpr auto grace_apres_delai = 20s;
constexpr auto periode_grace = 10ms;
constexpr std::size_t taille_tampon = 64 * 1024;

// Tells the readers when the child is gone (and when to stop at once).
struct FinEnfant {
  std::atomic<bool> partie{false};
  std::atomic<horloge::rep> instant{0};
  std::atomic<bool> arret{false};

  void signaler() {
    instant.store(horloge::now().time_since_epoch().count());
    partie.store(true);
  }
  bool lecture_finie() const {
    if (arret.load()) return true;
    if (!partie.load()) return false;
    horloge::time_point fin{horloge::duration{instant.load()}};
    return horloge::now() - fin >= attente_apres_fin;
  }
};

void lire_jusqu_a_la_fin(Tube& tube, std::string& octets, const FinEnfant& fin) {
  std::vector<char> tampon(taille_tampon);
  for (;;) {
    auto l = lire_tube(tube, tampon, attente_lecture_ms);
    if (l.issue == IssueLecture::Donnees) octets.append(tampon.data(), l.octets);
    if (l.issue == IssueLecture::Fin || l.issue == IssueLecture::Echec) break;
    if (fin.lecture_finie()) break;
  }
  tube.fermer();
}

struct Execution {
  std::int32_t code = 0;
  // Killed at its time-out (a child may also end with -2 itself: Windows exit codes are 32 bits).
  bool delai_depasse = false;
  bool arrete = false;  // killed because the caller's stop was raised
  std::string sortie;
  std::string erreur;
  std::optional<std::string> echec;  // the runner itself failed (no thread for the readers)
};

// Waits for the child's end and gives its code. With a time-out the child is polled every 100 ms and
// its tree killed at the time-out, or when its state cannot be read (-2, `delai_depasse` set), or once
// `arret` is raised (-2, `arrete` set).
std::int32_t attendre_fin(Processus& p, std::optional<std::uint64_t> delai_secondes, const std::atomic<bool>* arret,
                          Execution& x) {
  if (!delai_secondes) {
    auto e = attendre_processus(p);
    if (e.etat == Etat::Termine) return e.code;
    tuer_arbre_processus(p);
    attendre_processus(p);
    return -1;
  }
  auto debut = horloge::now();
  for (;;) {
    auto e = interroger_processus(p);
    if (e.etat == Etat::Termine) return e.code;
    if (e.etat == Etat::Inconnu) break;
    if (arret && arret->load()) {
      x.arrete = true;
      break;
    }
    auto ecoule = std::chrono::duration_cast<std::chrono::seconds>(horloge::now() - debut).count();
    if (static_cast<std::uint64_t>(ecoule) >= *delai_secondes) break;
    std::this_thread::sleep_for(periode_sondage);
  }
  tuer_arbre_processus(p);
  const auto limite = horloge::now() + grace_apres_delai;
  while (interroger_processus(p).etat == Etat::EnCours) {
    if (horloge::now() >= limite) {
      abandonner_processus(p);  // collected in the background when it ends at last
      break;
    }
    std::this_thread::sleep_for(periode_grace);
  }
  if (!x.arrete) x.delai_depasse = true;
  return -2;
}

// Reads both pipes on two threads while waiting for the child; kills its tree at the time-out
// (code -2). Without a time-out it waits as long as the child runs.
Execution suivre_enfant(Processus& p, std::optional<std::uint64_t> delai_secondes,
                        const std::atomic<bool>* arret = nullptr) {
  Execution x;
  FinEnfant fin;
  std::thread lecteur_sortie, lecteur_erreur;
  try {
    lecteur_sortie = std::thread([&] { lire_jusqu_a_la_fin(p.sortie, x.sortie, fin); });
    lecteur_erreur = std::thread([&] { lire_jusqu_a_la_fin(p.erreur, x.erreur, fin); });
  } catch (const std::system_error& e) {
    fin.arret.store(true);
    if (lecteur_sortie.joinable()) lecteur_sortie.join();
    tuer_arbre_processus(p);
    attendre_processus(p);
    x.echec = erreur_systeme(e.code());
    return x;
  }

  x.code = attendre_fin(p, delai_secondes, arret, x);
  fin.signaler();
  lecteur_sortie.join();
  lecteur_erreur.join();
  // What the child left (exported secrets) is not taken further while the program is being ended.
  retenir_si_fin_programme();
  return x;
}

// A command run by pkexec is out of the runner's reach once started (it runs as another user): the
// time-out goes inside it, "timeout --kill-after=10 SECONDS" as the first word of the privileged command.
std::vector<std::string> avec_delai_interne(std::span<const std::string> commande, std::optional<std::uint64_t> delai) {
  std::vector<std::string> r(commande.begin(), commande.end());
  if (!delai || r.size() < 2 || chemin_utf8(r[0]).filename() != "pkexec") return r;
  // "timeout 0" would wait for ever.
  const std::string secondes = std::to_string(std::max<std::uint64_t>(*delai, 1));
  // By its full path: pkexec finds a bare name on the caller's search path, and runs it as root.
  r.insert(r.begin() + 1, {"/usr/bin/timeout", "--kill-after=10", secondes});
  return r;
}

// The inner "timeout" ends the privileged command with 124 (or 128 + KILL after its grace); when
// that happens once the time-out has passed, the command timed out, whichever limit struck first.
bool fin_par_delai_interne(std::int32_t code, bool enveloppee, horloge::duration ecoule, std::optional<std::uint64_t> delai) {
  return enveloppee && (code == 124 || code == 128 + 9) && delai &&
         ecoule >= std::chrono::seconds(std::max<std::uint64_t>(*delai, 1));
}

ResultatCommande executer_liste(std::span<const std::string> commande, std::optional<std::uint64_t> delai,
                                const std::optional<UtilisateurEnfant>& utilisateur = std::nullopt,
                                const std::atomic<bool>* arret = nullptr) {
  const auto ligne = avec_delai_interne(commande, delai);
  const bool enveloppee = ligne.size() != commande.size();
  retenir_si_fin_programme();
  const auto debut = horloge::now();
  auto d = utilisateur ? demarrer_processus_pour(*utilisateur, ligne) : demarrer_processus(ligne);
  if (!d.processus) return ResultatCommande{"", -1, d.echec.texte, Erreur{d.echec.texte, d.echec.genre}};
  auto x = suivre_enfant(*d.processus, delai, arret);
  if (x.echec) return ResultatCommande{"", -1, *x.echec};
  if (fin_par_delai_interne(x.code, enveloppee, horloge::now() - debut, delai)) {
    x.code = -2;
    x.delai_depasse = true;
  }
  ResultatCommande r{decoder_sortie_console(x.sortie), x.code, decoder_sortie_console(x.erreur)};
  if (x.delai_depasse) r.erreur += "délai dépassé";
  if (x.arrete) r.erreur += "arrêté";
  return r;
}

std::vector<std::string> en_textes(std::initializer_list<std::string_view> liste) {
  return std::vector<std::string>(liste.begin(), liste.end());
}

std::string interpreteur_powershell() {
  auto racine = variable_environnement("SystemRoot");
  std::filesystem::path chemin(racine && !racine->empty() ? *racine : std::string("C:\\Windows"));
  chemin = chemin / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
  std::error_code e;
  if (std::filesystem::is_regular_file(chemin, e)) return texte_natif_chemin(chemin);
  return "powershell";
}

}  // namespace

ResultatCommande executer_avec_delai(std::span<const std::string> commande, std::uint64_t delai_secondes,
                                     const std::optional<UtilisateurEnfant>& utilisateur) {
  return executer_liste(commande, delai_secondes, utilisateur);
}

ResultatCommande executer_avec_delai(std::initializer_list<std::string_view> commande, std::uint64_t delai_secondes,
                                     const std::optional<UtilisateurEnfant>& utilisateur) {
  return executer_liste(en_textes(commande), delai_secondes, utilisateur);
}

ResultatCommande executer_avec_arret(std::span<const std::string> commande, std::uint64_t delai_secondes,
                                     const std::atomic<bool>& arret) {
  return executer_liste(commande, delai_secondes, std::nullopt, &arret);
}

ResultatCommande executer_sortie(std::string_view programme, std::string_view a1, std::string_view a2,
                                 std::string_view a3, std::string_view a4) {
  return executer_liste(en_textes({programme, a1, a2, a3, a4}), std::nullopt);
}

SortieCommande executer_commande(std::span<const std::string> commande) {
  retenir_si_fin_programme();
  auto d = demarrer_processus(commande);
  if (!d.processus) {
    if (d.echec.genre == GenreErreur::ProgrammeIntrouvable)
      return SortieCommande{127, "introuvable", Erreur{"introuvable", GenreErreur::ProgrammeIntrouvable}};
    return SortieCommande{1, d.echec.texte, Erreur{d.echec.texte}};
  }
  auto x = suivre_enfant(*d.processus, std::nullopt);
  if (x.echec) return SortieCommande{1, *x.echec, Erreur{*x.echec}};
  return SortieCommande{x.code, utf8_avec_remplacement(x.sortie) + utf8_avec_remplacement(x.erreur)};
}

SortieCommande executer_commande(std::initializer_list<std::string_view> commande) {
  return executer_commande(en_textes(commande));
}

SortieCommande lancer_powershell(std::string_view script, std::uint64_t delai_secondes) {
  retenir_si_fin_programme();
  auto chemin =
      dossier_temporaire() / fmt::format("kvt_mig_{}_{}.ps1", identifiant_processus(), hex_aleatoire(4));
  std::string contenu =
      "\xEF\xBB\xBF"
      "$ErrorActionPreference='SilentlyContinue'\r\n"
      "$ProgressPreference='SilentlyContinue'\r\n"
      "try{[Console]::OutputEncoding=[Text.Encoding]::UTF8}catch{}\r\n";
  contenu.append(script);
  if (!creer_fichier_exclusif(chemin, contenu)) return SortieCommande{-1, ""};

  std::vector<std::string> commande{interpreteur_powershell(), "-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                    "Bypass",                  "-File",      texte_natif_chemin(chemin)};
  auto r = executer_avec_delai(commande, delai_secondes);
  std::error_code e;
  std::filesystem::remove(chemin, e);
  // The console set to UTF-8 may start a redirected stream with its byte order mark: not part of the text
  // (left there, it spoils the first column name of a table).
  for (auto* flux : {&r.sortie, &r.erreur})
    if (flux->starts_with("\xEF\xBB\xBF")) flux->erase(0, 3);
  return SortieCommande{r.code, r.sortie + r.erreur, std::move(r.echec)};
}

std::string decoder_sortie_console(std::string_view octets) {
  if (utf8_valide(octets)) return std::string(octets);
  return cp850_vers_utf8(octets);
}
