#include "capture/destination_dossier.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "commun/texte.h"
#include "elements/manifeste.h"
#include "plateforme/dossier_ouvert.h"
#include "plateforme/suppression.h"
#include "plateforme/systeme.h"
#include "plateforme/verrou_ecriture.h"

namespace fs = std::filesystem;


DestinationDossier::DestinationDossier(fs::path dossier_) : dossier(std::move(dossier_)) {
  std::error_code e;
  // The lock of the capture running there is not a file of an earlier one.
  for (fs::directory_iterator it(dossier, e), fin; !e && it != fin; it.increment(e))
    if (it->path().filename() != fs::path(std::string(nom_fichier_verrou_ecriture))) {
      deja_rempli_ = true;
      break;
    }
}

ChaineCopie& DestinationDossier::chaine() {
  if (!chaine_) chaine_ = std::make_unique<ChaineCopie>();
  return *chaine_;
}

unsigned char* DestinationDossier::tampon() {
  if (!tampon_) tampon_ = std::make_unique<unsigned char[]>(taille_bloc_copie);  // zero-filled
  return tampon_.get();
}

Erreur erreur_lecture(const ErreurSysteme& erreur) { return Erreur{erreur.texte, erreur.genre}; }

bool DestinationCapture::preparer_lu(std::string_view, std::span<const unsigned char>, const std::string&, double,
                                     std::vector<unsigned char>&) const {
  return false;
}

ResultatEnvoi DestinationCapture::envoyer_pret(std::span<const unsigned char>, const std::string&, Progression&) {
  return echec_fatal("Envoi impossible : rien n'a été préparé pour ce fichier.");
}

ResultatEnvoi DestinationCapture::envoyer_lu(std::string_view rel, std::span<const unsigned char> octets,
                                             const std::string&, double mtime, Progression& progression) {
  // Read again from memory, as any file.
  class SourceMemoire final : public SourceOctets {
   public:
    explicit SourceMemoire(std::span<const unsigned char> o) : reste_(o) {}
    LectureBloc lire(std::span<unsigned char> tampon) override {
      const std::size_t n = std::min(tampon.size(), reste_.size());
      if (n) std::memcpy(tampon.data(), reste_.data(), n);
      reste_ = reste_.subspan(n);
      return {n, std::nullopt};
    }

   private:
    std::span<const unsigned char> reste_;
  } source(octets);
  return envoyer_fichier(rel, source, octets.size(), mtime, progression);
}

std::variant<DestinationDossier::Place, Erreur> DestinationDossier::place(std::string_view rel, bool creer) {
  const std::size_t barre = rel.rfind('/');
  const std::string_view rel_parent = barre == std::string_view::npos ? std::string_view() : rel.substr(0, barre);
  const std::string_view nom = barre == std::string_view::npos ? rel : rel.substr(barre + 1);
  if (nom.empty() || nom == ".")
    return Erreur{fmt::format("Chemin relatif refusé : « {} » (pas de nom de fichier).", rel)};
  if (!parent_.valide() || rel_parent != rel_parent_) {
    parent_ = DossierOuvert();
    const fs::path chemin = rel_parent.empty() ? dossier : *joindre_chemin_relatif(dossier, rel_parent);
    auto ouverture = creer ? preparer_dossier(chemin) : DossierOuvert::ouvrir(chemin);
    if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture))
      return Erreur{fmt::format("Écriture impossible dans {} : {}", texte_chemin(chemin), erreur->texte)};
    parent_ = std::move(std::get<DossierOuvert>(ouverture));
    rel_parent_ = rel_parent;
    noms_parent_.reset();
  }
  return Place{parent_, nom_natif(nom)};
}

std::optional<Erreur> DestinationDossier::retirer_manifeste_ancien() {
  if (manifeste_retire_) return std::nullopt;
  auto racine = DossierOuvert::ouvrir(dossier);
  if (auto* erreur = std::get_if<ErreurSysteme>(&racine))
    return Erreur{fmt::format("Écriture impossible dans {} : {}", texte_chemin(dossier), erreur->texte)};
  const IssueEntree issue = supprimer_fichier_dans(std::get<DossierOuvert>(racine), nom_fichier_manifeste);
  if (!issue.ok() && issue.echec != EchecEntree::Absent)
    return Erreur{fmt::format("Écriture impossible ({}) : {}", nom_fichier_manifeste, erreur_systeme_de(issue.code).texte)};
  manifeste_retire_ = true;
  return std::nullopt;
}

ResultatEnvoi DestinationDossier::envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille,
                                                  double mtime, Progression& progression) {
  // A name that cannot lie in a migration folder is a fault of that one source file.
  if (auto refus = refus_joindre_chemin_relatif(rel)) return echec_source(std::move(*refus));
  if (auto erreur = retirer_manifeste_ancien()) return echec_fatal(std::move(erreur->texte));
  auto lieu = place(rel, true);
  if (auto* erreur = std::get_if<Erreur>(&lieu)) return echec_fatal(std::move(erreur->texte));
  Place& ici = std::get<Place>(lieu);

  // Removed on every way out but the rename and the failures of the destination, which leave it.
  auto ouverture = FichierPartiel::creer_dans(ici.dossier, ici.nom);
  if (std::holds_alternative<ErreurSysteme>(ouverture)) {
    // The folder may have gone since it was opened: once more after making it again.
    parent_ = DossierOuvert();
    noms_parent_.reset();
    lieu = place(rel, true);
    if (auto* erreur = std::get_if<Erreur>(&lieu)) return echec_fatal(std::move(erreur->texte));
    ouverture = FichierPartiel::creer_dans(std::get<Place>(lieu).dossier, std::get<Place>(lieu).nom);
  }
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture))
    return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, erreur->texte));
  auto& partiel = std::get<FichierPartiel>(ouverture);
  FichierEcriture& fichier = partiel.fichier();

  HacheurBlake3 hacheur;
  // A small file is read, hashed and written here, through one buffer; a large one through the chain.
  ChaineCopie* chaine = taille >= seuil_copie_en_chaine ? &this->chaine() : nullptr;
  if (chaine) chaine->commencer(hacheur);
  const FichierEnChaine en_chaine_jusqu_au_bout{chaine};

  if (progression.annuler.load()) return envoi_annule();

  // Each block is written here before the next read. Small blocks are hashed here too; from the
  // first large block on, the blocks are hashed by the chain's thread, while they are written and
  // while the next ones are read, from the same buffers.
  // A large regular file is copied by the system instead, and its pieces hashed as read back from
  // the partial file; a file system that cannot copy so, or a failure of the system's copy that does not
  // say which side failed, goes back to the blocks.
  bool noyau = chaine && source.poignee_fichier().has_value();
  std::uint64_t ecrits = 0;
  bool en_chaine = false;
  for (;;) {
    if (noyau) {
      const CopieNoyau copie = chaine->copier_par_le_systeme(fichier, source, ecrits);
      if (copie.etat == CopieNoyau::Etat::indisponible) {
        noyau = false;
        continue;
      }
      if (copie.etat == CopieNoyau::Etat::erreur_destination) {
        partiel.laisser();
        return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, copie.erreur->texte));
      }
      if (copie.copies == 0) break;
      ecrits += copie.copies;
      en_chaine = true;
      if (!progression.annuler.load()) progression.fait.fetch_add(copie.copies);
      if (progression.annuler.load()) return envoi_annule();
      continue;
    }
    unsigned char* tampon = chaine ? chaine->tampon_libre() : this->tampon();
    const LectureBloc lu = source.lire(std::span<unsigned char>(tampon, taille_bloc_copie));
    if (lu.erreur) return echec_source(erreur_lecture(*lu.erreur));
    if (lu.lus == 0) break;
    const std::span<const unsigned char> bloc(tampon, lu.lus);
    if (chaine && !en_chaine && lu.lus >= seuil_copie_en_chaine) en_chaine = true;
    if (en_chaine)
      chaine->deposer(lu.lus);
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
  if (chaine) {
    chaine->terminer();
    if (auto erreur = chaine->erreur_relecture()) {
      partiel.laisser();
      return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, erreur->texte));
    }
  }
  if (auto erreur = partiel.fermer()) {
    partiel.laisser();
    return echec_fatal(fmt::format("Écriture impossible ({}) : {}", rel, erreur->texte));
  }
  if (auto erreur = partiel.renommer(mtime)) {
    partiel.laisser();
    return echec_fatal(fmt::format("{} : {}", rel, erreur->texte));
  }
  if (noms_parent_) noms_parent_->insert(std::get<Place>(lieu).nom);
  return hacheur.empreinte_hex();
}

Resultat<void> DestinationDossier::envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) {
  auto cible = joindre_chemin_relatif(dossier, rel);
  if (!cible) return cible.erreur();
  if (auto erreur = retirer_manifeste_ancien()) return std::move(*erreur);
  const fs::path parent = cible->parent_path();
  if (!parent.empty()) {
    if (auto erreur = creer_dossiers(parent)) return Erreur{erreur->texte};
  }
  // A write cut short leaves nothing: a cut manifest.json would make the folder look finished.
  if (auto erreur = ecrire_fichier_entier(*cible, octets)) return Erreur{fmt::format("{} : {}", rel, erreur->texte)};
  return succes();
}

namespace {

// A folder of the walk, its entries and the next one to look at.
struct NiveauRestes {
  DossierOuvert dossier;
  std::string rel;
  std::vector<EntreeDossier> entrees;
  std::size_t suivante = 0;
};

Erreur echec_retrait(std::string_view rel, const IssueEntree& issue) {
  return Erreur{fmt::format("Écriture impossible ({}) : {}", rel, erreur_systeme(issue.code))};
}

}  // namespace

Resultat<void> DestinationDossier::retirer_restes(const std::vector<std::string>& prefixes,
                                                  const std::function<bool(const std::string&)>& garder) {
  auto migration = ouvrir_dossier_sans_lien(dossier);
  if (!migration) return migration.erreur();
  for (const auto& prefixe : prefixes) {
    if (prefixe.empty() || refus_joindre_chemin_relatif(prefixe)) continue;
    const auto noms = noms_relatifs(prefixe);
    if (noms.empty()) continue;
    const std::string dernier(noms.back());
    // Each folder on the way opened in the one before it: a link is never followed out of the folder.
    std::optional<DossierOuvert> parent = *migration;
    for (std::size_t k = 0; parent && k + 1 < noms.size(); ++k) {
      auto sous = ouvrir_sous_dossier(*parent, std::string(noms[k]));
      if (sous) parent = std::move(*sous);
      else parent.reset();
    }
    if (!parent) continue;
    const auto infos = infos_entree(*parent, dernier);
    if (!infos) continue;
    if (infos->type != TypeEntree::Dossier) {
      if (garder(minuscules(prefixe))) continue;
      if (auto issue = supprimer_fichier_dans(*parent, dernier); !issue.ok()) return echec_retrait(prefixe, issue);
      continue;
    }
    auto haut = ouvrir_sous_dossier(*parent, dernier);
    if (!haut) continue;
    auto entrees = lister_dossier(*haut);
    if (!entrees) continue;
    // Depth first through a stack of its own; each folder, once looked through, is removed when left empty.
    std::vector<NiveauRestes> pile;
    pile.push_back(NiveauRestes{std::move(*haut), prefixe, std::move(*entrees)});
    while (!pile.empty()) {
      NiveauRestes& niveau = pile.back();
      if (niveau.suivante == niveau.entrees.size()) {
        pile.pop_back();  // its handle closed: a held folder cannot be removed on Windows
        if (pile.empty()) break;
        const NiveauRestes& au_dessus = pile.back();
        // Kept when it still holds something.
        (void)supprimer_dossier_vide_dans(au_dessus.dossier, au_dessus.entrees[au_dessus.suivante - 1].nom);
        continue;
      }
      const EntreeDossier& e = niveau.entrees[niveau.suivante++];
      if (!e.infos) continue;
      std::string rel = niveau.rel + "/" + e.nom;
      if (e.infos->type == TypeEntree::Dossier) {
        auto sous = ouvrir_sous_dossier(niveau.dossier, e.nom);
        if (!sous) continue;
        auto entrees_sous = lister_dossier(*sous);
        if (!entrees_sous) continue;
        pile.push_back(NiveauRestes{std::move(*sous), std::move(rel), std::move(*entrees_sous)});
        continue;
      }
      if (garder(minuscules(rel))) continue;
      if (auto issue = supprimer_fichier_dans(niveau.dossier, e.nom); !issue.ok()) return echec_retrait(rel, issue);
    }
  }
  return succes();
}

Resultat<std::vector<std::string>> DestinationDossier::terminer_envoi() { return std::vector<std::string>{}; }

std::unique_ptr<DestinationCapture> DestinationDossier::autre_voie() {
  return std::make_unique<DestinationDossier>(dossier);
}

std::optional<std::string> DestinationDossier::empreinte_existante(std::string_view rel, std::uint64_t taille,
                                                                   double mtime, const std::atomic<bool>* annuler) {
  if (refus_joindre_chemin_relatif(rel)) return std::nullopt;
  auto lieu = place(rel, false);
  auto* ici = std::get_if<Place>(&lieu);
  if (!ici) return std::nullopt;
  if (!noms_parent_) {
    auto noms = ici->dossier.noms();
    if (auto* liste = std::get_if<std::vector<NomNatif>>(&noms)) {
      noms_parent_.emplace();
      for (auto& nom : *liste) noms_parent_->insert(std::move(nom));
    }
  }
  if (noms_parent_ && !noms_parent_->contains(ici->nom)) return std::nullopt;
  auto meta = ici->dossier.taille_et_date(ici->nom);
  if (!meta || meta->taille != taille) return std::nullopt;
  if (!(std::fabs(meta->mtime - mtime) < 2.0)) return std::nullopt;

  auto ouverture = ouvrir_lecture_partagee_dans(ici->dossier, ici->nom);
  auto* source = std::get_if<std::unique_ptr<SourceOctets>>(&ouverture);
  if (!source) return std::nullopt;
  HacheurBlake3 hacheur;
  unsigned char* tampon = this->tampon();
  for (;;) {
    const LectureBloc lu = (*source)->lire(std::span<unsigned char>(tampon, taille_bloc_copie));
    if (lu.erreur) return std::nullopt;
    if (lu.lus == 0) return hacheur.empreinte_hex();
    hacheur.ajouter(std::span<const unsigned char>(tampon, lu.lus));
    if (annuler && annuler->load()) return std::nullopt;
  }
}
