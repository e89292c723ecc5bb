/*
 * Picks the files to clean under folders by walking open folder handles, never leaving the mount
 * of the top folder, and keeping only regular files that pass a case-insensitive name pattern, an
 * age and the leading-dot rule. Subfolders are opened relative to their parent's handle and
 * visited depth first from a stack. `selectionner_cibles` gathers the files of several places,
 * drops a file reached twice through its folder's volume, identity and name, and keeps one top
 * handle per place. Other helpers remove emptied folders bottom up, add up file sizes or free
 * space per volume, and read a size from command output.
 */
#include "nettoyeur/selection.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>

#include "commun/commandes.h"
#include "commun/texte.h"
#include "plateforme/environnement.h"
#include "plateforme/plateforme.h"
#include "plateforme/suppression.h"
#include "plateforme/volumes.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

// Decodes one code point at a time with `lire_point_utf8`; a negative result, a malformed
// sequence, is stored as U+FFFD, so bad bytes still give a character that a pattern's `?` or `*`
// can match.
std::u32string vers_u32(std::string_view texte) {
  std::u32string r;
  std::size_t i = 0;
  while (i < texte.size()) {
    const UChar32 c = lire_point_utf8(texte, i);
    r.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return r;
}

// Times before 1970 count as 0, so an entry dated far in the past cannot push an age calculation
// below zero.
std::int64_t plancher_1970(std::int64_t t) { return t < 0 ? 0 : t; }

// A folder of the walk: open already (the top one) or to open from its parent.
struct DossierAParcourir {
  std::shared_ptr<const DossierOuvert> parent;
  std::string nom;
  std::shared_ptr<const DossierOuvert> ouvert;
  fs::path chemin;
  std::vector<std::string> relatif;
  bool haut = false;
  std::uint64_t identite = 0;
};

// Age runs from the later of the write and creation times. Example: age_min 3600, now 10000, write
// 5000, creation 8000 gives age 2000, too young. A time in the future gives a negative age and is
// also too young.
bool age_suffisant(const InfosEntree& infos, std::uint64_t age_min, std::int64_t maintenant) {
  if (age_min == 0) return true;
  std::int64_t recent = plancher_1970(infos.ecriture);
  if (infos.creation) recent = std::max(recent, plancher_1970(*infos.creation));
  std::int64_t age = maintenant - recent;
  return age >= 0 && static_cast<std::uint64_t>(age) >= age_min;
}

// A folder of the walk below: open, its entries and the next one to look at.
struct NiveauAVider {
  DossierOuvert dossier;
  std::vector<EntreeDossier> entrees;
  std::size_t suivante = 0;
  bool points_en_tete = true;
};

// Removes the emptied folder `e` of `dossier` when it is old enough.
void retirer_si_vieux(const DossierOuvert& dossier, const EntreeDossier& e, std::uint64_t age_min,
                      std::int64_t maintenant) {
  // Here a negative write time counts as an age of `maintenant`, so the folder is old enough. A
  // write time in the future counts as age 0. Example: age_min 60, now 1000, write 990 gives age
  // 10, so the folder is kept.
  if (age_min > 0) {
    std::int64_t ecriture = e.infos->ecriture;
    std::int64_t age = ecriture < 0 ? maintenant : std::max<std::int64_t>(0, maintenant - ecriture);
    if (static_cast<std::uint64_t>(age) < age_min) return;
  }
  // A folder that still holds entries is not removed; that failure is expected.
  (void)supprimer_dossier_vide_dans(dossier, e.nom);
}

// Depth first through a stack of its own, each folder emptied before it is removed: the depth of a tree
// costs no stack.
void vider_dossiers(const DossierOuvert& dossier, const InfosEntree& haut, std::uint64_t age_min,
                    std::int64_t maintenant, bool points_en_tete) {
  // The top folder itself is never removed. Only folders below it that sit on its mount are
  // entered, and the leading-dot skip applies to the top level alone, since deeper levels are
  // pushed with `true`.
  auto entrees = lister_dossier(dossier);
  if (!entrees) return;
  std::vector<NiveauAVider> pile;
  pile.push_back(NiveauAVider{dossier, std::move(*entrees), 0, points_en_tete});
  while (!pile.empty()) {
    NiveauAVider& niveau = pile.back();
    if (niveau.suivante == niveau.entrees.size()) {
      pile.pop_back();
      if (pile.empty()) break;
      const NiveauAVider& parent = pile.back();
      // `suivante` was advanced before the child was pushed, so `suivante - 1` in the parent is
      // the folder whose contents were just walked. It is removed now that its own subfolders have
      // gone first.
      retirer_si_vieux(parent.dossier, parent.entrees[parent.suivante - 1], age_min, maintenant);
      continue;
    }
    const EntreeDossier& e = niveau.entrees[niveau.suivante++];
    if (!niveau.points_en_tete && !e.nom.empty() && e.nom[0] == '.') continue;
    if (!e.infos || e.infos->type != TypeEntree::Dossier || !sur_le_montage_de(haut, *e.infos)) continue;
    auto sous = ouvrir_sous_dossier(niveau.dossier, e.nom);
    if (!sous) continue;
    auto infos_sous = infos_dossier_ouvert(*sous);
    // The handle that was actually opened is checked again, so a folder from another mount is not
    // entered even when its listed entry passed.
    if (!infos_sous || !sur_le_montage_de(haut, *infos_sous)) continue;
    auto entrees_sous = lister_dossier(*sous);
    if (!entrees_sous) {
      // A folder that opens but cannot be listed is still tried for removal, and that succeeds
      // only if it is empty.
      retirer_si_vieux(niveau.dossier, e, age_min, maintenant);
      continue;
    }
    pile.push_back(NiveauAVider{std::move(*sous), std::move(*entrees_sous), 0, true});
  }
}

}  // namespace

std::int64_t secondes_maintenant() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return plancher_1970(static_cast<std::int64_t>(s));
}

// `?` takes exactly one character and `*` any run, including none. There are no classes or
// escapes. At a `*`, each start of the rest of the name is tried recursively. If none matches, the
// `*` takes the whole rest, so the remaining pattern must match empty. Example: "*.log" against
// "a.log" fails at k=0 and succeeds at k=1. "a*" against "a" ends with n equal to the size, so it
// matches.
bool correspond_motif(std::u32string_view motif, std::u32string_view nom) {
  std::size_t m = 0, n = 0;
  while (m < motif.size()) {
    char32_t c = motif[m];
    if (c == U'?') {
      if (n >= nom.size()) return false;
      ++n;
      ++m;
    } else if (c == U'*') {
      if (n < nom.size()) {
        for (std::size_t k = n; k < nom.size(); ++k)
          if (correspond_motif(motif.substr(m + 1), nom.substr(k))) return true;
        n = nom.size();
      }
      ++m;
    } else {
      if (n >= nom.size() || nom[n] != c) return false;
      ++n;
      ++m;
    }
  }
  return n == nom.size();
}

// Both sides are lowered with `minuscules` before decoding, so case never decides a match.
bool correspond_motif_sans_casse(std::string_view motif, std::string_view nom) {
  return correspond_motif(vers_u32(minuscules(motif)), vers_u32(minuscules(nom)));
}

namespace {

// Walks the open folder `haut` (at `dossier`) depth first through open handles, never leaving its
// mount; calls `choisir` for every regular file that passes the pattern and the age, with the file's
// folder (path, names below the top, identity), its name and attributes, and those of the top.
template <typename Choix>
void parcourir(const std::shared_ptr<const DossierOuvert>& haut, const fs::path& dossier, std::uint64_t age_min,
               const std::optional<std::string>& motif, bool points_en_tete, Choix&& choisir) {
  // One clock reading serves the whole walk, so every file is aged against the same moment.
  const std::int64_t maintenant = secondes_maintenant();
  auto infos_haut = infos_dossier_ouvert(*haut);
  if (!infos_haut) return;
  std::optional<std::u32string> motif_min;
  // The pattern is lowered once. Each name is lowered as it is tested.
  if (motif) motif_min = vers_u32(minuscules(*motif));

  std::vector<DossierAParcourir> pile;
  // Only the top entry arrives already open. Each subfolder is pushed with its parent's handle and
  // opened when popped, so a path changed after listing cannot redirect the walk.
  pile.push_back({nullptr, {}, haut, dossier, {}, true, infos_haut->identite});
  while (!pile.empty()) {
    DossierAParcourir courant = std::move(pile.back());
    pile.pop_back();
    if (!courant.ouvert) {
      auto ouvert = ouvrir_sous_dossier(*courant.parent, courant.nom);
      if (!ouvert) continue;
      auto infos = infos_dossier_ouvert(*ouvert);
      if (!infos || !sur_le_montage_de(*infos_haut, *infos)) continue;
      courant.identite = infos->identite;
      courant.ouvert = std::make_shared<DossierOuvert>(std::move(*ouvert));
      // Once the child is open it no longer needs the parent handle, and the reset lets that
      // handle be released as soon as no other entry holds it.
      courant.parent.reset();
    }
    auto entrees = lister_dossier(*courant.ouvert);
    if (!entrees) continue;
    for (auto& e : *entrees) {
      // The leading-dot skip applies only to the top folder's own entries. A hidden name deeper
      // down is always visited.
      if (courant.haut && !points_en_tete && !e.nom.empty() && e.nom[0] == '.') continue;
      if (!e.infos) continue;
      const InfosEntree& infos = *e.infos;
      if (infos.type == TypeEntree::Dossier) {
        // Another volume or a mount point under the folder counts as a link: never entered.
        if (!sur_le_montage_de(*infos_haut, infos)) continue;
        // Each subfolder gets its own copy of the names from the top, which `choisir` receives for
        // the files found in it.
        auto relatif = courant.relatif;
        relatif.push_back(e.nom);
        pile.push_back({courant.ouvert, e.nom, nullptr, courant.chemin / chemin_utf8(e.nom), std::move(relatif), false, 0});
        continue;
      }
      // Only regular files: links, devices, pipes, sockets and files mounted over a name are never taken.
      if (infos.type != TypeEntree::Fichier || !sur_le_montage_de(*infos_haut, infos)) continue;
      if (motif_min && !correspond_motif(*motif_min, vers_u32(minuscules(e.nom)))) continue;
      if (!age_suffisant(infos, age_min, maintenant)) continue;
      choisir(courant.chemin, courant.relatif, e.nom, infos, *infos_haut, courant.identite);
    }
  }
}

// Returns null when the folder cannot be opened without following a link. The handle is shared
// because every file selected under it keeps a reference to it.
std::shared_ptr<const DossierOuvert> ouvrir_partage(const fs::path& dossier) {
  auto ouvert = ouvrir_dossier_sans_lien(dossier);
  if (!ouvert) return nullptr;
  return std::make_shared<DossierOuvert>(std::move(*ouvert));
}

// Selects the files under the open folder `haut` (at `dossier`), handing each to `ajouter`.
template <typename Ajout>
void selectionner_sous(const std::shared_ptr<const DossierOuvert>& haut, const fs::path& dossier,
                       std::uint64_t age_min, const std::optional<std::string>& motif, bool points_en_tete,
                       Ajout&& ajouter) {
  parcourir(haut, dossier, age_min, motif, points_en_tete,
            [&](const fs::path& chemin, const std::vector<std::string>& relatif, const std::string& nom,
                const InfosEntree& infos, const InfosEntree& infos_haut, std::uint64_t identite_dossier) {
              auto complet = relatif;
              complet.push_back(nom);
              // Each file carries the top folder's path, handle, volume and mount together with
              // its names below the top, so a later step can reach it again from that handle.
              ajouter(FichierSelectionne{chemin / nom, infos.taille, dossier, std::move(complet), infos_haut.volume,
                                         infos.identite, haut, infos_haut.montage, identite_dossier});
            });
}

}  // namespace

// Gives an empty list when the folder cannot be opened.
std::vector<FichierSelectionne> parcourir_emplacement(const fs::path& dossier, std::uint64_t age_min,
                                                      const std::optional<std::string>& motif, bool points_en_tete) {
  std::vector<FichierSelectionne> choisis;
  auto haut = ouvrir_partage(dossier);
  if (!haut) return choisis;
  selectionner_sous(haut, dossier, age_min, motif, points_en_tete,
                    [&](FichierSelectionne f) { choisis.push_back(std::move(f)); });
  return choisis;
}

SelectionCibles selectionner_cibles(const std::vector<EmplacementNettoyage>& emplacements,
                                    const GardeNettoyage& garde) {
  SelectionCibles selection;
  // A file is known by its folder's volume and identity and its name, whatever path reached the folder.
  std::unordered_set<std::string> vus;
  auto ajouter = [&](FichierSelectionne f) {
    std::string cle = std::to_string(f.volume) + ":" + std::to_string(f.dossier) + "/" + f.relatif.back();
    if (vus.insert(std::move(cle)).second) selection.fichiers.push_back(std::move(f));
  };
  for (const auto& emplacement : emplacements) {
    std::shared_ptr<const DossierOuvert> cible;
    if (const auto* f = std::get_if<EmplacementFichier>(&emplacement)) {
      // A single file is taken only when it is a regular file on its parent folder's mount. Its
      // entry is matched by name in the opened parent.
      fs::path parent = f->chemin.parent_path();
      std::string nom = texte_natif_chemin(f->chemin.filename());
      // Only the file's own name is not followed: a link on the way to its folder is crossed.
      std::shared_ptr<const DossierOuvert> dossier;
      // A bare name with no parent, and the names "." and "..", open nothing and are skipped.
      if (!parent.empty() && !nom.empty() && nom != "." && nom != "..")
        if (auto ouvert = ouvrir_dossier_liens_suivis(parent))
          dossier = std::make_shared<DossierOuvert>(std::move(*ouvert));
      auto infos_parent = dossier ? infos_dossier_ouvert(*dossier) : std::nullopt;
      auto infos = infos_parent ? infos_entree(*dossier, nom) : std::nullopt;
      if (infos && infos->type == TypeEntree::Fichier && sur_le_montage_de(*infos_parent, *infos))
        ajouter({f->chemin, infos->taille, parent, {nom}, infos_parent->volume, infos->identite, dossier,
                 infos_parent->montage, infos_parent->identite});
    } else if (const auto* d = std::get_if<EmplacementDossier>(&emplacement)) {
      // The guard decides first. A refused or unopenable folder gives no files and a null handle.
      if (dossier_nettoyable(d->chemin, garde)) cible = ouvrir_partage(d->chemin);
      if (cible) selectionner_sous(cible, d->chemin, d->age_min, d->motif, d->points_en_tete, ajouter);
    }
    // Exactly one handle is pushed per place, null for single files, so `dossiers[i]` always
    // matches `emplacements[i]`.
    selection.dossiers.push_back(std::move(cible));
  }
  return selection;
}

std::vector<FichierSelectionne> fichiers_des_emplacements(const std::vector<EmplacementNettoyage>& emplacements,
                                                          const GardeNettoyage& garde) {
  return selectionner_cibles(emplacements, garde).fichiers;
}

// Uses the guard returned by `dossiers_systeme()`.
std::vector<FichierSelectionne> fichiers_des_emplacements(const std::vector<EmplacementNettoyage>& emplacements) {
  return fichiers_des_emplacements(emplacements, dossiers_systeme());
}

void supprimer_dossiers_vides(const fs::path& dossier, std::uint64_t age_min, std::int64_t maintenant) {
  auto ouvert = ouvrir_dossier_sans_lien(dossier);
  // Hidden entries at the top are walked too, and nothing happens when the folder is a link or
  // cannot be opened.
  if (ouvert) supprimer_dossiers_vides_dans(*ouvert, age_min, maintenant, true);
}

void supprimer_dossiers_vides_dans(const DossierOuvert& dossier, std::uint64_t age_min, std::int64_t maintenant,
                                   bool points_en_tete) {
  auto infos = infos_dossier_ouvert(dossier);
  // The folder's own attributes define the mount that the removal never leaves.
  if (!infos) return;
  vider_dossiers(dossier, *infos, age_min, maintenant, points_en_tete);
}

std::uint64_t taille_chemins(const std::vector<fs::path>& chemins) {
  std::uint64_t total = 0;
  for (const auto& c : chemins) {
    auto suivi = infos_chemin(c, true);
    auto propre = infos_chemin(c, false);
    // A path counts only if it is a folder both with and without following links. A link to a
    // folder adds nothing.
    if (!suivi || !propre || suivi->type != TypeEntree::Dossier || propre->type != TypeEntree::Dossier) continue;
    auto haut = ouvrir_partage(c);
    if (!haut) continue;
    // There is no age and no pattern here, and hidden entries are included, so every regular file
    // on the folder's mount is summed.
    parcourir(haut, c, 0, std::nullopt, true,
              [&](const fs::path&, const std::vector<std::string>&, const std::string&, const InfosEntree& infos,
                  const InfosEntree&, std::uint64_t) { total += infos.taille; });
  }
  return total;
}

std::uint64_t espace_libre_volumes(const std::vector<fs::path>& chemins) {
  std::unordered_set<std::string> vus;
  std::uint64_t total = 0;
  for (const auto& c : chemins) {
    auto infos = infos_chemin(c, true);
    if (!infos) continue;
    std::string cle;
    // On Linux a volume is its device number after following links. Elsewhere it is the first
    // three characters of the path, lowered: "C:\Temp" and "c:\Users" both give "c:\", which is
    // counted once.
    if constexpr (sous_linux) {
      cle = std::to_string(infos->volume);
    } else {
      cle = minuscules(texte_chemin(c).substr(0, 3));
    }
    if (!vus.insert(cle).second) continue;
    auto libre = espace_libre(c);
    // A volume whose free space cannot be read adds nothing, and it still counts as seen.
    if (libre) total += *libre;
  }
  return total;
}

// Reads the first word after the first `marqueur` as the number and the next word as its unit. The
// result is empty when the marker or the number word is missing.
std::optional<std::uint64_t> taille_depuis_sortie(std::string_view texte, std::string_view marqueur) {
  auto pos = texte.find(marqueur);
  if (pos == std::string_view::npos) return std::nullopt;
  const auto m = mots(texte.substr(pos + marqueur.size()));
  if (m.empty()) return std::nullopt;

  std::string nombre;
  for (char32_t c : vers_u32(m[0])) {
    // A decimal comma is accepted: "1,5" parses as 1.5.
    if (c == U',') c = U'.';
    if (c > 0x7F) {
      nombre.clear();
      nombre.push_back('x');  // not a number
      break;
    }
    nombre.push_back(static_cast<char>(c));
  }
  double valeur = 0;
  auto [fin, erreur] = std::from_chars(nombre.data(), nombre.data() + nombre.size(), valeur);
  // The whole word must parse, so a non-ASCII word, or a word with its unit attached such as
  // "12M", gives 0.
  if (erreur != std::errc() || fin != nombre.data() + nombre.size()) valeur = 0;

  std::u32string unite = m.size() > 1 ? vers_u32(m[1]) : std::u32string(U"B");
  std::size_t derniere = std::u32string::npos;
  for (std::size_t i = 0; i < unite.size(); ++i)
    if (u_isUAlphabetic(static_cast<UChar32>(unite[i]))) derniere = i;
  // Cuts everything after the last letter, so "GiB." becomes "GiB", and a unit with no letters
  // becomes empty.
  unite = derniere == std::u32string::npos ? std::u32string() : unite.substr(0, derniere + 1);
  for (auto& c : unite) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  // "IB" goes before "B", so "KIB", "KB" and "K" all end as "K", and "B" alone ends empty, which
  // means factor 1. Example: "take up 1,5 GiB." gives 1.5 × 1073741824 = 1610612736.
  for (auto p = unite.find(U"IB"); p != std::u32string::npos; p = unite.find(U"IB")) unite.erase(p, 2);
  std::erase(unite, U'B');
  double facteur = 1;
  if (unite == U"G")
    facteur = 1073741824.0;
  else if (unite == U"K")
    facteur = 1024.0;
  else if (unite == U"M")
    facteur = 1048576.0;
  else if (unite == U"T")
    facteur = 1099511627776.0;
  // Fractions of a byte are dropped. NaN fails `> 0` and gives 0.
  double octets = std::trunc(valeur * facteur);
  if (!(octets > 0)) return 0;  // negative or not a number
  // Values of 2^64 or more saturate instead of overflowing the cast.
  if (octets >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(octets);
}

std::uint64_t taille_journald(const fs::path& racine) {
  // Walks both journal folders under `racine`, while the command always reports on the running
  // system.
  std::uint64_t a = taille_chemins({racine / "var/log/journal", racine / "run/log/journal"});
  auto sortie = executer_commande({"journalctl", "--disk-usage"});
  auto t = taille_depuis_sortie(sortie.texte, "take up");
  // The command's figure replaces the walked total only when it parses and is not smaller, so the
  // larger of the two is returned.
  if (t && *t >= a) return *t;
  return a;
}

std::vector<fs::path> sous_dossiers(const fs::path& dossier) {
  std::vector<fs::path> r;
  std::error_code e;
  fs::directory_iterator it(dossier, e);
  // An unreadable folder gives an empty list. An error part way through keeps what was collected
  // so far.
  if (e) return r;
  for (; it != fs::directory_iterator(); it.increment(e)) {
    if (e) break;
    auto suivi = infos_chemin(it->path(), true);
    auto propre = infos_chemin(it->path(), false);
    // Only direct subfolders are kept, and links to folders are left out because their own type is
    // `Lien`.
    if (suivi && propre && suivi->type == TypeEntree::Dossier && propre->type != TypeEntree::Lien)
      r.push_back(it->path());
  }
  return r;
}
