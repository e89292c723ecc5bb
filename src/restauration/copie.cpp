#include "restauration/copie.h"

#include <algorithm>
#include <chrono>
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

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "commun/texte.h"
#include "elements/liste_fichiers.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/fichiers.h"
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

// The file is left out: said in the journal, and why kept for the element's line.
IssueCopie laisse(ContexteCopie& c, std::string ligne, std::optional<std::string> raison = std::nullopt) {
  c.echec = raison ? std::move(*raison) : ligne;
  journal(c, std::move(ligne));
  return IssueCopie::NonCopie;
}

void compter(ContexteCopie& c, std::uint64_t octets) {
  if (c.progression) c.progression->fait.fetch_add(octets);
}

// A path of the migration folder that passes through a link would read outside of it.
std::optional<fs::path> lien_dans(const fs::path& dossier, std::string_view relatif) {
  fs::path courant = dossier;
  std::size_t debut = 0;
  while (debut <= relatif.size()) {
    std::size_t fin = relatif.find('/', debut);
    if (fin == std::string_view::npos) fin = relatif.size();
    if (fin > debut) {
      courant /= chemin_utf8(relatif.substr(debut, fin - debut));
      auto a = attributs_fichier(courant);
      if (!a) return std::nullopt;
      if (a->lien) return courant;
    }
    debut = fin + 1;
  }
  return std::nullopt;
}

}  // namespace

fs::path nom_migre(const fs::path& destination, std::uint64_t n) {
  const std::string nom = texte_chemin(destination.filename());
  std::string tronc = nom;
  std::string extension;
  const std::size_t point = nom.rfind('.');
  if (point != std::string::npos && point != 0 && nom != "..") {
    tronc = nom.substr(0, point);
    extension = nom.substr(point);
  }
  std::string libre = n <= 1 ? fmt::format("{} (migré){}", tronc, extension)
                             : fmt::format("{} (migré {}){}", tronc, n, extension);
  return destination.parent_path() / chemin_utf8(libre);
}

IssueCopie copier_fichier(ContexteCopie& contexte, const fs::path& source, std::string_view relatif,
                          const fs::path& destination, bool ecraser) {
  contexte.echec.reset();
  if (annule(contexte)) return IssueCopie::Annule;

  const auto attributs_source = attributs_fichier(source);
  const std::uint64_t taille = attributs_source ? attributs_source->taille : 0;
  const double mtime = attributs_source ? attributs_source->mtime : 0;
  if (contexte.progression) fixer_statut_partage(*contexte.progression, utf8_avec_remplacement(relatif));

  // In a home of another user, the target side is done with the owner's rights and never through a link
  // out of the owner's folders.
  const std::optional<Proprietaire> proprietaire = identite_ecriture(contexte.garde);
  if (contexte.garde) {
    IdentiteFichiers identite(proprietaire);
    if (auto refus = lien_refuse(*contexte.garde, destination.parent_path())) return laisse(contexte, *refus);
  }

  // Copied by an earlier restore: same size, nearly the same time.
  const auto attributs_destination = attributs_fichier(destination);
  if (attributs_destination && !attributs_destination->dossier && attributs_destination->taille == taille &&
      std::fabs(attributs_destination->mtime - mtime) < ecart_deja_copie) {
    if (annule(contexte)) return IssueCopie::Annule;
    compter(contexte, taille);
    ++contexte.arrives;
    return IssueCopie::NonCopie;
  }

  fs::path cible = destination;
  if (attributs_destination && !ecraser) {
    for (std::uint64_t n = 1;; ++n) {
      cible = nom_migre(destination, n);
      if (!attributs_fichier(cible)) break;
    }
  }

  const fs::path dossier_cible = cible.parent_path();
  if (!dossier_cible.empty()) {
    IdentiteFichiers identite(proprietaire);
    std::error_code e;
    fs::create_directories(dossier_cible, e);
    if (e && !est_dossier(dossier_cible)) {
      // A file where the folder should be is said as such, whatever step of the creation met it.
      if (e == std::errc::file_exists) e = std::make_error_code(std::errc::not_a_directory);
      return laisse(contexte, fmt::format("{} : {}", texte_chemin(dossier_cible), erreur_systeme(e)));
    }
  }

  std::optional<std::string> attendue;
  if (contexte.controle) {
    auto it = contexte.controle->find(std::string(relatif));
    if (it != contexte.controle->end()) attendue = it->second;
  }

  const std::string texte_cible = texte_chemin(cible);
  auto ouverture = ouvrir_lecture_entrante(source);
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) {
    // The migration folder's file cannot be read: the technician must know it did not come across. A link
    // or what is not a file is named as such in the journal; any other failure is the copy's.
    contexte.abimes.emplace_back(relatif);
    const std::string raison = fmt::format("{} : {}", texte_chemin(source), erreur->texte);
    return laisse(contexte,
                  lecture_refusee(*erreur) ? raison : fmt::format("{} : lecture ou écriture impossible", texte_cible),
                  raison);
  }
  SourceOctets& entree = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
  // The source is open: from here on only the target is reached by its path. The identity outlives the
  // partial file, removed on every way out but the final move.
  IdentiteFichiers identite(proprietaire);
  auto creation = FichierPartiel::creer(cible);
  if (const auto* erreur = std::get_if<ErreurSysteme>(&creation))
    return laisse(contexte, fmt::format("{} : lecture ou écriture impossible", texte_cible),
                  fmt::format("{} : {}", texte_cible, erreur->texte));
  FichierPartiel& partiel = std::get<FichierPartiel>(creation);

  auto tampon = std::make_unique<unsigned char[]>(taille_tampon);  // zero-filled
  HacheurBlake3 hacheur;
  std::uint64_t lus_total = 0;
  auto echec_ecriture = [&](const ErreurSysteme& erreur) {
    return laisse(contexte, fmt::format("{} : {}", texte_cible, erreur.texte));
  };
  for (;;) {
    const LectureBloc lu = entree.lire(std::span<unsigned char>(tampon.get(), taille_tampon));
    if (lu.erreur) {
      // Never a truncated file under the final name: the partial file goes, the file is damaged.
      contexte.abimes.emplace_back(relatif);
      return laisse(contexte, fmt::format("{} : {}", texte_chemin(source), lu.erreur->texte));
    }
    if (lu.lus == 0) break;
    const std::span<const unsigned char> bloc(tampon.get(), lu.lus);
    hacheur.ajouter(bloc);
    if (auto erreur = partiel.ecrire(bloc)) return echec_ecriture(*erreur);
    lus_total += lu.lus;
    if (contexte.apres_bloc) contexte.apres_bloc(source, lus_total);
    if (annule(contexte)) return IssueCopie::Annule;
    compter(contexte, lu.lus);
  }
  if (attributs_source && lus_total < taille) {
    // The file ended before the size it had when the copy began: it was cut while being read.
    contexte.abimes.emplace_back(relatif);
    return laisse(contexte, fmt::format("{} : fin de fichier avant sa taille ({} octet(s) lus sur {})",
                                        texte_chemin(source), lus_total, taille));
  }
  if (auto erreur = partiel.fermer()) return echec_ecriture(*erreur);
  // Said in the journal, so that a file left out is never silent.
  if (auto erreur = partiel.renommer(mtime)) return echec_ecriture(*erreur);

  if (attendue && hacheur.empreinte_hex() != *attendue) {
    contexte.abimes.emplace_back(relatif);
    ++contexte.echecs;
    if (!contexte.premier_echec) contexte.premier_echec = fmt::format("{} : copie abîmée", texte_cible);
  } else {
    ++contexte.arrives;
  }
  return IssueCopie::Copie;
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
  for (const auto& entree : lister_fichiers(*source, {}, annuler)) {
    if (entree.rel.ends_with(extension_partielle)) continue;
    auto cible = joindre_chemin_relatif(destination, entree.rel);
    if (!cible) {
      refuse(cible.texte_erreur());
      continue;
    }
    const std::string rel = fmt::format("{}/{}", relatif, entree.rel);
    if (compter_issue(bilan, contexte, copier_fichier(contexte, entree.chemin, rel, *cible, ecraser))) return bilan;
  }
  // A cancel raised during the listing cuts it short before any copy sees it: the element is incomplete.
  if (annuler && annuler->load()) bilan.annule = true;
  return bilan;
}

std::uint64_t retirer_partiels(ContexteCopie& contexte, const fs::path& dossier) {
  IdentiteFichiers identite(identite_ecriture(contexte.garde));
  if (!est_dossier(dossier) && !est_lien(dossier)) return 0;
  if (contexte.garde && lien_refuse(*contexte.garde, dossier)) return 0;  // the copies say why
  const fs::path extension(extension_partielle);
  std::vector<fs::path> partiels;
  std::error_code e;
  for (fs::recursive_directory_iterator it(dossier, fs::directory_options::skip_permission_denied, e), fin;
       !e && it != fin; it.increment(e)) {
    std::error_code e2;
    if (!it->is_symlink(e2) && it->is_regular_file(e2) && it->path().extension() == extension)
      partiels.push_back(it->path());
  }
  std::uint64_t retires = 0;
  for (const auto& p : partiels) {
    std::error_code e2;
    if (fs::remove(p, e2)) ++retires;
  }
  return retires;
}

std::optional<fs::path> mettre_de_cote(const fs::path& chemin) {
  std::error_code e;
  fs::directory_iterator it(chemin, e);
  if (e || it == fs::directory_iterator()) return std::nullopt;
  fs::path source = chemin;
  if (!source.has_filename()) source = source.parent_path();
  const auto maintenant = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  fs::path cote = source;
  cote += chemin_utf8(fmt::format(".avant-migration-{:%Y%m%d-%H%M}", fmt::localtime(maintenant)));
  fs::rename(source, cote, e);
  if (e) return std::nullopt;
  return cote;
}

ElementFait ligne_copie(std::string titre, std::string detail, const BilanCopieElement& bilan) {
  if (bilan.echecs == 0) return ElementFait{std::move(titre), std::move(detail)};
  const std::string raison = bilan.raison.value_or("");
  if (bilan.copies == 0 && bilan.deja == 0)
    return ElementFait{std::move(titre), fmt::format("non restauré : {}", raison), true};
  return ElementFait{std::move(titre), fmt::format("{} ; {} fichier(s) non restauré(s) : {}", detail, bilan.echecs, raison)};
}
