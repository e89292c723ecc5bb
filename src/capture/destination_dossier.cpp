#include "capture/destination_dossier.h"


#include <cmath>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "plateforme/systeme.h"

namespace fs = std::filesystem;


ChaineCopie& DestinationDossier::chaine() {
  if (!chaine_) chaine_ = std::make_unique<ChaineCopie>();
  return *chaine_;
}

unsigned char* DestinationDossier::tampon() {
  if (!tampon_) tampon_ = std::make_unique<unsigned char[]>(taille_bloc_copie);  // zero-filled
  return tampon_.get();
}

Erreur erreur_lecture(const ErreurSysteme& erreur) { return Erreur{erreur.texte, erreur.genre}; }

ResultatEnvoi DestinationDossier::envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille,
                                                  double mtime, Progression& progression) {
  auto cible = joindre_chemin_relatif(dossier, rel);
  // A name that cannot lie in a migration folder is a fault of that one source file.
  if (!cible) return echec_source(cible.erreur());

  const fs::path parent = cible->parent_path();
  auto creer_parent = [&]() -> std::optional<std::string> {
    if (parent.empty()) return std::nullopt;
    std::error_code e;
    fs::create_directories(parent, e);
    if (e && !fs::is_directory(parent))
      return fmt::format("Écriture impossible dans {} : {}", texte_chemin(parent), erreur_systeme(e));
    dernier_parent_ = parent;
    return std::nullopt;
  };
  // Files come folder by folder: the folder made for the previous file usually serves again.
  if (parent.native() != dernier_parent_.native())
    if (auto echec = creer_parent()) return echec_fatal(std::move(*echec));

  // Removed on every way out but the rename and the failures of the destination, which leave it.
  auto ouverture = FichierPartiel::creer(*cible);
  if (std::holds_alternative<ErreurSysteme>(ouverture) && parent.native() == dernier_parent_.native()) {
    // The folder may have gone since it was made: once more after making it again.
    if (auto echec = creer_parent()) return echec_fatal(std::move(*echec));
    ouverture = FichierPartiel::creer(*cible);
  }
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture))
    return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, erreur->texte));
  auto& partiel = std::get<FichierPartiel>(ouverture);
  FichierEcriture& fichier = partiel.fichier();

  HacheurBlake3 hacheur;
  ChaineCopie& chaine = this->chaine();
  chaine.commencer(hacheur);
  // Every way out waits for the thread to be done with the hasher and the buffers (declared after
  // them, so destroyed first).
  struct Vidange {
    ChaineCopie& chaine;
    ~Vidange() { chaine.terminer(); }
  } vidange{chaine};

  if (progression.annuler.load()) return envoi_annule();

  // Each block is written here before the next read. Small blocks are hashed here too; from the
  // first large block on, the blocks are hashed by the chain's thread, while they are written and
  // while the next ones are read, from the same buffers.
  // A large regular file is copied by the system instead, and its pieces hashed as read back from
  // the partial file; a file system that cannot copy so goes back to the blocks.
  bool noyau = taille >= seuil_copie_en_chaine && source.poignee_fichier().has_value();
  std::uint64_t ecrits = 0;
  bool en_chaine = false;
  for (;;) {
    if (noyau) {
      (void)chaine.tampon_libre();  // at most as many pieces ahead of the hashing as buffers
      const CopieNoyau copie = fichier.copier_depuis(source, taille_bloc_noyau);
      if (copie.etat == CopieNoyau::Etat::indisponible) {
        noyau = false;
        continue;
      }
      if (copie.etat == CopieNoyau::Etat::erreur_source) return echec_source(erreur_lecture(*copie.erreur));
      if (copie.etat == CopieNoyau::Etat::erreur_destination) {
        partiel.laisser();
        return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, copie.erreur->texte));
      }
      if (copie.copies == 0) {
        // Nothing at the start of a file said to hold data: the plain reads tell the truth.
        if (ecrits == 0) {
          noyau = false;
          continue;
        }
        break;
      }
      chaine.deposer_ecrits(fichier, ecrits, copie.copies);
      ecrits += copie.copies;
      en_chaine = true;
      if (!progression.annuler.load()) progression.fait.fetch_add(copie.copies);
      if (progression.annuler.load()) return envoi_annule();
      continue;
    }
    unsigned char* tampon = chaine.tampon_libre();
    const LectureBloc lu = source.lire(std::span<unsigned char>(tampon, taille_bloc_copie));
    if (lu.erreur) return echec_source(erreur_lecture(*lu.erreur));
    if (lu.lus == 0) break;
    const std::span<const unsigned char> bloc(tampon, lu.lus);
    if (!en_chaine && lu.lus >= seuil_copie_en_chaine) en_chaine = true;
    if (en_chaine)
      chaine.deposer(lu.lus);
    else
      hacheur.ajouter(bloc);
    if (auto erreur = fichier.ecrire(bloc)) {
      // Left in place: the next capture into this folder replaces it.
      partiel.laisser();
      return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, erreur->texte));
    }
    ecrits += lu.lus;
    if (!progression.annuler.load()) progression.fait.fetch_add(lu.lus);
    if (progression.annuler.load()) return envoi_annule();
  }
  chaine.terminer();
  if (auto erreur = chaine.erreur_relecture()) {
    partiel.laisser();
    return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, erreur->texte));
  }
  if (auto erreur = partiel.fermer()) {
    partiel.laisser();
    return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, erreur->texte));
  }
  if (auto erreur = partiel.renommer(mtime)) {
    partiel.laisser();
    return echec_fatal(fmt::format("{} : {}", rel, erreur->texte));
  }
  return hacheur.empreinte_hex();
}

Resultat<void> DestinationDossier::envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) {
  auto cible = joindre_chemin_relatif(dossier, rel);
  if (!cible) return cible.erreur();
  const fs::path parent = cible->parent_path();
  if (!parent.empty()) {
    std::error_code e;
    fs::create_directories(parent, e);
    if (e && !fs::is_directory(parent)) return Erreur{erreur_systeme(e)};
  }
  if (auto erreur = ecrire_fichier_entier(*cible, octets)) return Erreur{fmt::format("{} : {}", rel, erreur->texte)};
  return succes();
}

Resultat<std::vector<std::string>> DestinationDossier::terminer_envoi() { return std::vector<std::string>{}; }

std::optional<std::string> DestinationDossier::empreinte_existante(std::string_view rel, std::uint64_t taille,
                                                                   double mtime) {
  auto cible = joindre_chemin_relatif(dossier, rel);
  if (!cible) return std::nullopt;
  auto meta = taille_et_date(*cible);
  if (!meta || meta->taille != taille) return std::nullopt;
  if (!(std::fabs(meta->mtime - mtime) < 2.0)) return std::nullopt;

  auto ouverture = ouvrir_lecture_partagee(*cible);
  auto* source = std::get_if<std::unique_ptr<SourceOctets>>(&ouverture);
  if (!source) return std::nullopt;
  HacheurBlake3 hacheur;
  unsigned char* tampon = this->tampon();
  for (;;) {
    const LectureBloc lu = (*source)->lire(std::span<unsigned char>(tampon, taille_bloc_copie));
    if (lu.erreur) return std::nullopt;
    if (lu.lus == 0) return hacheur.empreinte_hex();
    hacheur.ajouter(std::span<const unsigned char>(tampon, lu.lus));
  }
}
