#include "reglages/restaurer_wifi.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sodium.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/machine.h"
#include "plateforme/arret_programme.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_exclusif.h"
#include "plateforme/systeme.h"
#include "secret/scelle.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view suffixe_scelle = ".chiffre";
constexpr std::string_view suffixe_xml = ".xml";
constexpr std::size_t longueur_max_refus = 120;

// The temporary folder of one call, open to its owner alone; removed with its content only when this call
// created it.
struct DossierWifiTemporaire {
  fs::path chemin;
  bool cree = false;
  std::string erreur;  // why it could not be made
  // The profiles hold their keys in clear: zero-filled before they go, by the guard too if the program is
  // ended meanwhile, and by the next start if it is killed (held meanwhile, another run leaves it alone).
  GardeDossierSecret garde;
  DossierWifiTemporaire()
      : chemin(dossier_temporaire() /
               fmt::format("{}{}", prefixe_dossier_wifi, hex_aleatoire(chiffres_dossier_wifi / 2))) {
    auto creation = creer_dossier_prive(chemin);
    cree = creation.ok();
    if (!cree) erreur = creation.texte_erreur();
    if (cree) garde = garder_dossier_secret(chemin);
  }
  ~DossierWifiTemporaire() {
    if (cree) effacer_dossier_secret(chemin);
  }
  DossierWifiTemporaire(const DossierWifiTemporaire&) = delete;
  DossierWifiTemporaire& operator=(const DossierWifiTemporaire&) = delete;
};

// Every entry of the folder, not recursive, sorted by name; nothing when it cannot be listed.
std::vector<fs::path> entrees_triees(const fs::path& dossier) {
  std::vector<fs::path> chemins;
  auto listing = ouvrir_listing(dossier);
  if (!listing) return chemins;
  while (auto chemin = chemins_du_dossier(*listing)) chemins.push_back(std::move(*chemin));
  std::sort(chemins.begin(), chemins.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return chemins;
}

// The file's bytes (a profile of the migration folder, sealed or not), or the failure's text.
Resultat<std::vector<unsigned char>> lire_octets(const fs::path& chemin, std::uint64_t taille_max) {
  auto texte = lire_fichier_entrant(chemin, taille_max);
  if (!texte) return texte.erreur();
  std::vector<unsigned char> octets(texte->begin(), texte->end());
  // A plain profile holds its key: no copy is left behind.
  if (!texte->empty()) sodium_memzero(texte->data(), texte->size());
  return octets;
}

// Written whole into a new file readable by its owner alone, or the failure's text.
Resultat<void> ecrire_profil_temporaire(const fs::path& chemin, const std::vector<unsigned char>& octets) {
  return creer_fichier_exclusif(chemin, std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
}

void effacer(std::vector<unsigned char>& octets) {
  if (!octets.empty()) sodium_memzero(octets.data(), octets.size());
}

std::string sans_suffixes(std::string nom, std::string_view suffixe) {
  while (nom.size() >= suffixe.size() && nom.compare(nom.size() - suffixe.size(), suffixe.size(), suffixe) == 0)
    nom.erase(nom.size() - suffixe.size());
  return nom;
}

}  // namespace

std::string nom_affiche_wifi(std::string_view nom_fichier) {
  const auto tiret = nom_fichier.find('-');
  if (tiret == std::string_view::npos) return std::string(nom_fichier);
  return sans_suffixes(std::string(nom_fichier), suffixe_xml).substr(tiret + 1);
}

std::string restaurer_wifi(const fs::path& dossier_wifi, const std::optional<std::string>& code,
                           Progression& progression) {
  DossierWifiTemporaire temporaire;
  std::vector<std::string> ajoutes;

  for (const fs::path& fichier : entrees_triees(dossier_wifi)) {
    // A cancel stops between two networks; the caller ends the restore.
    if (progression.annuler.load()) break;
    const std::string nom = sans_suffixes(texte_chemin(fichier.filename()), suffixe_scelle);

    std::vector<unsigned char> contenu;
    if (code) {
      auto lu = lire_octets(fichier, taille_max_scelle);
      if (!lu) {
        ajouter_journal(progression, fmt::format("Wi-Fi {} : {}", nom, lu.texte_erreur()));
        continue;
      }
      auto ouvert = ouvrir_scelle(*code, *lu);
      if (!ouvert) {
        ajouter_journal(progression, fmt::format("Wi-Fi {} : {}", nom, ouvert.texte_erreur()));
        continue;
      }
      contenu = std::move(*ouvert);
    } else if (auto lu = lire_octets(fichier, taille_max_texte_entrant)) {
      contenu = std::move(*lu);
    }

    // The name comes from the migration folder: it must stay one plain name inside our folder.
    auto cible = joindre_chemin_relatif(temporaire.chemin, nom);
    if (!cible) ajouter_journal(progression, fmt::format("Wi-Fi {} : {}", nom, cible.texte_erreur()));
    // The network is not added: said as a refused one is.
    else if (!temporaire.cree) ajouter_journal(progression, fmt::format("Wi-Fi {} : {}", nom, temporaire.erreur));
    if (!temporaire.cree || !cible || nom.empty() || nom == ".") {
      effacer(contenu);
      continue;
    }
    const auto ecrit = ecrire_profil_temporaire(*cible, contenu);
    effacer(contenu);
    if (!ecrit) {
      ajouter_journal(progression, fmt::format("Wi-Fi {} : {}", nom, ecrit.texte_erreur()));
      (void)effacer_fichier_secret(*cible);
      continue;
    }

    const ResultatCommande r = executer_avec_delai(
        {"netsh", "wlan", "add", "profile", fmt::format("filename={}", texte_chemin(*cible)), "user=all"}, delai_netsh);
    (void)effacer_fichier_secret(*cible);

    if (r.code != 0) {
      const std::string sorties = r.sortie + r.erreur;
      ajouter_journal(progression,
                      fmt::format("Wi-Fi {} : {}", nom,
                                  rogner(premiers_caracteres(rogner(sorties), longueur_max_refus))));
      continue;
    }
    ajoutes.push_back(nom_affiche_wifi(nom));
  }

  std::string texte = fmt::format("{} réseau(x) ajouté(s)", ajoutes.size());
  if (!ajoutes.empty()) texte += fmt::format(" : {}", fmt::join(ajoutes, ", "));
  return texte;
}

void effacer_dossiers_wifi_abandonnes(const fs::path& temporaire) {
  pour_dossiers_prives_abandonnes(temporaire, prefixe_dossier_wifi, chiffres_dossier_wifi, effacer_dossier_secret);
}
