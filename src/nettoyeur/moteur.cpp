#include "nettoyeur/moteur.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "commun/commandes.h"
#include "commun/texte.h"
#include "nettoyeur/selection.h"
#include "plateforme/bureau.h"
#include "plateforme/fichiers.h"
#include "plateforme/plateforme.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

std::uint64_t difference(std::uint64_t avant, std::uint64_t apres) { return apres > avant ? apres - avant : 0; }
std::uint64_t moins(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

struct Estimation {
  std::uint64_t octets = 0;
  bool au_plus = false;  // an upper bound rather than an exact figure
};

fs::path sous_racine(const ContexteNettoyage& ctx, std::string_view absolu) {
  return ctx.racine_systeme / chemin_utf8(absolu).relative_path();
}

Estimation estimer_caches_paquets(const ContexteNettoyage& ctx, const GardeNettoyage& garde) {
  Estimation e;
  fs::path pacman = sous_racine(ctx, "/var/cache/pacman/pkg");
  if (est_dossier(pacman)) {
    if (chercher_dans_path("paccache")) {
      for (const char* option : {"-dk1", "-duk0"}) {
        auto sortie = executer_commande({"paccache", option});
        e.octets += taille_depuis_sortie(sortie.texte, "disk space saved:").value_or(0);
      }
    } else {
      e.octets += taille_chemins({pacman});
      e.au_plus = true;
    }
  }
  std::vector<EmplacementNettoyage> caches = {
      EmplacementDossier{sous_racine(ctx, "/var/cache/apt/archives"), "*.deb", 0, true},
      EmplacementDossier{sous_racine(ctx, "/var/cache/dnf"), "*.rpm", 0, true},
      EmplacementDossier{sous_racine(ctx, "/var/cache/zypp/packages"), "*.rpm", 0, true},
      EmplacementDossier{sous_racine(ctx, "/var/cache/yum"), "*.rpm", 0, true},
  };
  for (const auto& f : fichiers_des_emplacements(caches, garde)) e.octets += f.taille;
  return e;
}

bool nom_journal_archive(const std::string& nom) {
  auto finit = [&](std::string_view fin) {
    return nom.size() >= fin.size() && nom.compare(nom.size() - fin.size(), fin.size(), fin) == 0;
  };
  return finit(".journal~") || (nom.find('@') != std::string::npos && finit(".journal"));
}

Estimation estimer_journald(const ContexteNettoyage& ctx) {
  Estimation e;
  const std::int64_t maintenant = secondes_maintenant();
  if (maintenant <= 0) return e;  // the clock lies before 1970: nothing counts
  const std::int64_t limite = std::max<std::int64_t>(0, maintenant - 604800);
  bool un_liste = false;
  for (const char* base : {"/var/log/journal", "/run/log/journal"}) {
    for (const auto& sous : sous_dossiers(sous_racine(ctx, base))) {
      auto dossier = ouvrir_dossier_sans_lien(sous);
      if (!dossier) continue;
      auto entrees = lister_dossier(*dossier);
      if (!entrees) continue;
      un_liste = true;
      for (const auto& entree : *entrees) {
        if (!entree.infos || !nom_journal_archive(entree.nom)) continue;
        if (std::max<std::int64_t>(0, entree.infos->ecriture) < limite) e.octets += entree.infos->taille;
      }
    }
  }
  if (!un_liste) return {taille_journald(ctx.racine_systeme), true};
  return e;
}

std::optional<Estimation> estimer(const CategorieNettoyage& c, const ContexteNettoyage& ctx,
                                  const GardeNettoyage& garde) {
  return std::visit(
      [&](const auto& m) -> std::optional<Estimation> {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, MesureAucune>) return std::nullopt;
        if constexpr (std::is_same_v<T, MesureChemins>) return Estimation{taille_chemins(m.chemins), false};
        if constexpr (std::is_same_v<T, MesureCachesPaquets>) return estimer_caches_paquets(ctx, garde);
        if constexpr (std::is_same_v<T, MesureJournald>) return estimer_journald(ctx);
      },
      c.estimation);
}

std::uint64_t mesurer_reste(const CategorieNettoyage& c, const ContexteNettoyage& ctx) {
  return std::visit(
      [&](const auto& m) -> std::uint64_t {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, MesureAucune>) return 0;
        if constexpr (std::is_same_v<T, MesureChemins>) return taille_chemins(m.chemins);
        if constexpr (std::is_same_v<T, MesureJournald>) return taille_journald(ctx.racine_systeme);
      },
      c.reste);
}

ResultatNettoyage resultat(const CategorieNettoyage& c, std::string texte, StatutNettoyage statut,
                           std::optional<std::uint64_t> elements, std::optional<std::uint64_t> octets) {
  ResultatNettoyage r;
  r.elements = elements;
  r.octets = octets;
  r.texte = std::move(texte);
  r.statut = statut;
  r.id = c.id;
  return r;
}

// ---- Fichiers: deletion relative to open folder handles ----

// The folders opened down to the last file's folder, reused while the next files share them.
struct ChaineDossiers {
  std::vector<std::string> noms;
  // dossiers[0]: the root opened at the selection; dossiers[i]: after noms[i-1]
  std::vector<std::shared_ptr<const DossierOuvert>> dossiers;
};

bool sur_le_montage_choisi(const InfosEntree& infos, const FichierSelectionne& f) {
  return !infos.racine_montage && infos.volume == f.volume && infos.montage == f.montage;
}

IssueEntree atteindre_dossier(ChaineDossiers& chaine, const FichierSelectionne& f) {
  if (!f.dossier_racine) return {EchecEntree::Autre, 0};
  if (chaine.dossiers.empty() || chaine.dossiers.front() != f.dossier_racine)
    chaine = ChaineDossiers{{}, {f.dossier_racine}};
  const std::size_t profondeur = f.relatif.empty() ? 0 : f.relatif.size() - 1;
  std::size_t commun = 0;
  while (commun < chaine.noms.size() && commun < profondeur && chaine.noms[commun] == f.relatif[commun]) ++commun;
  chaine.noms.resize(commun);
  chaine.dossiers.resize(commun + 1);
  for (std::size_t i = commun; i < profondeur; ++i) {
    IssueEntree issue;
    auto sous = ouvrir_sous_dossier(*chaine.dossiers.back(), f.relatif[i], &issue);
    if (!sous) return issue;
    auto infos = infos_dossier_ouvert(*sous);
    if (!infos || !sur_le_montage_choisi(*infos, f)) return {EchecEntree::Lien, 0};
    chaine.noms.push_back(f.relatif[i]);
    chaine.dossiers.push_back(std::make_shared<DossierOuvert>(std::move(*sous)));
  }
  return {};
}

// Only a removal that took the selected file counts as removed; a file no longer found is not counted.
enum class Sort : std::uint8_t { Supprime, Introuvable, EnUtilisation, Refuse };

Sort sort_de(const IssueEntree& issue) {
  if (issue.ok()) return Sort::Supprime;
  if (issue.echec == EchecEntree::Absent) return Sort::Introuvable;
  return issue.echec == EchecEntree::EnUtilisation ? Sort::EnUtilisation : Sort::Refuse;
}

Sort supprimer_selectionne(ChaineDossiers& chaine, const FichierSelectionne& f, const ContexteNettoyage& ctx) {
  if (f.relatif.empty()) return Sort::Refuse;
  IssueEntree acces = atteindre_dossier(chaine, f);
  if (acces.echec == EchecEntree::Absent) return Sort::Introuvable;  // a folder on the way is gone
  if (!acces.ok()) return Sort::Refuse;  // a folder on the way became a link or left the mount: left alone
  const DossierOuvert& dossier = *chaine.dossiers.back();
  const std::string& nom = f.relatif.back();
  auto infos = infos_entree(dossier, nom);
  if (!infos) return Sort::Introuvable;
  if (infos->type != TypeEntree::Fichier || !sur_le_montage_choisi(*infos, f)) return Sort::Refuse;
  // Another file now bears the name: the selected one is gone, the newcomer is not ours to remove.
  if (infos->identite != f.identite) return Sort::Introuvable;
  IssueEntree issue = ctx.supprimer_fichier(dossier, nom, f.chemin);
  const Sort sort = sort_de(issue);
  if (sort != Sort::Refuse || !ctx.retirer_lecture_seule) return sort;
  // Windows refuses to remove a read-only file: that state is cleared, then one more try.
  issue = ctx.retirer_lecture_seule(dossier, nom);
  if (issue.ok()) issue = ctx.supprimer_fichier(dossier, nom, f.chemin);
  return sort_de(issue);
}

ResultatNettoyage nettoyer_fichiers(const CategorieNettoyage& c, const ContexteNettoyage& ctx,
                                    const GardeNettoyage& garde) {
  std::uint64_t supprimes = 0, octets = 0, en_utilisation = 0, refuses = 0;
  const SelectionCibles selection = selectionner_cibles(c.emplacements, garde);
  {
    ChaineDossiers chaine;
    for (const auto& f : selection.fichiers) {
      switch (supprimer_selectionne(chaine, f, ctx)) {
        case Sort::Supprime:
          ++supprimes;
          octets += f.taille;
          break;
        case Sort::Introuvable:
          break;
        case Sort::EnUtilisation:
          ++en_utilisation;
          break;
        case Sort::Refuse:
          ++refuses;
          break;
      }
    }
  }
  const std::int64_t maintenant = secondes_maintenant();
  // From the targets opened at the selection (the guard allowed them then), never from their paths again.
  for (std::size_t i = 0; i < c.emplacements.size(); ++i) {
    const auto* d = std::get_if<EmplacementDossier>(&c.emplacements[i]);
    if (!d || d->motif || !selection.dossiers[i]) continue;
    supprimer_dossiers_vides_dans(*selection.dossiers[i], d->age_min, maintenant, d->points_en_tete);
  }
  if (en_utilisation == 0 && refuses == 0) {
    if (supprimes > 0) return resultat(c, "Nettoyé", StatutNettoyage::Fait, supprimes, octets);
    return resultat(c, "Déjà propre", StatutNettoyage::RienAFaire, 0, 0);
  }
  std::vector<std::string> parties;
  if (en_utilisation > 0) parties.push_back(fmt::format("{} en cours d'utilisation", en_utilisation));
  if (refuses > 0) parties.push_back(fmt::format("{} accès refusé{}", refuses, refuses != 1 ? "s" : ""));
  std::string texte = supprimes > 0 ? "Nettoyé — " : "Rien supprimé — ";
  for (std::size_t i = 0; i < parties.size(); ++i) texte += (i ? ", " : "") + parties[i];
  return resultat(c, std::move(texte), StatutNettoyage::Avertissement, supprimes, octets);
}

EtatCorbeille corbeille_ou_vide(const ContexteNettoyage& ctx, bool* reussie = nullptr) {
  auto etat = ctx.interroger_corbeille();
  if (reussie) *reussie = etat.has_value();
  EtatCorbeille r = etat.value_or(EtatCorbeille{});
  r.taille = std::max<std::int64_t>(0, r.taille);
  r.elements = std::max<std::int64_t>(0, r.elements);
  return r;
}

ResultatNettoyage analyser(const CategorieNettoyage& c, const ContexteNettoyage& ctx, const GardeNettoyage& garde) {
  switch (c.genre) {
    case GenreNettoyage::Fichiers: {
      auto fichiers = fichiers_des_emplacements(c.emplacements, garde);
      if (fichiers.empty()) return resultat(c, "Déjà propre", StatutNettoyage::RienAFaire, 0, 0);
      std::uint64_t total = 0;
      for (const auto& f : fichiers) total += f.taille;
      return resultat(c, "À nettoyer", StatutNettoyage::ANettoyer, fichiers.size(), total);
    }
    case GenreNettoyage::Corbeille: {
      auto etat = ctx.interroger_corbeille();
      if (etat && etat->elements >= 1)
        return resultat(c, "Éléments dans la corbeille", StatutNettoyage::ANettoyer,
                        static_cast<std::uint64_t>(etat->elements),
                        static_cast<std::uint64_t>(std::max<std::int64_t>(0, etat->taille)));
      return resultat(c, "Vide", StatutNettoyage::RienAFaire, 0, 0);
    }
    case GenreNettoyage::Flatpak:
      return resultat(c, "Vérifié au nettoyage", StatutNettoyage::RienAFaire, std::nullopt, std::nullopt);
    case GenreNettoyage::LotPrivilegie:
    case GenreNettoyage::CommandesAdmin: {
      auto estimation = estimer(c, ctx, garde);
      if (!estimation)
        return resultat(c, "Mesuré au nettoyage", StatutNettoyage::RienAFaire, std::nullopt, std::nullopt);
      if (estimation->octets == 0) return resultat(c, "Déjà propre", StatutNettoyage::RienAFaire, std::nullopt, 0);
      std::string texte = ctx.administrateur() ? "À nettoyer" : "Admin requis";
      if (estimation->au_plus) texte += " (au plus)";
      return resultat(c, std::move(texte), StatutNettoyage::ANettoyer, std::nullopt, estimation->octets);
    }
  }
  return resultat(c, "Déjà propre", StatutNettoyage::RienAFaire, 0, 0);
}

ResultatNettoyage nettoyer(const CategorieNettoyage& c, const ContexteNettoyage& ctx, const GardeNettoyage& garde) {
  switch (c.genre) {
    case GenreNettoyage::Fichiers:
      return nettoyer_fichiers(c, ctx, garde);
    case GenreNettoyage::Corbeille: {
      bool reussie = false;
      EtatCorbeille avant = corbeille_ou_vide(ctx, &reussie);
      EtatCorbeille apres = avant;
      if (reussie && avant.elements >= 1) {
        (void)ctx.vider_corbeille();
        apres = corbeille_ou_vide(ctx);
      }
      std::uint64_t liberes = moins(static_cast<std::uint64_t>(avant.taille), static_cast<std::uint64_t>(apres.taille));
      if (reussie && avant.elements >= 1)
        return resultat(c, "Vidée", StatutNettoyage::Fait,
                        moins(static_cast<std::uint64_t>(avant.elements), static_cast<std::uint64_t>(apres.elements)),
                        liberes);
      return resultat(c, "Déjà vide", StatutNettoyage::RienAFaire, 0, liberes);
    }
    case GenreNettoyage::Flatpak: {
      std::uint64_t avant = espace_libre_volumes(c.volumes);
      auto sortie = executer_commande({"flatpak", "uninstall", "--unused", "-y", "--noninteractive"});
      std::uint64_t gain = difference(avant, espace_libre_volumes(c.volumes));
      if (sortie.texte.find("Nothing unused") != std::string::npos || sortie.texte.find("Rien") != std::string::npos)
        return resultat(c, "Rien à retirer", StatutNettoyage::RienAFaire, std::nullopt, gain);
      if (sortie.code != 0) return resultat(c, "Échec", StatutNettoyage::Avertissement, std::nullopt, gain);
      return resultat(c, "Terminé", StatutNettoyage::Fait, std::nullopt, gain);
    }
    case GenreNettoyage::CommandesAdmin: {
      if (!ctx.administrateur())
        return resultat(c, "Ignoré — droits administrateur requis", StatutNettoyage::Avertissement, std::nullopt, 0);
      std::uint64_t avant = espace_libre_volumes(c.volumes);
      std::int32_t dernier = 0;
      for (const auto& commande : c.commandes) {
        if (commande.empty()) continue;
        dernier = executer_commande(std::span<const std::string>(commande)).code;
      }
      std::uint64_t gain = difference(avant, espace_libre_volumes(c.volumes));
      if (dernier != 0 || mesurer_reste(c, ctx) > 0)
        return resultat(c, "Terminé avec avertissements", StatutNettoyage::Avertissement, std::nullopt, gain);
      return resultat(c, "Nettoyé", StatutNettoyage::Fait, std::nullopt, gain);
    }
    case GenreNettoyage::LotPrivilegie:
      break;
  }
  return resultat(c, "Déjà propre", StatutNettoyage::RienAFaire, 0, 0);
}

void lot_privilegie(const std::vector<const CategorieNettoyage*>& lot, std::size_t k, float d,
                    const RappelNettoyage& rappel, bool autoriser_invite, const ContexteNettoyage& ctx,
                    std::uint64_t& total) {
  rappel(ProgresNettoyage{"Autorisation administrateur…", static_cast<float>(k) / d});
  std::vector<std::uint64_t> avant;
  std::string script;
  for (std::size_t i = 0; i < lot.size(); ++i) {
    avant.push_back(mesurer_reste(*lot[i], ctx));
    if (i) script += '\n';
    script += lot[i]->ligne_shell;
  }
  std::int32_t code;
  if (ctx.administrateur())
    code = executer_commande({"/bin/sh", "-c", script}).code;
  else if (!autoriser_invite)
    code = -1;
  else if (chercher_dans_path("pkexec"))
    code = executer_commande({"pkexec", "/bin/sh", "-c", script}).code;
  else
    code = 127;
  for (std::size_t i = 0; i < lot.size(); ++i) {
    const CategorieNettoyage& c = *lot[i];
    std::uint64_t apres = mesurer_reste(c, ctx);
    std::uint64_t libere = moins(avant[i], apres);
    ResultatNettoyage r;
    if (code == 0)
      r = resultat(c, "Nettoyé", StatutNettoyage::Fait, std::nullopt, libere);
    else if (code == 126 && apres >= avant[i])
      r = resultat(c, "Annulé (mot de passe non fourni)", StatutNettoyage::Avertissement, std::nullopt, 0);
    else if (code == 127 && apres >= avant[i])
      r = resultat(c, "pkexec introuvable", StatutNettoyage::Avertissement, std::nullopt, 0);
    else if (code == -1)
      r = resultat(c, "Ignoré — lancez avec sudo pour cet élément", StatutNettoyage::Avertissement, std::nullopt, 0);
    else
      r = resultat(c, "Terminé avec avertissements", StatutNettoyage::Avertissement, std::nullopt, libere);
    total += *r.octets;
    rappel(r);
  }
}

}  // namespace

ContexteNettoyage contexte_systeme() {
  ContexteNettoyage ctx;
  ctx.processus = [] { return processus_en_cours(); };
  ctx.administrateur = [] { return est_administrateur(); };
  ctx.supprimer_fichier = [](const DossierOuvert& d, const std::string& nom, const fs::path&) {
    return supprimer_fichier_dans(d, nom);
  };
  if constexpr (!sous_linux)
    ctx.retirer_lecture_seule = [](const DossierOuvert& d, const std::string& nom) {
      return retirer_lecture_seule_dans(d, nom);
    };
  ctx.interroger_corbeille = [] { return interroger_corbeille(); };
  ctx.vider_corbeille = [] { return vider_corbeille(); };
  return ctx;
}

EnsembleProcessus analyser_tasklist(std::string_view sortie) {
  EnsembleProcessus noms;
  std::size_t debut = 0;
  while (debut <= sortie.size()) {
    auto fin = sortie.find('\n', debut);
    std::string_view ligne = sortie.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    if (!ligne.empty() && ligne.front() == '"') {
      std::string_view champ = ligne.substr(1);
      auto sep = champ.find("\",\"");
      if (sep != std::string_view::npos) champ = champ.substr(0, sep);
      while (!champ.empty() && champ.front() == '"') champ.remove_prefix(1);
      while (!champ.empty() && champ.back() == '"') champ.remove_suffix(1);
      noms.insert(minuscules(champ));
    }
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return noms;
}

EnsembleProcessus processus_tasklist() {
  auto sortie = executer_commande({"tasklist", "/fo", "csv", "/nh"});
  if (sortie.echec && sortie.echec->genre == GenreErreur::ProgrammeIntrouvable) return {};
  return analyser_tasklist(sortie.texte);
}

EnsembleProcessus processus_en_cours() {
  if constexpr (sous_linux) {
    EnsembleProcessus noms;
    for (const auto& n : programmes_en_cours()) noms.insert(minuscules(n));
    return noms;
  } else {
    return processus_tasklist();
  }
}

std::optional<ResultatNettoyage> programmes_a_fermer(const CategorieNettoyage& c, const EnsembleProcessus& en_cours) {
  if (c.processus.empty() || en_cours.empty()) return std::nullopt;
  for (const auto& p : c.processus) {
    if (!en_cours.contains(p)) continue;
    ResultatNettoyage r = resultat(c, fmt::format("Ignoré — fermez {}", c.programme), StatutNettoyage::Avertissement,
                                   std::nullopt, 0);
    r.a_fermer = {c.programme};
    return r;
  }
  return std::nullopt;
}

std::uint64_t executer_nettoyage(ModeNettoyage mode, const std::vector<CategorieNettoyage>& categories,
                                 const RappelNettoyage& rappel, InviteAdministrateur invite,
                                 const ContexteNettoyage& ctx) {
  const bool mode_nettoyage = mode == ModeNettoyage::Nettoyage;
  const bool autoriser_invite = invite == InviteAdministrateur::Permise;
  const GardeNettoyage& garde = ctx.garde ? *ctx.garde : dossiers_systeme();
  const EnsembleProcessus en_cours = ctx.processus();
  const float d = static_cast<float>(categories.empty() ? 1 : categories.size());
  std::uint64_t total = 0;
  std::vector<const CategorieNettoyage*> lot;
  std::size_t i = 0;
  auto arrete = [&] { return ctx.arret && ctx.arret(); };
  for (const auto& c : categories) {
    if (arrete()) return total;
    if (mode_nettoyage && c.genre == GenreNettoyage::LotPrivilegie) {
      lot.push_back(&c);
      continue;
    }
    rappel(ProgresNettoyage{(mode_nettoyage ? "Nettoyage : " : "Analyse : ") + c.titre, static_cast<float>(i) / d});
    ++i;
    auto r = programmes_a_fermer(c, en_cours);
    if (!r) r = mode_nettoyage ? nettoyer(c, ctx, garde) : analyser(c, ctx, garde);
    total += r->octets.value_or(0);
    rappel(*r);
  }
  if (!lot.empty() && !arrete()) lot_privilegie(lot, i, d, rappel, autoriser_invite, ctx, total);
  return total;
}

std::uint64_t executer_nettoyage(ModeNettoyage mode, const std::vector<CategorieNettoyage>& categories,
                                 const RappelNettoyage& rappel, InviteAdministrateur invite) {
  return executer_nettoyage(mode, categories, rappel, invite, contexte_systeme());
}
