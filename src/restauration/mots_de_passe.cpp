#include "restauration/mots_de_passe.h"

#include <span>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <sodium.h>

#include "commun/chemins.h"
#include "commun/machine.h"
#include "elements/navigateurs.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/fichiers.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_exclusif.h"
#include "plateforme/systeme.h"
#include "secret/scelle.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

MotsDePasseDechiffres dechiffrer_mots_de_passe(const fs::path& dossier, const std::vector<std::string>& cles,
                                               const std::optional<std::string>& code, Progression& progression) {
  MotsDePasseDechiffres resultat;
  if (cles.empty()) return resultat;
  if (!code) {
    resultat.a_faire = "Mots de passe des sites : code de protection non fourni, import impossible.";
    return resultat;
  }
  const fs::path prive = dossier_temporaire() / fmt::format("{}{}", prefixe_dossier_mots_de_passe, hex_aleatoire(3));
  if (auto cree = creer_dossier_prive(prive); !cree) {
    resultat.a_faire =
        fmt::format("Mots de passe des sites : rien n'a été déchiffré, le dossier protégé n'a pas pu être créé ({}).",
                    cree.texte_erreur());
    return resultat;
  }
  // Held from the start: another run of the program does not take it for an abandoned one, and a signal that
  // ends this one erases it.
  if (auto tenu = tenir_dossier_secret(prive)) resultat.verrou = std::make_shared<DossierSecretTenu>(std::move(*tenu));
  for (const auto& cle : cles) {
    auto scelle = joindre_chemin_relatif(dossier, fmt::format("secrets/motsdepasse/{}.csv.chiffre", cle));
    if (!scelle) {
      ajouter_journal(progression, fmt::format("Mots de passe {} : {}", cle, scelle.texte_erreur()));
      continue;
    }
    auto octets = lire_fichier_entrant(*scelle, taille_max_scelle);
    if (!octets) {
      ajouter_journal(progression, fmt::format("Mots de passe {} : {}", cle, octets.texte_erreur()));
      continue;
    }
    auto clair = ouvrir_scelle(*code, std::span(reinterpret_cast<const unsigned char*>(octets->data()), octets->size()));
    if (!clair) {
      ajouter_journal(progression, fmt::format("Mots de passe {} : {}", cle, clair.texte_erreur()));
      continue;
    }
    const Navigateur* nav = navigateur_par_cle(cle);
    const fs::path fichier = prive / chemin_utf8(fmt::format("Mots de passe {}.csv", nav ? nav->nom : cle));
    auto ecrit =
        creer_fichier_exclusif(fichier, std::string_view(reinterpret_cast<const char*>(clair->data()), clair->size()));
    sodium_memzero(clair->data(), clair->size());
    if (ecrit)
      resultat.fichiers.push_back(FichierMotsDePasse{cle, fichier});
    else
      ajouter_journal(progression, fmt::format("Mots de passe {} : {}", cle, ecrit.texte_erreur()));
  }
  if (resultat.fichiers.empty()) {
    std::error_code e;
    fs::remove(prive, e);  // only when empty
    resultat.verrou.reset();
  }
  return resultat;
}

void effacer_mots_de_passe_abandonnes(const fs::path& temporaire) {
  pour_dossiers_prives_abandonnes(temporaire, prefixe_dossier_mots_de_passe, 6, [](const fs::path& dossier) {
    std::vector<fs::path> fichiers;
    std::error_code e;
    for (auto f = fs::directory_iterator(dossier, e); !e && f != fs::directory_iterator(); f.increment(e))
      if (est_fichier_regulier(f->path())) fichiers.push_back(f->path());
    for (const auto& f : fichiers) (void)effacer_fichier_secret(f);
    fs::remove(dossier, e);  // only when empty
  });
}
