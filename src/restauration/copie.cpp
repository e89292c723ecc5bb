#include "restauration/copie.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <variant>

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
  if (annule(contexte)) return IssueCopie::Annule;

  const auto attributs_source = attributs_fichier(source);
  const std::uint64_t taille = attributs_source ? attributs_source->taille : 0;
  const double mtime = attributs_source ? attributs_source->mtime : 0;
  if (contexte.progression) fixer_statut_partage(*contexte.progression, utf8_avec_remplacement(relatif));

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
    std::error_code e;
    fs::create_directories(dossier_cible, e);
    if (e && !est_dossier(dossier_cible)) {
      journal(contexte, fmt::format("{} : {}", texte_chemin(dossier_cible), erreur_systeme(e)));
      return IssueCopie::NonCopie;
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
    // A link or what is not a file is named as such; any other failure is the copy's.
    journal(contexte, lecture_refusee(*erreur) ? fmt::format("{} : {}", texte_chemin(source), erreur->texte)
                                               : fmt::format("{} : lecture ou écriture impossible", texte_cible));
    // The migration folder's file cannot be read: the technician must know it did not come across.
    contexte.abimes.emplace_back(relatif);
    return IssueCopie::NonCopie;
  }
  SourceOctets& entree = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
  // Closed and removed on every way out but the final move.
  auto creation = FichierPartiel::creer(cible);
  if (std::holds_alternative<ErreurSysteme>(creation)) {
    journal(contexte, fmt::format("{} : lecture ou écriture impossible", texte_cible));
    return IssueCopie::NonCopie;
  }
  FichierPartiel& partiel = std::get<FichierPartiel>(creation);

  auto tampon = std::make_unique<unsigned char[]>(taille_tampon);  // zero-filled
  HacheurBlake3 hacheur;
  std::uint64_t lus_total = 0;
  auto echec_ecriture = [&](const ErreurSysteme& erreur) {
    journal(contexte, fmt::format("{} : {}", texte_cible, erreur.texte));
    return IssueCopie::NonCopie;
  };
  for (;;) {
    const LectureBloc lu = entree.lire(std::span<unsigned char>(tampon.get(), taille_tampon));
    if (lu.erreur) {
      // Never a truncated file under the final name: the partial file goes, the file is damaged.
      journal(contexte, fmt::format("{} : {}", texte_chemin(source), lu.erreur->texte));
      contexte.abimes.emplace_back(relatif);
      return IssueCopie::NonCopie;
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
    journal(contexte, fmt::format("{} : fin de fichier avant sa taille ({} octet(s) lus sur {})",
                                  texte_chemin(source), lus_total, taille));
    contexte.abimes.emplace_back(relatif);
    return IssueCopie::NonCopie;
  }
  if (auto erreur = partiel.fermer()) return echec_ecriture(*erreur);
  if (auto erreur = partiel.renommer(mtime)) {
    // Said in the journal, so that a file left out is never silent.
    journal(contexte, fmt::format("{} : {}", texte_cible, erreur->texte));
    return IssueCopie::NonCopie;
  }

  if (attendue && hacheur.empreinte_hex() != *attendue) {
    contexte.abimes.emplace_back(relatif);
    ++contexte.echecs;
    if (!contexte.premier_echec) contexte.premier_echec = fmt::format("{} : copie abîmée", texte_cible);
  } else {
    ++contexte.arrives;
  }
  return IssueCopie::Copie;
}

ComptesCopie comptes_copie(const ContexteCopie& contexte) { return {contexte.arrives, contexte.echecs}; }

void compter_element(BilanRestauration& bilan, const ContexteCopie& contexte, const ComptesCopie& avant) {
  ++bilan.elements;
  if (contexte.echecs == avant.echecs) return;
  if (contexte.arrives == avant.arrives)
    ++bilan.elements_non_restaures;
  else
    ++bilan.elements_incomplets;
}

BilanCopieElement copier_element(ContexteCopie& contexte, std::string_view relatif, const fs::path& destination,
                                 bool ecraser) {
  BilanCopieElement bilan;
  auto source = joindre_chemin_relatif(contexte.dossier, relatif);
  if (!source) {
    journal(contexte, source.texte_erreur());
    return bilan;
  }
  if (auto lien = lien_dans(contexte.dossier, relatif)) {
    journal(contexte, fmt::format("{} : lien symbolique ignoré", texte_chemin(*lien)));
    return bilan;
  }

  const auto attributs = attributs_fichier(*source);
  if (attributs && attributs->fichier) {
    switch (copier_fichier(contexte, *source, relatif, destination / source->filename(), ecraser)) {
      case IssueCopie::Annule: bilan.annule = true; break;
      case IssueCopie::Copie: bilan.copies = 1; break;
      case IssueCopie::NonCopie: break;
    }
    return bilan;
  }

  const std::atomic<bool>* annuler = contexte.progression ? &contexte.progression->annuler : nullptr;
  for (const auto& entree : lister_fichiers(*source, {}, annuler)) {
    if (entree.rel.ends_with(extension_partielle)) continue;
    auto cible = joindre_chemin_relatif(destination, entree.rel);
    if (!cible) {
      journal(contexte, cible.texte_erreur());
      continue;
    }
    const std::string rel = fmt::format("{}/{}", relatif, entree.rel);
    switch (copier_fichier(contexte, entree.chemin, rel, *cible, ecraser)) {
      case IssueCopie::Annule: bilan.annule = true; return bilan;
      case IssueCopie::Copie: ++bilan.copies; break;
      case IssueCopie::NonCopie: break;
    }
  }
  // A cancel raised during the listing cuts it short before any copy sees it: the element is incomplete.
  if (annuler && annuler->load()) bilan.annule = true;
  return bilan;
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
