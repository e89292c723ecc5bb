/*
 * Asks the technician for a folder or file path without blocking frames. `demander_*` build a
 * `DemandeChemin`, and `lancer` hands it to a detached thread that writes its `ReponseChemin` into
 * a shared slot, while `app.dialogue_chemin` holds the request, the continuation and the stop
 * flag. Each frame, `sonder_dialogue_chemin` polls the slot. A chosen path clears the pending
 * state and runs the continuation; a cancel only clears it; a failure switches to a typed entry
 * that `valider_saisie_chemin` checks with `refus_chemin_saisi`. Off Linux the platform's own
 * dialog is used; on Linux zenity is tried, then kdialog.
 */
#include "ui/dialogue_fichier.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "commun/texte.h"
#include "plateforme/fichiers.h"
#include "plateforme/plateforme.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"
#include "ui/app_migration.h"
#include "ui/widgets.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

// A dialog waits for the technician: the runner's longest time-out.
constexpr std::uint64_t delai_dialogue = 3600;
// How long the closing window waits for a stopped dialog program to be gone: its runner sees the stop within
// 100 ms and waits for its output a few seconds at most once it is killed.
constexpr std::chrono::seconds attente_fin_dialogue{10};

// A trailing '/' marks the text as a folder, so the dialog starts inside it, and the save case can
// append a file name. For example, /home/u becomes /home/u/; an empty path stays empty, so no
// start is passed.
std::string texte_dossier(const fs::path& dossier) {
  std::string t = texte_natif_chemin(dossier);
  if (t.empty()) return t;
  if (t.back() != '/') t += '/';
  return t;
}

// Patterns of the filter, each extension in lower and upper case ("*.csv *.CSV").
std::vector<std::string> motifs(const FiltreFichier& f) {
  std::vector<std::string> r;
  for (const auto& e : f.extensions) {
    std::string bas, haut;
    for (char c : e) {
      // Case folding covers ASCII letters only; other bytes, UTF-8 included, are copied unchanged.
      // "csv" gives *.csv and *.CSV, while "123" gives a single pattern because both forms are
      // equal.
      bas += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      haut += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    r.push_back("*." + bas);
    if (haut != bas) r.push_back("*." + haut);
  }
  return r;
}

// The thread receives copies of the request and the shared pointers, so it keeps its slot even
// after `dialogue_chemin` is reset. If the thread cannot start, an Echec answer is written at
// once, so the next poll falls back to typed entry. Any earlier pending dialog is replaced.
void lancer(AppMigration& app, DemandeChemin demande, SuiteChemin suite) {
  CheminEnAttente attente;
  attente.demande = std::move(demande);
  attente.suite = std::move(suite);
  attente.reponse = std::make_shared<Partage<std::optional<ReponseChemin>>>();
  attente.arret = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread([d = attente.demande, r = attente.reponse, a = attente.arret] {
      r->ecrire(executer_demande_chemin(d, a.get()));
    }).detach();
  } catch (const std::system_error& e) {
    attente.reponse->ecrire(ReponseChemin{ReponseChemin::Issue::Echec, {}, e.what()});
  }
  app.dialogue_chemin = std::move(attente);
}

}  // namespace

void demander_dossier(AppMigration& app, std::string titre, fs::path depart, SuiteChemin suite) {
  lancer(app, DemandeChemin{GenreChoixChemin::Dossier, std::move(titre), {}, {}, std::move(depart)}, std::move(suite));
}

void demander_fichier(AppMigration& app, std::string titre, FiltreFichier filtre, fs::path depart, SuiteChemin suite) {
  lancer(app, DemandeChemin{GenreChoixChemin::Fichier, std::move(titre), std::move(filtre), {}, std::move(depart)},
         std::move(suite));
}

void demander_fichier_a_enregistrer(AppMigration& app, std::string titre, FiltreFichier filtre,
                                    std::string nom_propose, fs::path depart, SuiteChemin suite) {
  lancer(app,
         DemandeChemin{GenreChoixChemin::Enregistrer, std::move(titre), std::move(filtre), std::move(nom_propose),
                       std::move(depart)},
         std::move(suite));
}

// For a save from /home/u proposing a.csv, this adds `--save --confirm-overwrite --filename
// /home/u/a.csv`. A filter named "CSV | tab" with extension csv becomes "CSV / tab | *.csv *.CSV".
std::vector<std::string> commande_zenity(const DemandeChemin& d) {
  std::vector<std::string> c{"zenity", "--file-selection", "--title", d.titre};
  switch (d.genre) {
    case GenreChoixChemin::Dossier: c.push_back("--directory"); break;
    case GenreChoixChemin::Fichier: break;
    case GenreChoixChemin::Enregistrer:
      c.push_back("--save");
      c.push_back("--confirm-overwrite");
      break;
  }
  std::string depart = texte_dossier(d.depart);
  if (d.genre == GenreChoixChemin::Enregistrer) depart += d.nom_propose;
  if (!depart.empty()) {
    c.push_back("--filename");
    c.push_back(depart);
  }
  if (d.genre != GenreChoixChemin::Dossier && !d.filtre.extensions.empty()) {
    c.push_back("--file-filter");
    // zenity reads "NAME | PATTERNS": a '|' in the name would cut it.
    std::string nom = d.filtre.nom;
    for (char& ch : nom)
      if (ch == '|') ch = '/';
    c.push_back(nom + " | " + joindre_textes(motifs(d.filtre), " "));
  }
  return c;
}

// kdialog takes the start path as a positional argument, "." when it is empty. Its filter is the
// patterns, '|' and the name.
std::vector<std::string> commande_kdialog(const DemandeChemin& d) {
  std::vector<std::string> c{"kdialog", "--title", d.titre};
  std::string depart = texte_natif_chemin(d.depart);
  switch (d.genre) {
    case GenreChoixChemin::Dossier: c.push_back("--getexistingdirectory"); break;
    case GenreChoixChemin::Fichier: c.push_back("--getopenfilename"); break;
    case GenreChoixChemin::Enregistrer:
      c.push_back("--getsavefilename");
      depart = texte_dossier(d.depart) + d.nom_propose;
      break;
  }
  c.push_back(depart.empty() ? std::string(".") : depart);
  if (d.genre != GenreChoixChemin::Dossier && !d.filtre.extensions.empty())
    c.push_back(joindre_textes(motifs(d.filtre), " ") + "|" + d.filtre.nom);
  return c;
}

// Exit code 0 with an empty line counts as a cancel, as does code 1. One trailing "\n" and one
// "\r" are stripped, so "/tmp/x\r\n" gives /tmp/x. Other codes fail with the trimmed error output,
// or "code N" when there is none.
ReponseChemin lire_reponse_dialogue(const ResultatCommande& r) {
  if (r.code == 0) {
    std::string ligne = r.sortie;
    if (ligne.ends_with('\n')) ligne.pop_back();
    if (ligne.ends_with('\r')) ligne.pop_back();
    if (ligne.empty()) return {ReponseChemin::Issue::Annule, {}, {}};
    return {ReponseChemin::Issue::Choisi, chemin_utf8(ligne), {}};
  }
  if (r.code == 1) return {ReponseChemin::Issue::Annule, {}, {}};
  std::string texte = std::string(rogner(r.erreur));
  if (texte.empty()) texte = fmt::format("code {}", r.code);
  return {ReponseChemin::Issue::Echec, {}, std::move(texte)};
}

ReponseChemin executer_demande_chemin(const DemandeChemin& d, const std::atomic<bool>* arret) {
  // `if constexpr` picks the branch at compile time, so the Linux code below is discarded on other
  // platforms.
  if constexpr (!sous_linux) {
    DemandeDialogueSysteme s{d.genre, d.titre, d.filtre.nom, d.filtre.extensions, d.nom_propose, d.depart};
    auto r = dialogue_systeme(s);
    if (!r) return {ReponseChemin::Issue::Echec, {}, r.texte_erreur()};
    if (!*r) return {ReponseChemin::Issue::Annule, {}, {}};
    return {ReponseChemin::Issue::Choisi, **r, {}};
  }
  // Without a stop flag, a local flag that is never set is used.
  const std::atomic<bool> jamais{false};
  const std::atomic<bool>& stop = arret ? *arret : jamais;
  if (chercher_programme("zenity"))
    return lire_reponse_dialogue(executer_avec_arret(commande_zenity(d), delai_dialogue, stop));
  if (chercher_programme("kdialog"))
    return lire_reponse_dialogue(executer_avec_arret(commande_kdialog(d), delai_dialogue, stop));
  // With neither program installed, the result is a failure with an empty text, which sends
  // `sonder_dialogue_chemin` to typed entry.
  return {ReponseChemin::Issue::Echec, {}, {}};
}

// Nothing is done when no request is pending. On Linux, this polls every 10 ms, up to
// `attente_fin_dialogue`, until the worker has written its answer; the pending state itself is not
// reset here.
void fermer_dialogue_chemin(AppMigration& app) {
  if (!app.dialogue_chemin || !app.dialogue_chemin->arret) return;
  const CheminEnAttente& attente = *app.dialogue_chemin;
  attente.arret->store(true);
  // Only a dialog program answers once stopped; the system's own dialog ends with the program.
  if constexpr (sous_linux) {
    const auto limite = std::chrono::steady_clock::now() + attente_fin_dialogue;
    while (!attente.reponse->lire() && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Checks run on the trimmed text. A save must not name an existing folder, must end in a file name
// ("/tmp/" does not), and its parent must exist. A bare "a.csv" is checked against ".".
std::optional<std::string> refus_chemin_saisi(GenreChoixChemin genre, const std::string& texte) {
  const std::string t = std::string(rogner(texte));
  if (t.empty()) return std::string("Tape un chemin.");
  const fs::path chemin = chemin_utf8(t);
  switch (genre) {
    case GenreChoixChemin::Dossier:
      if (!est_dossier(chemin)) return fmt::format("Ce dossier n'existe pas : {}", t);
      break;
    case GenreChoixChemin::Fichier:
      if (!est_fichier_regulier(chemin)) return fmt::format("Ce fichier n'existe pas : {}", t);
      break;
    case GenreChoixChemin::Enregistrer: {
      if (est_dossier(chemin)) return fmt::format("C'est un dossier : {}", t);
      const fs::path parent = chemin.parent_path().empty() ? fs::path(".") : chemin.parent_path();
      if (!chemin.has_filename()) return fmt::format("Il manque le nom du fichier : {}", t);
      if (!est_dossier(parent)) return fmt::format("Ce dossier n'existe pas : {}", texte_chemin(parent));
      break;
    }
  }
  return std::nullopt;
}

// Walks up the parents until the text can be edited in the field or only the root is left. Save
// requests append the proposed name, and an empty start gives the name alone.
std::string texte_depart_saisie(const DemandeChemin& d) {
  if (d.depart.empty()) return d.nom_propose;
  // The nearest folder up whose name the field can edit without rewriting it.
  fs::path depart = d.depart;
  while (!texte_saisissable(texte_natif_chemin(depart)) && depart.has_relative_path()) depart = depart.parent_path();
  if (d.genre == GenreChoixChemin::Enregistrer) return texte_natif_chemin(depart / chemin_utf8(d.nom_propose));
  return texte_natif_chemin(depart);
}

// Returns true while a request is pending, typed entry included, and false once it is resolved. In
// typed entry, the slot is no longer read.
bool sonder_dialogue_chemin(AppMigration& app) {
  if (!app.dialogue_chemin) return false;
  CheminEnAttente& attente = *app.dialogue_chemin;
  if (attente.saisie) return true;
  std::optional<ReponseChemin> r = attente.reponse->lire();
  if (!r) return true;
  switch (r->issue) {
    case ReponseChemin::Issue::Choisi: {
      // The continuation is moved out before the reset destroys it; it may itself start a new
      // request.
      SuiteChemin suite = std::move(attente.suite);
      app.dialogue_chemin.reset();
      if (suite) suite(app, r->chemin);
      return false;
    }
    case ReponseChemin::Issue::Annule: app.dialogue_chemin.reset(); return false;
    case ReponseChemin::Issue::Echec:
      attente.saisie = true;
      attente.raison = r->texte;
      attente.texte = texte_depart_saisie(attente.demande);
      return true;
  }
  return true;
}

// On refusal, the state stays with its message and `rendre_clavier` set. On success, the
// continuation runs with the same trimmed text that was checked.
void valider_saisie_chemin(AppMigration& app) {
  if (!app.dialogue_chemin) return;
  CheminEnAttente& attente = *app.dialogue_chemin;
  if (auto refus = refus_chemin_saisi(attente.demande.genre, attente.texte)) {
    attente.refus = *refus;
    attente.rendre_clavier = true;
    return;
  }
  const fs::path chemin = chemin_utf8(rogner(attente.texte));
  SuiteChemin suite = std::move(attente.suite);
  app.dialogue_chemin.reset();
  if (suite) suite(app, chemin);
}

// Drops the pending state without running the continuation.
void annuler_saisie_chemin(AppMigration& app) { app.dialogue_chemin.reset(); }
