#include "restauration/copie.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <cmath>
#include <ctime>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "commun/atelier.h"
#include "commun/chaine_copie.h"
#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "commun/texte.h"
#include "elements/liste_fichiers.h"
#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/fichiers.h"
#include "plateforme/suppression.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t taille_tampon = 1 << 20;
// A destination of the same size whose time differs by less than this was copied earlier.
constexpr double ecart_deja_copie = 2.0;

// Every line is a file or folder that did not come across.
void journal(ContexteCopie& c, std::string ligne) {
  ++c.echecs;
  if (!c.premier_echec) c.premier_echec = ligne;
  if (c.progression) ajouter_journal(*c.progression, std::move(ligne));
}

bool annule(const ContexteCopie& c) { return c.progression && c.progression->annuler.load(); }

void compter(const ContexteCopie& c, std::uint64_t octets) {
  if (c.progression) c.progression->fait.fetch_add(octets);
}

}  // namespace

std::optional<fs::path> lien_dans(const fs::path& dossier, std::string_view relatif) {
  fs::path courant = dossier;
  for (const std::string_view nom : noms_relatifs(relatif)) {
    courant /= chemin_utf8(nom);
    auto a = attributs_fichier(courant);
    if (!a) return std::nullopt;
    if (a->lien) return courant;
  }
  return std::nullopt;
}

NomNatif nom_migre_natif(const NomNatif& nom_natif_, std::uint64_t n) {
  const std::string nom = texte_natif(nom_natif_);
  std::string tronc = nom;
  std::string extension;
  const std::size_t point = nom.rfind('.');
  if (point != std::string::npos && point != 0 && nom != "..") {
    tronc = nom.substr(0, point);
    extension = nom.substr(point);
  }
  return nom_natif(n <= 1 ? fmt::format("{} (migré){}", tronc, extension)
                          : fmt::format("{} (migré {}){}", tronc, n, extension));
}

fs::path nom_migre(const fs::path& destination, std::uint64_t n) {
  return destination.parent_path() / nom_migre_natif(destination.filename().native(), n);
}

constexpr std::uint32_t hors_liste = std::numeric_limits<std::uint32_t>::max();

// The target folder a thread has in hand, open for the files after it in that folder: a thread holds one
// at a time, so that an element of thousands of folders never holds thousands of them open.
struct CibleOuverte {
  const void* dossier = nullptr;  // the DossierCopie it serves
  DossierOuvert ouvert;
};

// A thread's own: the source folder in hand, open, the block buffer and, on the job's thread, the chain
// that hashes the large files.
struct VoieCopie {
  std::uint32_t numero = hors_liste;
  DossierOuvert dossier;
  std::unique_ptr<unsigned char[]> tampon;
  std::shared_ptr<ChaineCopie>* chaine = nullptr;
  CibleOuverte cible;
  unsigned char* bloc() {
    if (!tampon) tampon = std::make_unique_for_overwrite<unsigned char[]>(taille_tampon);
    return tampon.get();
  }
};

namespace {

// What one copy has to say, told in the job's order: its journal lines, then whether it is damaged.
struct RapportCopie {
  std::vector<std::string> lignes;
  bool abime = false;                        // not read whole: said in `lignes`
  std::optional<std::string> copie_abimee;  // written whole, but not the bytes of the capture
  bool arrive = false;                       // at the target, copied now or by an earlier restore
  std::optional<std::string> echec;          // why the file was left out, when it was
};

// The file is left out: said in the journal, and why kept for the element's line.
IssueCopie laisse(RapportCopie& r, std::string ligne, std::optional<std::string> raison = std::nullopt) {
  r.echec = raison ? std::move(*raison) : ligne;
  r.lignes.push_back(std::move(ligne));
  return IssueCopie::NonCopie;
}

void rendre(ContexteCopie& c, RapportCopie& r, std::string_view relatif) {
  for (auto& ligne : r.lignes) journal(c, std::move(ligne));
  if (r.abime || r.copie_abimee) c.abimes.emplace_back(relatif);
  if (r.copie_abimee) {
    ++c.echecs;
    if (!c.premier_echec) c.premier_echec = std::move(*r.copie_abimee);
  }
  if (r.arrive) ++c.arrives;
}

// The folder that receives the files of one source folder: looked for by each thread at its first file
// there, made when a file is written into it. The threads of an element may ask for it at once; each keeps
// it open in its `CibleOuverte` until it moves to another folder.
class DossierCopie {
 public:
  explicit DossierCopie(const fs::path& chemin) : chemin_(chemin.native()) {}
  fs::path chemin() const { return chemin_; }
  // The folder when it exists.
  DossierOuvert existant(CibleOuverte& cible) {
    if (cible.dossier == this && cible.ouvert.valide()) return cible.ouvert;
    cible = CibleOuverte{};
    auto ouverture = DossierOuvert::ouvrir(chemin_.empty() ? fs::path(".") : fs::path(chemin_));
    if (auto* d = std::get_if<DossierOuvert>(&ouverture)) cible = CibleOuverte{this, std::move(*d)};
    return cible.ouvert;
  }
  // The folder, made with its parents when missing; the system's error text when it cannot be.
  std::variant<DossierOuvert, std::string> prepare(CibleOuverte& cible) {
    if (existant(cible).valide()) return cible.ouvert;
    std::lock_guard<std::mutex> g(verrou_);
    auto ouverture = preparer_dossier(fs::path(chemin_));
    if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) return erreur->texte;
    cible = CibleOuverte{this, std::move(std::get<DossierOuvert>(ouverture))};
    return cible.ouvert;
  }

  // A final name is held by one copy at a time, from the creation of its partial file (named after it)
  // to its end: two copies never write the same partial file. False when another copy holds it.
  bool tenir(const NomNatif& nom) {
    std::lock_guard<std::mutex> g(verrou_);
    return tenus_.insert(nom).second;
  }
  // Waits until no other copy holds the name, then holds it.
  void tenir_a_son_tour(const NomNatif& nom) {
    std::unique_lock<std::mutex> g(verrou_);
    rendu_.wait(g, [&] { return !tenus_.contains(nom); });
    tenus_.insert(nom);
  }
  void rendre(const NomNatif& nom) {
    {
      std::lock_guard<std::mutex> g(verrou_);
      tenus_.erase(nom);
    }
    rendu_.notify_all();
  }

 private:
  std::mutex verrou_;
  std::condition_variable rendu_;
  std::set<NomNatif> tenus_;
  // Kept as the system's text: an element may have tens of thousands of folders.
  NomNatif chemin_;
};

// A final name held for one copy, given back on every way out.
class NomTenu {
 public:
  explicit NomTenu(DossierCopie& dossier) : dossier_(dossier) {}
  NomTenu(const NomTenu&) = delete;
  NomTenu& operator=(const NomTenu&) = delete;
  ~NomTenu() {
    if (nom_) dossier_.rendre(*nom_);
  }
  void tenu(NomNatif nom) { nom_ = std::move(nom); }

 private:
  DossierCopie& dossier_;
  std::optional<NomNatif> nom_;
};

// The file to copy: a path, or a name in an open folder, with what was read of it before.
struct SourceCopie {
  const fs::path* chemin = nullptr;
  const DossierOuvert* dossier = nullptr;
  const NomNatif* nom = nullptr;
  std::optional<AttributsFichier> attributs;

  fs::path chemin_complet() const { return chemin ? *chemin : dossier->chemin_de(*nom); }
  OuvertureLecture ouvrir() const {
    return chemin ? ouvrir_lecture_entrante(*chemin) : ouvrir_lecture_entrante_dans(*dossier, *nom);
  }
};

// The journals SQLite keeps beside a database, named after it.
constexpr std::string_view suffixes_journal[] = {"-wal", "-shm", "-journal"};

// The migration folder holds, beside the source, its file of that suffix.
bool source_a_voisin(const SourceCopie& source, const NomNatif& suffixe) {
  if (source.dossier) return source.dossier->attributs(*source.nom + suffixe).has_value();
  return attributs_fichier(source.chemin->parent_path() / (source.chemin->filename().native() + suffixe)).has_value();
}

// A file put in place with `ecraser`: the journals that an earlier file of its name left beside it go
// (unless the migration brings its own), since SQLite would read their pages in place of those just
// restored. One that cannot be removed is said.
void retirer_journaux_remplaces(const SourceCopie& source, const DossierOuvert& dossier, const NomNatif& nom,
                                RapportCopie& rapport) {
  for (const std::string_view suffixe : suffixes_journal) {
    const NomNatif suffixe_natif = nom_natif(suffixe);
    const NomNatif voisin = nom + suffixe_natif;
    const auto attributs = dossier.attributs(voisin);
    if (!attributs || !attributs->fichier || attributs->lien || source_a_voisin(source, suffixe_natif)) continue;
    const std::string texte = texte_natif(voisin);
    if (nom_natif(texte) != voisin) continue;  // a name the removal could not give back as it is
    if (const IssueEntree issue = supprimer_fichier_dans(dossier, texte); !issue.ok())
      rapport.lignes.push_back(
          fmt::format("{} : {}", texte_chemin(dossier.chemin_de(voisin)), erreur_systeme_de(issue.code).texte));
  }
}

// One file copy, on any thread: reads only the digests, the cancel flag and the hook of the context,
// adds to `fait`, and says the rest in `rapport`.
IssueCopie copier(const ContexteCopie& contexte, const SourceCopie& source, std::string_view relatif,
                  DossierCopie& dossier_cible, CibleOuverte& cible, const NomNatif& nom_destination, bool ecraser,
                  unsigned char* tampon, std::shared_ptr<ChaineCopie>* place_chaine, RapportCopie& rapport) {
  if (annule(contexte)) return IssueCopie::Annule;

  const auto& attributs_source = source.attributs;
  const std::uint64_t taille = attributs_source ? attributs_source->taille : 0;
  const double mtime = attributs_source ? attributs_source->mtime : 0;

  // In a home of another user, the target side is done with the owner's rights and never through a link
  // out of the owner's folders (only on the thread that holds the guard).
  const std::optional<Proprietaire> proprietaire = identite_ecriture(contexte.garde);
  std::optional<IdentiteFichiers> identite_cible(std::in_place, proprietaire);
  if (contexte.garde)
    if (auto refus = lien_refuse(*contexte.garde, dossier_cible.chemin())) return laisse(rapport, *refus);

  // Copied by an earlier restore: same size, nearly the same time.
  const DossierOuvert existant = dossier_cible.existant(cible);
  const auto attributs_destination =
      existant.valide() ? existant.attributs(nom_destination) : std::optional<AttributsFichier>();
  if (attributs_destination && !attributs_destination->dossier && attributs_destination->taille == taille &&
      std::fabs(attributs_destination->mtime - mtime) < ecart_deja_copie) {
    if (annule(contexte)) return IssueCopie::Annule;
    compter(contexte, taille);
    rapport.arrive = true;
    return IssueCopie::NonCopie;
  }

  // Without `ecraser`, the first free name of the destination's folder.
  std::uint64_t rang = 0;
  NomNatif nom_cible = nom_destination;
  auto nom_libre_suivant = [&](const DossierOuvert& dossier) {
    do nom_cible = nom_migre_natif(nom_destination, ++rang);
    while (dossier.attributs(nom_cible));
  };
  if (attributs_destination && !ecraser) nom_libre_suivant(existant);

  auto preparation = dossier_cible.prepare(cible);
  if (auto* erreur = std::get_if<std::string>(&preparation))
    return laisse(rapport, fmt::format("{} : {}", texte_chemin(dossier_cible.chemin()), *erreur));
  const DossierOuvert& dossier = std::get<DossierOuvert>(preparation);
  auto texte_cible = [&] { return texte_chemin(dossier_cible.chemin() / nom_cible); };
  // Without `ecraser`, a name another copy is writing is taken: the next free one is.
  NomTenu nom_tenu(dossier_cible);
  if (ecraser) {
    dossier_cible.tenir_a_son_tour(nom_cible);
  } else {
    while (!dossier_cible.tenir(nom_cible)) nom_libre_suivant(dossier);
  }
  nom_tenu.tenu(nom_cible);

  std::optional<std::string> attendue;
  if (contexte.controle) {
    auto it = contexte.controle->find(std::string(relatif));
    if (it != contexte.controle->end()) attendue = it->second;
  }

  // The source is read with the program's own rights.
  identite_cible.reset();
  auto ouverture = source.ouvrir();
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) {
    // The migration folder's file cannot be read: the technician must know it did not come across. A link
    // or what is not a file is named as such in the journal; any other failure is the copy's.
    rapport.abime = true;
    const std::string raison = fmt::format("{} : {}", texte_chemin(source.chemin_complet()), erreur->texte);
    return laisse(rapport,
                  lecture_refusee(*erreur) ? raison : fmt::format("{} : lecture ou écriture impossible", texte_cible()),
                  raison);
  }
  SourceOctets& entree = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
  // The identity outlives the partial file, closed and removed on every way out but the final move.
  IdentiteFichiers identite(proprietaire);
  auto creation = FichierPartiel::creer_dans(dossier, nom_cible);
  if (const auto* erreur = std::get_if<ErreurSysteme>(&creation))
    return laisse(rapport, fmt::format("{} : lecture ou écriture impossible", texte_cible()),
                  fmt::format("{} : {}", texte_cible(), erreur->texte));
  FichierPartiel& partiel = std::get<FichierPartiel>(creation);

  HacheurBlake3 hacheur;
  // A large file's blocks are hashed on the chain's thread while the next ones are read and written; every
  // way out waits for it to be done with the hasher and its buffers (declared after them, destroyed first).
  ChaineCopie* chaine = nullptr;
  if (place_chaine && taille >= seuil_copie_en_chaine) {
    if (!*place_chaine) *place_chaine = std::make_shared<ChaineCopie>();
    chaine = place_chaine->get();
    chaine->commencer(hacheur);
  }
  const FichierEnChaine en_chaine_jusqu_au_bout{chaine};
  std::uint64_t lus_total = 0;
  auto echec_ecriture = [&](const ErreurSysteme& erreur) {
    return laisse(rapport, fmt::format("{} : {}", texte_cible(), erreur.texte));
  };
  static_assert(ChaineCopie::taille_tampon == taille_tampon);
  // A regular file of a system block or more is copied by the system, and its pieces hashed as read back from
  // the partial file (smaller ones go through the blocks, hashed beside); a file system that cannot copy so,
  // or a failure of the system's copy that does not say which side failed, goes back to the blocks.
  bool noyau = chaine && taille >= taille_bloc_noyau && entree.poignee_fichier().has_value();
  for (;;) {
    if (noyau) {
      const CopieNoyau copie = chaine->copier_par_le_systeme(partiel.fichier(), entree, lus_total);
      if (copie.etat == CopieNoyau::Etat::indisponible) {
        noyau = false;
        continue;
      }
      if (copie.etat == CopieNoyau::Etat::erreur_destination) return echec_ecriture(*copie.erreur);
      if (copie.copies == 0) break;
      lus_total += copie.copies;
      if (contexte.apres_bloc) contexte.apres_bloc(source.chemin_complet(), lus_total);
      if (annule(contexte)) return IssueCopie::Annule;
      compter(contexte, copie.copies);
      continue;
    }
    unsigned char* const tampon_bloc = chaine ? chaine->tampon_libre() : tampon;
    const LectureBloc lu = entree.lire(std::span<unsigned char>(tampon_bloc, taille_tampon));
    if (lu.erreur) {
      // Never a truncated file under the final name: the partial file goes, the file is damaged.
      rapport.abime = true;
      return laisse(rapport, fmt::format("{} : {}", texte_chemin(source.chemin_complet()), lu.erreur->texte));
    }
    if (lu.lus == 0) break;
    const std::span<const unsigned char> bloc(tampon_bloc, lu.lus);
    if (chaine)
      chaine->deposer(lu.lus);
    else
      hacheur.ajouter(bloc);
    if (auto erreur = partiel.ecrire(bloc)) return echec_ecriture(*erreur);
    lus_total += lu.lus;
    if (contexte.apres_bloc) contexte.apres_bloc(source.chemin_complet(), lus_total);
    if (annule(contexte)) return IssueCopie::Annule;
    compter(contexte, lu.lus);
  }
  if (attributs_source && lus_total < taille) {
    // The file ended before the size it had when the copy began: it was cut while being read.
    rapport.abime = true;
    return laisse(rapport, fmt::format("{} : fin de fichier avant sa taille ({} octet(s) lus sur {})",
                                       texte_chemin(source.chemin_complet()), lus_total, taille));
  }
  if (chaine) {
    chaine->terminer();
    if (auto erreur = chaine->erreur_relecture()) return echec_ecriture(*erreur);
  }
  if (auto erreur = partiel.fermer()) return echec_ecriture(*erreur);
  // Without `ecraser` nothing is replaced, not even a file that took the name since it was looked at
  // (another copy of this restore, or another program): the next free name is taken then.
  std::optional<ErreurSysteme> deplacement;
  if (ecraser) {
    deplacement = partiel.renommer(mtime);
  } else {
    while ((deplacement = partiel.renommer_sans_remplacer(mtime, nom_cible)) && FichierPartiel::nom_pris(*deplacement))
      nom_libre_suivant(dossier);
  }
  // Said in the journal, so that a file left out is never silent.
  if (deplacement) return echec_ecriture(*deplacement);
  // Only a file that was there can have left journals: a new one costs no look.
  if (ecraser && attributs_destination) retirer_journaux_remplaces(source, dossier, nom_cible, rapport);

  if (attendue && hacheur.empreinte_hex() != *attendue)
    rapport.copie_abimee = fmt::format("{} : copie abîmée", texte_cible());
  else
    rapport.arrive = true;
  return IssueCopie::Copie;
}

// The files of one element folder, listed before they are copied, each with its folder's number.
struct ListeCopie {
  struct Dossier {
    NomNatif source;  // the system's text of its path
    std::unique_ptr<DossierCopie> cible;  // none when the folder's name is refused
  };
  struct Fichier {
    std::uint32_t dossier = hors_liste;
    NomNatif nom;
    std::string rel;  // in the migration folder
    std::size_t debut_propre = 0;  // where the part below the element folder begins in `rel`
    std::uint64_t taille = 0;
    double mtime = 0;
  };
  std::vector<Dossier> dossiers;
  std::vector<Fichier> fichiers;
};

ListeCopie lister_pour_copie(const fs::path& source, std::string_view relatif, const fs::path& destination,
                             const std::atomic<bool>* annuler) {
  ListeCopie liste;
  parcourir_fichiers(source, {}, annuler, nullptr, [&](const DossierParcouru& d, std::vector<FichierParcouru>& fichiers) {
    const auto numero = static_cast<std::uint32_t>(liste.dossiers.size());
    std::unique_ptr<DossierCopie> cible;
    if (d.rel.empty())
      cible = std::make_unique<DossierCopie>(destination);
    else if (auto chemin = joindre_chemin_relatif(destination, d.rel))
      cible = std::make_unique<DossierCopie>(std::move(*chemin));
    liste.dossiers.push_back(ListeCopie::Dossier{d.chemin.native(), std::move(cible)});
    for (auto& f : fichiers) {
      if (f.rel.ends_with(extension_partielle)) continue;
      liste.fichiers.push_back(ListeCopie::Fichier{numero, std::move(f.nom), fmt::format("{}/{}", relatif, f.rel),
                                                   relatif.size() + 1, f.taille, f.mtime});
    }
  });
  return liste;
}

IssueCopie copier_entree(const ContexteCopie& contexte, ListeCopie& liste, const ListeCopie::Fichier& f,
                         VoieCopie& voie, bool ecraser, RapportCopie& rapport) {
  if (annule(contexte)) return IssueCopie::Annule;
  const auto propre = std::string_view(f.rel).substr(f.debut_propre);
  if (auto refus = refus_joindre_chemin_relatif(propre)) return laisse(rapport, std::move(refus->texte));
  const ListeCopie::Dossier& dossier = liste.dossiers[f.dossier];
  if (voie.numero != f.dossier) {
    voie.numero = f.dossier;
    voie.dossier = DossierOuvert();
    auto ouverture = DossierOuvert::ouvrir(fs::path(dossier.source), true);
    if (auto* d = std::get_if<DossierOuvert>(&ouverture)) voie.dossier = std::move(*d);
  }
  // A folder that cannot be opened again: its files by their path, which says why.
  const fs::path chemin = voie.dossier.valide() ? fs::path() : fs::path(dossier.source) / f.nom;
  SourceCopie s;
  if (voie.dossier.valide()) {
    s.dossier = &voie.dossier;
    s.nom = &f.nom;
  } else {
    s.chemin = &chemin;
  }
  s.attributs = AttributsFichier{.fichier = true, .taille = f.taille, .mtime = f.mtime};
  return copier(contexte, s, f.rel, *dossier.cible, voie.cible, nom_natif(texte_natif(f.nom)), ecraser, voie.bloc(),
                voie.chaine, rapport);
}

// Files smaller than this are copied side by side on a few threads when an element has at least so many.
constexpr std::uint64_t seuil_petit_fichier = 256 * 1024;
constexpr std::size_t petits_fichiers_min = 64;

}  // namespace

// The threads of a restore's copies, with each one's own, taken at the first element that has many
// small files.
struct AtelierCopie {
  Atelier atelier;
  std::vector<VoieCopie> voies;
  explicit AtelierCopie(std::size_t nb) : atelier(nb), voies(nb) {}
};

IssueCopie copier_fichier(ContexteCopie& contexte, const fs::path& source, std::string_view relatif,
                          const fs::path& destination, bool ecraser) {
  contexte.echec.reset();
  if (annule(contexte)) return IssueCopie::Annule;
  if (contexte.progression) fixer_statut_partage(*contexte.progression, utf8_avec_remplacement(relatif));
  SourceCopie s;
  s.chemin = &source;
  s.attributs = attributs_fichier(source);
  DossierCopie dossier(destination.parent_path());
  if (!contexte.tampon) contexte.tampon = std::make_unique_for_overwrite<unsigned char[]>(taille_tampon);
  RapportCopie rapport;
  CibleOuverte cible;
  const IssueCopie issue = copier(contexte, s, relatif, dossier, cible, destination.filename().native(), ecraser,
                                  contexte.tampon.get(), &contexte.chaine, rapport);
  contexte.echec = rapport.echec;
  rendre(contexte, rapport, relatif);
  return issue;
}

BilanCopieElement& BilanCopieElement::operator+=(const BilanCopieElement& autre) {
  annule = annule || autre.annule;
  copies += autre.copies;
  deja += autre.deja;
  echecs += autre.echecs;
  if (!raison) raison = autre.raison;
  return *this;
}

namespace {

// Counts one file's copy into the element's record; true on a cancel.
bool compter_issue(BilanCopieElement& bilan, const ContexteCopie& contexte, IssueCopie issue) {
  switch (issue) {
    case IssueCopie::Annule: bilan.annule = true; return true;
    case IssueCopie::Copie: ++bilan.copies; break;
    case IssueCopie::NonCopie:
      if (!contexte.echec) {
        ++bilan.deja;
      } else {
        ++bilan.echecs;
        if (!bilan.raison) bilan.raison = contexte.echec;
      }
      break;
  }
  return false;
}

bool en_parallele(ContexteCopie& contexte, const ListeCopie& liste) {
  // Writing as a home's owner changes the identity of the writing thread and checks its links one at a time.
  if (identite_ecriture(contexte.garde)) return false;
  std::size_t petits = 0;
  for (const auto& f : liste.fichiers)
    if (f.taille < seuil_petit_fichier) ++petits;
  if (petits < petits_fichiers_min) return false;
  if (!contexte.atelier) {
    const std::size_t nb = fils_petits_fichiers();
    if (nb < 2) return false;
    contexte.atelier = std::make_shared<AtelierCopie>(nb);
  }
  return true;
}

}  // namespace

ComptesCopie comptes_copie(const ContexteCopie& contexte, const BilanRestauration& bilan) {
  return {contexte.arrives, contexte.echecs, bilan.faits.size()};
}

void compter_element(BilanRestauration& bilan, const ContexteCopie& contexte, const ComptesCopie& avant) {
  ++bilan.elements;
  const auto lignes = std::span(bilan.faits).subspan(std::min(avant.lignes, bilan.faits.size()));
  const auto ligne_en_echec = std::ranges::find_if(lignes, &ElementFait::echec);
  if (contexte.echecs == avant.echecs && ligne_en_echec == lignes.end()) return;
  if (!bilan.premier_echec) {
    if (contexte.premier_echec)
      bilan.premier_echec = contexte.premier_echec;
    else
      bilan.premier_echec = fmt::format("{} : {}", ligne_en_echec->titre, ligne_en_echec->detail);
  }
  if (contexte.arrives == avant.arrives)
    ++bilan.elements_non_restaures;
  else
    ++bilan.elements_incomplets;
}

BilanCopieElement copier_element(ContexteCopie& contexte, std::string_view relatif, const fs::path& destination,
                                 bool ecraser) {
  BilanCopieElement bilan;
  auto source = joindre_chemin_relatif(contexte.dossier, relatif);
  auto refuse = [&](std::string raison) {
    journal(contexte, raison);
    ++bilan.echecs;
    if (!bilan.raison) bilan.raison = std::move(raison);
  };
  if (!source) {
    refuse(source.texte_erreur());
    return bilan;
  }
  if (auto lien = lien_dans(contexte.dossier, relatif)) {
    refuse(fmt::format("{} : lien symbolique ignoré", texte_chemin(*lien)));
    return bilan;
  }

  const auto attributs = attributs_fichier(*source);
  if (attributs && attributs->fichier) {
    compter_issue(bilan, contexte, copier_fichier(contexte, *source, relatif, destination / source->filename(), ecraser));
    return bilan;
  }

  // What an interrupted restore left in the destination goes first: a later copy may never reach it.
  retirer_partiels(contexte, destination);
  const std::atomic<bool>* annuler = contexte.progression ? &contexte.progression->annuler : nullptr;
  ListeCopie liste = lister_pour_copie(*source, relatif, destination, annuler);
  const std::size_t n = liste.fichiers.size();
  // The outcome of each file in the list's order: counted, and what it says journalled.
  auto conclure = [&](const ListeCopie::Fichier& f, IssueCopie issue, RapportCopie& rapport) {
    contexte.echec = rapport.echec;
    rendre(contexte, rapport, f.rel);
    return !compter_issue(bilan, contexte, issue);
  };
  auto detail = [&](const ListeCopie::Fichier& f) {
    if (contexte.progression) fixer_statut_partage(*contexte.progression, utf8_avec_remplacement(f.rel));
  };
  VoieCopie voie;
  voie.tampon = std::move(contexte.tampon);
  voie.chaine = &contexte.chaine;
  struct Rendre {
    ContexteCopie& contexte;
    VoieCopie& voie;
    ~Rendre() { contexte.tampon = std::move(voie.tampon); }
  } rendre_tampon{contexte, voie};

  if (en_parallele(contexte, liste)) {
    // Small files side by side; the larger ones, and what each file says, on this thread in order.
    AtelierCopie& a = *contexte.atelier;
    for (auto& v : a.voies) {
      v.numero = hors_liste;
      v.cible = CibleOuverte{};  // the folders of the element before are gone
    }
    std::vector<IssueCopie> issues(n, IssueCopie::NonCopie);
    std::vector<RapportCopie> rapports(n);
    // Each thread in a folder of its own, as far as the list allows.
    a.atelier.lancer(
        n,
        [&](std::size_t i, std::size_t fil) {
          if (liste.fichiers[i].taille >= seuil_petit_fichier) return;
          issues[i] = copier_entree(contexte, liste, liste.fichiers[i], a.voies[fil], ecraser, rapports[i]);
        },
        0, groupes_par_dossier(liste.fichiers));
    struct Arret {
      AtelierCopie& a;
      ~Arret() {
        a.atelier.arreter();
        for (auto& v : a.voies) v.cible = CibleOuverte{};
      }
    } arret{a};
    for (std::size_t i = 0; i < n; ++i) {
      const auto& f = liste.fichiers[i];
      detail(f);
      if (f.taille >= seuil_petit_fichier)
        issues[i] = copier_entree(contexte, liste, f, voie, ecraser, rapports[i]);
      else
        a.atelier.attendre(i);
      if (!conclure(f, issues[i], rapports[i])) return bilan;
    }
  } else {
    for (const auto& f : liste.fichiers) {
      detail(f);
      RapportCopie rapport;
      if (!conclure(f, copier_entree(contexte, liste, f, voie, ecraser, rapport), rapport)) return bilan;
    }
  }
  // A cancel raised during the listing cuts it short before any copy sees it: the element is incomplete.
  if (annuler && annuler->load()) bilan.annule = true;
  return bilan;
}

std::uint64_t retirer_partiels(ContexteCopie& contexte, const fs::path& dossier) {
  IdentiteFichiers identite(identite_ecriture(contexte.garde));
  if (!est_dossier(dossier) && !est_lien(dossier)) return 0;
  if (contexte.garde && lien_refuse(*contexte.garde, dossier)) return 0;  // the copies say why
  auto haut = DossierOuvert::ouvrir(dossier);
  if (!std::holds_alternative<DossierOuvert>(haut)) return 0;
  const fs::path extension(extension_partielle);
  // Depth first through open folder handles, so that no link or junction below the folder is entered;
  // a folder waiting its turn is only named, its parent kept open.
  struct AParcourir {
    std::shared_ptr<const DossierOuvert> parent;
    std::string nom;
  };
  std::vector<AParcourir> pile{{std::make_shared<const DossierOuvert>(std::get<DossierOuvert>(std::move(haut))), ""}};
  std::uint64_t retires = 0;
  while (!pile.empty()) {
    AParcourir courant = std::move(pile.back());
    pile.pop_back();
    std::shared_ptr<const DossierOuvert> ouvert = courant.parent;
    if (!courant.nom.empty()) {
      auto sous = ouvrir_sous_dossier(*courant.parent, courant.nom);
      if (!sous) continue;
      ouvert = std::make_shared<const DossierOuvert>(std::move(*sous));
    }
    auto entrees = lister_dossier(*ouvert);
    if (!entrees) continue;
    for (const auto& e : *entrees) {
      if (!e.infos) continue;
      if (e.infos->type == TypeEntree::Dossier) {
        pile.push_back({ouvert, e.nom});
      } else if (e.infos->type == TypeEntree::Fichier && chemin_utf8(e.nom).extension() == extension &&
                 supprimer_fichier_dans(*ouvert, e.nom).ok()) {
        ++retires;
      }
    }
  }
  return retires;
}

namespace {

// True when `chemin` is a folder that holds an entry; the listing lets go of the folder before any rename
// (Windows does not rename a folder held open).
bool dossier_non_vide(const fs::path& chemin) {
  std::error_code e;
  fs::directory_iterator it(chemin, e);
  return !e && it != fs::directory_iterator();
}

// mettre_de_cote, and whether the folder held entries that it could not move.
std::pair<std::optional<fs::path>, bool> deplacer_de_cote(const fs::path& chemin) {
  if (!dossier_non_vide(chemin)) return {std::nullopt, false};
  std::error_code e;
  fs::path source = chemin;
  if (!source.has_filename()) source = source.parent_path();
  const auto maintenant = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  fs::path cote = source;
  cote += chemin_utf8(fmt::format(".avant-migration-{:%Y%m%d-%H%M}", fmt::localtime(maintenant)));
  fs::rename(source, cote, e);
  if (e) return {std::nullopt, true};
  return {std::move(cote), false};
}

}  // namespace

std::optional<fs::path> mettre_de_cote(const fs::path& chemin) { return deplacer_de_cote(chemin).first; }

std::optional<std::optional<fs::path>> mettre_de_cote_profil(const fs::path& chemin) {
  auto [cote, bloque] = deplacer_de_cote(chemin);
  if (bloque) return std::nullopt;
  return std::optional<fs::path>(std::move(cote));
}

std::string raison_profil_garde(std::string_view affiche) {
  return fmt::format("l'ancien profil {} n'a pas pu être mis de côté", affiche);
}

ElementFait ligne_copie(std::string titre, std::string detail, const BilanCopieElement& bilan) {
  if (bilan.echecs == 0) return ElementFait{std::move(titre), std::move(detail)};
  const std::string raison = bilan.raison.value_or("");
  if (bilan.copies == 0 && bilan.deja == 0)
    return ElementFait{std::move(titre), fmt::format("non restauré : {}", raison), true};
  return ElementFait{std::move(titre), fmt::format("{} ; {} fichier(s) non restauré(s) : {}", detail, bilan.echecs, raison)};
}

namespace {
// The files captured for the element's paths: its registry exports, counted with them, lie elsewhere.
std::optional<std::string> capture_absente(const ManElement& element) {
  const std::uint64_t exports = element.registre.size();
  if (element.fichiers <= exports) return std::nullopt;
  return fmt::format("{} fichier(s) capturé(s), absent(s) du dossier de migration", element.fichiers - exports);
}
}  // namespace

std::optional<std::string> fichiers_absents(const ManElement& element, const BilanCopieElement& bilan) {
  if (bilan.copies != 0 || bilan.deja != 0 || bilan.echecs != 0) return std::nullopt;
  return capture_absente(element);
}

std::optional<std::string> dossier_absent(const fs::path& dossier, const ManElement& element,
                                          std::string_view relatif) {
  auto raison = capture_absente(element);
  if (!raison) return std::nullopt;
  auto source = joindre_chemin_relatif(dossier, relatif);
  if (!source) return std::nullopt;
  if (const auto a = attributs_fichier(*source); a) {
    if (!a->dossier) return std::nullopt;
    std::error_code e;
    if (fs::directory_iterator(*source, e) != fs::directory_iterator() || e) return std::nullopt;
  }
  return raison;
}

ElementFait ligne_copie_profil(std::string titre, std::string detail, const BilanCopieElement& bilan,
                               std::string_view garde) {
  ElementFait f = ligne_copie(std::move(titre), std::move(detail), bilan);
  if (f.echec) f.detail += garde;
  return f;
}

void verifier_copie_seule(ContexteCopie& contexte, const std::string& relatif, const fs::path& copie) {
  if (!contexte.controle) return;
  const auto attendue = contexte.controle->find(relatif);
  if (attendue == contexte.controle->end()) return;
  if (auto empreinte = empreinte_fichier(copie); empreinte && *empreinte == attendue->second) return;
  noter_copie_abimee(contexte, relatif, copie);
}

void noter_copie_abimee(ContexteCopie& contexte, const std::string& relatif, const fs::path& chemin) {
  contexte.abimes.push_back(relatif);
  ++contexte.echecs;
  if (!contexte.premier_echec) contexte.premier_echec = fmt::format("{} : copie abîmée", texte_chemin(chemin));
}
