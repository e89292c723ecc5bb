/*
 * Turns what the start button saw into one outcome: a monostate to start the capture, a Refus
 * notice, or a Dialogue whose actions start it. verifier_demarrage runs the checks in order and
 * stops at the first refusal or question. From Debut it first runs verifier_avant_questions
 * (something ticked, the new PC or the folder with its space and protection code, then the open
 * programs), then asks about a backup onto the disk to be formatted. A caller that answered a
 * question calls again with the matching EtapeDemarrage, and the checks before that question are
 * skipped.
 */
#include "ui/ecrans/regles_destination.h"

#include <fmt/format.h>

#include <algorithm>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "elements/identifiants.h"
#include "secret/code_protection.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

// Names are looked up lower-cased, so en_cours must hold lower-case names; when that fails and the
// name ends in ".exe", it is tried again without those four characters. Example: "WINWORD.EXE"
// becomes "winword.exe", which a set holding only "winword" lacks, so "winword" is tried and
// found, and "WINWORD.EXE" is returned as spelled. A program listed by two elements appears twice.
std::vector<std::string> processus_ouverts_elements(const std::vector<Element>& elements,
                                                    const std::unordered_set<std::string>& en_cours) {
  std::vector<std::string> r;
  for (const auto& e : elements)
    for (const auto& p : e.processus) {
      std::string bas = minuscules(p);
      bool ouvert = en_cours.contains(bas);
      if (!ouvert && bas.ends_with(".exe")) ouvert = en_cours.contains(bas.substr(0, bas.size() - 4));
      if (ouvert) r.push_back(p);
    }
  return r;
}

namespace {

// Steps 1 to 4: what to capture, where to, then the programs to close.
std::optional<IssueDemarrage> verifier_avant_questions(const EntreeDemarrage& e, const std::string& destination) {
  // 1. Something to capture.
  if (e.coches.empty() && !e.fichier_mots_de_passe) return Refus{"Coche au moins un élément."};
  if (e.vers_reseau) {
    // 2. The new PC.
    if (rogner(e.adresse_ip).empty()) return Refus{"Choisis le nouveau PC (bouton Chercher) ou tape son adresse IP."};
    const auto chiffres = std::count_if(e.code_nouveau_pc.begin(), e.code_nouveau_pc.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
    // Only digits are counted and other characters are ignored: "123 456" and "123-456" pass,
    // while five or seven digits are refused.
    if (chiffres != 6) return Refus{"Entre le code à 6 chiffres affiché sur le nouveau PC."};
  } else {
    // 3. The folder.
    if (destination.empty() || !e.destination_est_dossier)
      return Refus{"Choisis le dossier de destination (disque externe, clé USB, NAS…)."};
    // The destination is checked as typed and, when it could be resolved, as the system reaches
    // it; both go through normaliser_chemin_slash so that they compare as text with the sources.
    std::vector<std::string> dest{normaliser_chemin_slash(destination)};
    if (e.destination_atteinte) dest.push_back(normaliser_chemin_slash(*e.destination_atteinte));
    const auto dedans = [&](const fs::path& source) {
      const std::string src = normaliser_chemin_slash(source);
      // The appended "/" keeps a sibling with a longer name apart: source "D:/Photos" catches
      // "D:/Photos" and "D:/Photos/Copie" but not "D:/Photos2".
      return std::any_of(dest.begin(), dest.end(), [&](const std::string& d) { return d == src || d.starts_with(src + "/"); });
    };
    for (const auto& el : e.coches)
      for (const auto& s : el.sources)
        if (dedans(s.chemin)) return Refus{"La destination ne peut pas être dans un dossier qu'on copie."};
    // The profile folder counts as copied even when nothing in it is ticked.
    if (sous_chemin(destination, e.dossier_profil) ||
        std::any_of(e.sources_atteintes.begin(), e.sources_atteintes.end(), dedans))
      return Refus{"La destination ne peut pas être dans un dossier qu'on copie."};
    // The opposite direction: a ticked source inside the migration folder this capture writes
    // into, named or resolved, is refused as well.
    std::vector<fs::path> ecrits;
    if (e.dossier_capture) ecrits.push_back(*e.dossier_capture);
    if (e.dossier_capture_atteint) ecrits.push_back(*e.dossier_capture_atteint);
    const auto ecrit = [&](const fs::path& source) {
      return std::any_of(ecrits.begin(), ecrits.end(), [&](const fs::path& d) { return sous_chemin(source, d); });
    };
    for (const auto& el : e.coches)
      for (const auto& s : el.sources)
        if (ecrit(s.chemin)) return Refus{"La destination ne peut pas être dans un dossier qu'on copie."};
    if (std::any_of(e.sources_atteintes.begin(), e.sources_atteintes.end(), ecrit))
      return Refus{"La destination ne peut pas être dans un dossier qu'on copie."};
    std::uint64_t besoin = 0;
    for (const auto& el : e.coches) besoin += el.taille.value_or(0);
    // Unmeasured elements count 0, and a 2 % margin is added by integer division: 10 000 000 000
    // bytes needed require 10 200 000 000 free. A free space of 0 means unknown and skips the
    // test.
    if (e.espace_libre != 0 && e.espace_libre < besoin + besoin / 50)
      return Refus{fmt::format("Pas assez d'espace : {} nécessaires, {} libres.", taille_lisible(besoin),
                               taille_lisible(e.espace_libre))};
    // Secrets are never sealed with an empty code: without one they would not be copied at all.
    const bool wifi = std::any_of(e.coches.begin(), e.coches.end(), [](const Element& x) { return x.id == id_reglages_wifi; });
    if ((wifi || e.fichier_mots_de_passe) && normaliser_code(e.code_protection).empty())
      return Refus{std::string(texte_code_vide)};
  }
  // 4. Open programs (only for the profile of the user running the program).
  std::vector<std::string> ouverts = e.ouverts;
  // Sorting before std::unique lets it drop every duplicate, so a program listed by several
  // elements is named once; this step runs for the network and the folder alike.
  std::sort(ouverts.begin(), ouverts.end());
  ouverts.erase(std::unique(ouverts.begin(), ouverts.end()), ouverts.end());
  if (e.profil_courant && !ouverts.empty()) {
    Dialogue d;
    d.titre = "Programmes ouverts";
    d.bouton = "Les fermer et continuer";
    d.action = action_fermer_et_capturer;
    // With snapshots, a second button continues without closing; without them, the only button
    // offered closes the programs.
    if (e.avec_cliches) {
      d.message = fmt::format("Ces programmes sont ouverts : {}.\n\nLeurs fichiers peuvent être copiés tels quels par "
                              "cliché Windows, mais il vaut mieux les fermer pour avoir les dernières modifications.",
                              joindre_textes(ouverts, ", "));
      d.bouton_secondaire = "Continuer sans fermer";
      d.action_secondaire = action_capturer_sans_fermer;
    } else {
      d.message = fmt::format(
          "Ces programmes doivent être fermés : {}.\n\nLes fermer maintenant ? (les travaux non enregistrés seront perdus)",
          joindre_textes(ouverts, ", "));
    }
    return d;
  }
  return std::nullopt;
}

}  // namespace

IssueDemarrage verifier_demarrage(const EntreeDemarrage& e, EtapeDemarrage depuis) {
  const std::string destination = std::string(rogner(e.dossier_destination));
  // Resuming after either question skips steps 1 to 4, so the programs question is not asked
  // again.
  if (depuis == EtapeDemarrage::Debut)
    if (auto issue = verifier_avant_questions(e, destination)) return *issue;
  // 5. A backup before formatting onto the disk that will be formatted.
  if (depuis != EtapeDemarrage::ApresMemeDisque && e.parcours == Parcours::Formatage && !e.vers_reseau) {
    bool meme = false;
    if (e.meme_volume) {
      meme = *e.meme_volume;
    } else {
      const std::string a = minuscules(destination), b = minuscules(texte_chemin(e.dossier_profil));
      meme = a.size() >= 2 && b.size() >= 2 && a.compare(0, 2, b, 0, 2) == 0;
    }
    if (meme) {
      Dialogue d;
      d.titre = "Même disque";
      d.message = "Ce dossier est sur le disque du système, celui qui sera formaté.\n\nChoisis plutôt un disque externe ou un NAS.";
      d.bouton = "Continuer quand même";
      d.action = action_capturer_quand_meme;
      return d;
    }
  }
  return std::monostate{};
}

std::string ligne_pc_trouve(const PcDecouvert& pc) {
  return fmt::format("{} — {}", texte_sur_une_ligne(pc.nom, longueur_max_nom_pc), pc.adresse);
}

std::string nom_dossier_migration(std::string_view machine, const fs::path& profil, std::string_view date) {
  return en_slug(fmt::format("Migration_{}_{}_{}", machine, chemin_texte(profil), date));
}

// Any verdict other than "ok", "warn" or "inconnu", the empty one included, gives the blocked
// sentence.
std::string_view phrase_verdict(std::string_view verdict) {
  if (verdict == "ok") return "Passage à Linux simple : aucun obstacle détecté.";
  if (verdict == "warn") return "Passage à Linux possible, avec des points d'attention.";
  if (verdict == "inconnu") return "Audit incomplet : les informations sur le matériel n'ont pas pu être lues.";
  return "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.";
}

std::string resume_audit(const Audit& a) {
  std::size_t bloquants = 0, surveiller = 0, sans = 0;
  for (const auto& c : a.constats) {
    bloquants += c.gravite == "block";
    surveiller += c.gravite == "warn";
  }
  for (const auto& l : a.logiciels) sans += l.verdict == "none";
  // Gravities other than "block" and "warn" are not counted, and only the first distribution is
  // named: two "block", one "warn" and distributions [X, Y] give "2 point(s) bloquant(s), 1 à
  // surveiller. Conseillé : X".
  std::string r = fmt::format("{} point(s) bloquant(s), {} à surveiller", bloquants, surveiller);
  if (sans > 0) r += fmt::format(" ; {} logiciel(s) sans équivalent", sans);
  if (!a.distributions.empty()) r += fmt::format(". Conseillé : {}", a.distributions.front().nom);
  return r;
}

std::string_view conseil_fin_capture(bool vers_dossier, Parcours parcours) {
  if (!vers_dossier) return "Le nouveau PC a reçu les données : continuer la restauration sur le nouveau PC.";
  if (parcours == Parcours::Formatage)
    return "Après la réinstallation de Windows : brancher ce disque, ouvrir Korvanet Migration > « Restaurer ».";
  return "Sur le nouveau PC : ouvrir Korvanet Migration > « Restaurer » > depuis un dossier.";
}
