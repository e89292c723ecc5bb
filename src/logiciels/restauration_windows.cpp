#include "logiciels/restauration_windows.h"

#include <array>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "logiciels/winget.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t longueur_max_ligne = 140;
constexpr std::size_t longueur_max_echec = 160;
// How long one wait for winget's output lasts before the cancel flag is looked at again.
constexpr int attente_sortie_ms = 100;

ResultatLogiciel resultat(const Paquet& p, std::uint8_t statut, std::string detail) {
  return ResultatLogiciel{p.nom, p.id, p.version, p.source, statut, std::move(detail)};
}

// Output lines of one winget run: the current line, the detail text of each shown one.
struct LignesWinget {
  const Paquet& paquet;
  Progression& progression;
  std::string courante;
  std::string derniere;

  void octet(char c) {
    if (c == '\n' || c == '\r')
      finir();
    else
      courante.push_back(c);
  }
  void finir() {
    const std::string decodee = utf8_avec_remplacement(courante);
    courante.clear();
    const std::string_view ligne = rogner(decodee);
    if (!ligne_winget_affichee(ligne)) return;
    fixer_statut_partage(progression,
                         fmt::format("{} — {}", paquet.id, premiers_caracteres(ligne, longueur_max_ligne)));
    derniere = std::string(ligne);
  }
};

// Reads what the error pipe holds without waiting; false once it has ended.
bool vider_erreurs(Tube& erreur) {
  std::array<char, 4096> tampon;
  for (;;) {
    const Lecture l = lire_tube(erreur, tampon, 0);
    if (l.issue == IssueLecture::Donnees) continue;
    return l.issue == IssueLecture::Attente;
  }
}

}  // namespace

std::string texte_etape_installation(const Paquet& paquet, std::size_t numero, std::size_t nombre) {
  return fmt::format("Installation : {}  ({} sur {})", paquet.nom.empty() ? paquet.id : paquet.nom, numero, nombre);
}

std::vector<std::string> commande_installation_winget(const fs::path& winget, const Paquet& paquet) {
  return {texte_chemin(winget),
          "install",
          "--id",
          paquet.id,
          "--exact",
          "--silent",
          "--accept-package-agreements",
          "--accept-source-agreements",
          "--disable-interactivity",
          "--source",
          egal_sans_casse_ascii(paquet.source, "msstore") ? "msstore" : "winget"};
}

bool ligne_winget_affichee(std::string_view ligne) {
  if (ligne.empty()) return false;
  if (ligne.find("█") != std::string_view::npos || ligne.find("▒") != std::string_view::npos) return false;
  return ligne.find_first_not_of(" -\\|/") != std::string_view::npos;
}

ResultatLogiciel issue_installation(const Paquet& paquet, std::int32_t code, std::string_view derniere_ligne) {
  if (code == 0) return resultat(paquet, statut_installe, "");
  if (code == code_winget_deja_installe || code == code_winget_deja_installe_2)
    return resultat(paquet, statut_deja_installe, "déjà installé");
  return resultat(paquet, statut_echec,
                  fmt::format("code {} — {}", code, premiers_caracteres(derniere_ligne, longueur_max_echec)));
}

ResultatLogiciel installer_paquet_winget(const Paquet& paquet, Progression& progression) {
  const auto winget = chemin_winget();
  if (!winget) return resultat(paquet, statut_echec, "winget absent");

  DemarrageProcessus demarrage = demarrer_processus(commande_installation_winget(*winget, paquet));
  if (!demarrage.processus) return resultat(paquet, statut_echec, demarrage.echec.texte);
  Processus& processus = *demarrage.processus;

  auto annule = [&] {
    tuer_arbre_processus(processus);
    (void)attendre_processus(processus);
    return resultat(paquet, statut_echec, "annulé");
  };

  // Standard output one byte at a time; the error output is read and dropped so that winget never
  // blocks on it. The cancel flag is looked at before each byte and while the output is silent.
  LignesWinget lignes{paquet, progression, {}, {}};
  std::array<char, 4096> tampon;
  bool erreurs_ouvertes = true;
  for (;;) {
    if (progression.annuler.load()) return annule();
    const Lecture l = lire_tube(processus.sortie, tampon, attente_sortie_ms);
    if (erreurs_ouvertes) erreurs_ouvertes = vider_erreurs(processus.erreur);
    if (l.issue == IssueLecture::Attente) continue;
    if (l.issue != IssueLecture::Donnees) break;
    for (std::size_t i = 0; i < l.octets; ++i) {
      if (progression.annuler.load()) return annule();
      lignes.octet(tampon[i]);
    }
  }
  if (!lignes.courante.empty()) lignes.finir();
  // What winget still writes to its error output is not wanted: closing the pipe keeps the wait short.
  processus.erreur.fermer();

  const EtatProcessus fin = attendre_processus(processus);
  const std::int32_t code = fin.etat == Etat::Termine ? fin.code : -1;
  return issue_installation(paquet, code, lignes.derniere);
}

std::vector<ResultatLogiciel> installer_paquets_winget(const std::vector<Paquet>& paquets, Progression& progression) {
  std::vector<ResultatLogiciel> resultats;
  for (std::size_t i = 0; i < paquets.size() && !progression.annuler.load(); ++i) {
    fixer_texte_partage(progression, texte_etape_installation(paquets[i], i + 1, paquets.size()));
    resultats.push_back(installer_paquet_winget(paquets[i], progression));
    progression.fait.store(resultats.size());
  }
  return resultats;
}

void passer_aux_octets(Progression& progression, std::uint64_t total) {
  progression.en_elements.exchange(false);
  progression.fait.store(0);
  progression.total.store(total);
}
