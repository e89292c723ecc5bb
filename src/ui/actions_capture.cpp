// The actions of the capture road: cleaning step, element choice and its site-password card.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "elements/autres_dossiers.h"
#include "elements/catalogue.h"
#include "elements/manifeste.h"
#include "elements/navigateurs.h"
#include "nettoyeur/moteur.h"
#include "nettoyeur/selection.h"
#include "plateforme/bureau.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_exclusif.h"
#include "plateforme/fichiers.h"
#include "plateforme/heure_locale.h"
#include "plateforme/plateforme.h"
#include "plateforme/processus.h"
#include "plateforme/suppression.h"
#include "rapports/fiche_html.h"
#include "rapports/page_html.h"
#include "reseau/decouverte.h"
#include "secret/code_protection.h"
#include "socle/utf8.h"
#include "ui/actions.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/ecrans/regles_destination.h"
#include "ui/taches_fenetre.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

// The first bytes of a file of outside input (links, pipes and devices refused).
Resultat<std::string> debut_fichier(const fs::path& chemin) {
  // ouvrir_lecture_entrante answers with either a system error or an open source; the error is
  // turned into an Erreur carrying its text.
  auto ouverture = ouvrir_lecture_entrante(chemin);
  if (auto* e = std::get_if<ErreurSysteme>(&ouverture)) return Erreur{e->texte};
  auto& source = *std::get<0>(ouverture);
  // The cap is 64 × 1024 = 65536 bytes, held on the stack. A larger file yields only its first
  // 65536 bytes, which is enough for reading the first line.
  std::array<unsigned char, 64 * 1024> tampon{};
  std::size_t lus = 0;
  // A read may return fewer bytes than asked, so reading goes on until the buffer is full or a
  // read returns 0 at end of file. A 100-byte file ends after one read of 100 and a second read of
  // 0.
  while (lus < tampon.size()) {
    auto r = source.lire(std::span<unsigned char>(tampon).subspan(lus));
    if (r.erreur) return Erreur{r.erreur->texte};
    if (r.lus == 0) break;
    lus += r.lus;
  }
  // Only the `lus` bytes actually read become the string, so a short file gives a short string.
  return std::string(reinterpret_cast<const char*>(tampon.data()), lus);
}

// The element measure was stopped with sizes still missing.
bool mesure_interrompue(AppMigration& app) {
  // False when no measure was ever launched, when its stop flag is not raised, or when there is no
  // table.
  if (!app.arret_mesure || !app.arret_mesure->load() || !app.mesures_elements) return false;
  return app.mesures_elements->avec([&](const auto& t) {
    // The measure counts as incomplete when the table no longer matches the element count, for
    // instance after an element was added, or when any slot is still empty.
    return t.size() != app.elements.size() ||
           std::any_of(t.begin(), t.end(), [](const auto& m) { return !m.has_value(); });
  });
}

}  // namespace

void preparer_nettoyage(AppMigration& app) {
  // Raises the stop flag of any analysis still running before the flag is replaced; the old worker
  // keeps its own clone and sees the stop.
  if (app.arret_analyse) app.arret_analyse->store(true);
  std::vector<CategorieNettoyage> categories;
  // Only categories marked present are kept, moved out of the source's fresh list.
  for (auto& c : app.source_categories())
    if (c.present) categories.push_back(std::move(c));
  // A copy is kept for the screen before `categories` is moved into the worker.
  app.categories_nettoyage = categories;
  app.coches_nettoyage.clear();
  // Ticks follow the categories index for index, starting from each one's preselection.
  for (const auto& c : categories) app.coches_nettoyage.push_back(c.preselectionne);
  app.mesures_nettoyage = std::make_shared<TableMesuresNettoyage>();
  // One (not measured, 0 bytes) pair per category, so the screen can read every index before the
  // worker writes it.
  app.mesures_nettoyage->ecrire(std::vector<std::pair<bool, std::uint64_t>>(categories.size(), {false, 0}));
  // Both flags are new, so a stopped earlier worker cannot mark this analysis as finished or
  // stopped.
  app.analyse_terminee = std::make_shared<std::atomic<bool>>(false);
  app.arret_analyse = std::make_shared<std::atomic<bool>>(false);
  // The worker gets clones of the shared table and flags and never touches `app`.
  auto lance = lancer_fil([categories = std::move(categories), table = app.mesures_nettoyage,
                           fin = app.analyse_terminee, arret = app.arret_analyse,
                           contexte = app.contexte_nettoyage()]() mutable {
    tache_analyse_nettoyage(std::move(categories), table, fin, arret, std::move(contexte));
  });
  // No thread: nothing will be measured; the step stays usable.
  if (!lance) app.analyse_terminee->store(true);
}

void lancer_nettoyage(AppMigration& app) {
  // Keeps only the categories whose tick is set, in their list order.
  std::vector<CategorieNettoyage> cochees = entrees_cochees(app.categories_nettoyage, app.coches_nettoyage);
  // With nothing ticked the step is skipped straight to element choice, and no progress screen
  // opens.
  if (cochees.empty()) {
    passer_nettoyage(app);
    return;
  }
  auto progression = std::make_shared<Progression>();
  // The total bytes come from the ticked categories' measured sizes and drive the progress bar.
  progression->total = total_nettoyage_selectionne(app.coches_nettoyage, app.mesures_nettoyage->lire());
  auto lance = lancer_fil([cochees = std::move(cochees), progression, contexte = app.contexte_nettoyage()]() mutable {
    tache_nettoyage(std::move(cochees), progression, std::move(contexte));
  });
  // When no thread starts, the progression is ended with the error text, so the screen opened next
  // shows the failure instead of waiting.
  if (!lance) terminer_progression(*progression, lance.texte_erreur());
  ouvrir_progression(app, progression, "Nettoyage en cours", "Suppression des caches et fichiers temporaires",
                     GenreTache::Nettoyage);
}

void passer_nettoyage(AppMigration& app) {
  // The screen changes first, both for the first load and for a return.
  app.ecran = Ecran::ChoixElements;
  if (app.elements.empty()) {
    // A profile picked on an old disk is loaded as neither this PC's nor compared with the current
    // user.
    const bool ancien = profil_ancien_disque(app.dossiers_profil, app.profil);
    charger_elements_profil(app, app.profil, !ancien, !ancien);
    return;
  }
  // A measure stopped before its end (the way home) is taken up again: the list and its ticks stay, and
  // "Continuer", which waits for every size, is not left waiting for ever.
  if (mesure_interrompue(app)) lancer_mesure_elements(app);
}

// Each call throws away the previous table and measures every element again from scratch.
void lancer_mesure_elements(AppMigration& app) {
  // Stops the previous measure; its worker still holds the old table, so it cannot write into the
  // new one.
  if (app.arret_mesure) app.arret_mesure->store(true);
  app.arret_mesure = std::make_shared<std::atomic<bool>>(false);
  app.mesures_elements = std::make_shared<TableMesuresElements>();
  // One empty slot per element, so slot i belongs to app.elements[i].
  app.mesures_elements->ecrire(std::vector<std::optional<MesureElement>>(app.elements.size()));
  // Attached export files are passed as excluded, so their bytes do not count in any element's
  // size.
  std::vector<fs::path> exports;
  for (const auto& l : app.exports_mots_de_passe)
    if (l.fichier) exports.push_back(*l.fichier);
  (void)lancer_fil([elements = app.elements, arret = app.arret_mesure, table = app.mesures_elements,
                    ecartes = fichiers_ecartes(exports)]() mutable {
    // The worker measures a copy of the element list, so later edits to app.elements do not reach
    // it.
    tache_mesure_elements(std::move(elements), arret, table, std::move(ecartes));
  });
}

void charger_elements_profil(AppMigration& app, const fs::path& dossier, bool ce_pc, bool comparer) {
  // Stops the measure of the list about to be replaced.
  if (app.arret_mesure) app.arret_mesure->store(true);
  // The previous profile's attached password files are erased, and its rows emptied, before the
  // rows are rebuilt.
  effacer_fichiers_joints(app);
  // Current profile only when comparison is asked and the folder is the running user's own
  // profile.
  app.profil_courant = comparer && meme_chemin(dossier, profil_courant_utilisateur());
  app.profil_de_ce_pc = ce_pc;
  app.profil = dossier;
  // Precedence is Courant, then CePc, then AncienDisque. For example, ce_pc=true, comparer=true
  // with another user's folder gives CePc.
  const OrigineProfil origine =
      app.profil_courant ? OrigineProfil::Courant : (ce_pc ? OrigineProfil::CePc : OrigineProfil::AncienDisque);
  app.elements = catalogue_elements(app.profil, origine);
  app.coches_elements.clear();
  // Element ticks start from each catalogue entry's own default, index for index.
  for (const auto& e : app.elements) app.coches_elements.push_back(e.coche);
  app.exports_mots_de_passe.clear();
  // Password export rows exist only for the current profile: one for each known Chromium browser
  // whose folder exists, with no file yet.
  if (app.profil_courant)
    for (const auto& n : navigateurs_connus())
      if (n.chromium && est_dossier(dossier_navigateur(app.profil, n)))
        app.exports_mots_de_passe.push_back({std::nullopt, n.cle, n.nom, n.page_mots_de_passe});
  lancer_mesure_elements(app);
}

std::vector<Element> elements_selectionnes(AppMigration& app) {
  // Reads the measure table through its accessor, so the worker cannot be writing the values while
  // they are copied.
  return app.mesures_elements->avec([&](const auto& mesures) {
    std::vector<Element> r;
    // Bounded by both lists, so a tick vector shorter or longer than the elements cannot index out
    // of range.
    for (std::size_t i = 0; i < app.elements.size() && i < app.coches_elements.size(); ++i) {
      if (!app.coches_elements[i]) continue;
      Element e = app.elements[i];
      // A measured (bytes, files) pair replaces the catalogue values; an element not yet measured
      // keeps its own.
      if (i < mesures.size() && mesures[i]) {
        e.taille = mesures[i]->first;
        e.fichiers = mesures[i]->second;
      }
      r.push_back(std::move(e));
    }
    return r;
  });
}

void ajouter_dossier(AppMigration& app) {
  // The callback runs only once a folder has been chosen, starting the dialog in the profile.
  demander_dossier(app, "Dossier à ajouter à la migration", app.profil, [](AppMigration& a, const fs::path& dossier) {
    // A folder already listed adds nothing and gets a notice.
    if (dossier_deja_liste(a.elements, dossier)) {
      a.dialogue = Avis{std::string(texte_deja_liste)};
      return;
    }
    // The new element is ticked, and the measure restarts because the table is sized to the
    // element count.
    a.elements.push_back(element_autre_dossier(dossier, "Ajouté à la main.", true));
    a.coches_elements.push_back(true);
    lancer_mesure_elements(a);
  });
}

void choisir_autre_profil(AppMigration& app) {
  demander_dossier(app, "Dossier du profil (ex. E:\\Users\\Jean)", {}, [](AppMigration& a, const fs::path& dossier) {
    // Recorded as an old-disk profile, so choisir_profil later loads it the same way.
    ajouter_profil_ancien_disque(a.dossiers_profil, dossier);
    // ce_pc and comparer are both false, giving origin AncienDisque and no password rows.
    charger_elements_profil(a, dossier, false, false);
  });
}

void choisir_profil(AppMigration& app, const fs::path& dossier) {
  // Choosing the profile already shown reloads nothing, so its ticks and attached files stay.
  if (meme_chemin(dossier, app.profil)) return;
  const bool ancien = profil_ancien_disque(app.dossiers_profil, dossier);
  charger_elements_profil(app, dossier, !ancien, !ancien);
}

void ouvrir_page_mots_de_passe(AppMigration& app, std::size_t ligne) {
  // A row index past the list is ignored.
  if (ligne >= app.exports_mots_de_passe.size()) return;
  const ExportMotsDePasse& l = app.exports_mots_de_passe[ligne];
  const Navigateur* n = navigateur_par_cle(l.cle);
  // An unknown key or a browser program that cannot be found leads to written instructions with
  // the address to type.
  std::optional<fs::path> programme = n ? trouver_programme(*n) : std::nullopt;
  if (!programme) {
    app.dialogue = Avis{fmt::format("Ouvrez {} et tapez cette adresse : {}\n\nPuis « Exporter les mots de passe », et "
                                    "« Joindre le fichier… » ici.",
                                    l.nom, l.page_mots_de_passe)};
    return;
  }
  // The browser is started with the password page as its argument and is not waited for; the
  // notice is shown whatever the launch returned.
  const std::vector<std::string> commande{texte_natif_chemin(*programme), l.page_mots_de_passe};
  (void)lancer_sans_attendre(commande);
  app.dialogue = Avis{fmt::format(
      "{} s'ouvre sur la page des mots de passe.\n\nCliquez sur « Exporter les mots de passe », enregistrez le fichier "
      ".csv (dans Téléchargements), puis revenez ici et cliquez sur « Joindre le fichier… ».\n\nLe fichier sera chiffré "
      "dans la migration et effacé de Téléchargements.",
      l.nom)};
}

void joindre_fichier_mots_de_passe(AppMigration& app, std::size_t ligne) {
  // The file dialog opens in the profile's Téléchargements folder.
  const fs::path depart = dossier_connu(app.profil, app.profil_courant, "Téléchargements");
  demander_fichier(app, "Fichier des mots de passe exporté (.csv)", {"Fichier CSV", {"csv"}}, depart,
                   [ligne](AppMigration& a, const fs::path& fichier) { joindre_si_export(a, ligne, fichier); });
}

void joindre_si_export(AppMigration& app, std::size_t ligne, const fs::path& fichier) {
  if (ligne >= app.exports_mots_de_passe.size()) return;
  // Both a read failure and a first line that is not an export header give the same "not an
  // export" notice, and nothing is attached.
  auto debut = debut_fichier(fichier);
  if (!debut || !entete_export_mots_de_passe(premiere_ligne(*debut))) {
    app.dialogue = Avis{fmt::format(fmt::runtime(texte_pas_un_export), texte_chemin(fichier))};
    return;
  }
  // Computed before the assignment; picking the same file again does not restart the measure.
  const bool change = app.exports_mots_de_passe[ligne].fichier != fichier;
  app.exports_mots_de_passe[ligne].fichier = fichier;
  bool connu = false;
  // A file is listed once, even when it is attached again or to another row, so it is erased once.
  for (const auto& f : app.fichiers_mots_de_passe_joints) connu = connu || f == fichier;
  if (!connu) app.fichiers_mots_de_passe_joints.push_back(fichier);
  // The export no longer counts in the size of the folder it lies in: it travels sealed, apart.
  if (change) lancer_mesure_elements(app);
}

void effacer_fichiers_joints(AppMigration& app) {
  // Erase results are ignored; the list is cleared either way.
  for (const auto& f : app.fichiers_mots_de_passe_joints) (void)effacer_fichier_secret(f);
  app.fichiers_mots_de_passe_joints.clear();
  // Rows are emptied so that none still points at an erased file.
  for (auto& l : app.exports_mots_de_passe) l.fichier.reset();
}

namespace {

// The migration folder that a capture into the chosen destination writes. A finished capture of its name
// (another customer's profile folder of the same name, the same day) is never written into again: only a
// copy cut before its end is taken up where it stopped.
fs::path dossier_capture_nomme(const AppMigration& app) {
  // The name is built from the trimmed destination, the machine name, the profile and today's
  // local date.
  const fs::path nomme = chemin_utf8(rogner(app.dossier_destination)) /
                         nom_dossier_migration(nom_machine(), app.profil, heure_locale("%Y-%m-%d"));
  return premier_nom_libre(nomme, [](const fs::path& d) { return chemin_occupe(d / nom_fichier_manifeste); });
}

}  // namespace

void demarrer_capture(AppMigration& app, std::vector<Element> elements) {
  // The element measure stops; the sizes used below are those already in `elements`.
  if (app.arret_mesure) app.arret_mesure->store(true);
  // The printed sheet of the last capture holds its code in clear: never among what this one may copy.
  app.effacer_fiche_privee();
  std::uint64_t total = 0;
  // An element with no size counts as 0 bytes in the progress total.
  for (const auto& e : elements) total += e.taille.value_or(0);
  auto progression = std::make_shared<Progression>();
  progression->total = total;
  std::string code;
  // To the network, only the digits of the new PC's code are kept: "12 34-56" becomes "123456".
  if (app.vers_reseau) {
    for (char c : app.code_nouveau_pc)
      if (c >= '0' && c <= '9') code += c;
  } else {
    code = normaliser_code(app.code_protection);
  }
  OptionsCapture options;
  // The formatage route writes the mode text "formatage"; every other route writes "migration".
  options.mode = app.parcours == Parcours::Formatage ? "formatage" : "migration";
  options.client = std::string(rogner(app.client));
  options.technicien = std::string(rogner(app.technicien));
  // Only rows with an attached file send it, each paired with its browser key.
  for (const auto& l : app.exports_mots_de_passe)
    if (l.fichier) options.fichiers_mots_de_passe.emplace_back(l.cle, *l.fichier);
  // An empty code seals nothing: the capture then leaves the secrets out.
  if (!code.empty()) options.code_protection = code;
  options.octets_liberes = app.octets_liberes;
  options.avec_cliches = app.avec_cliches;
  options.supprimer_exports = app.supprimer_exports;
  // A fresh slot each time, so the outcome of an earlier capture is never read as this one's.
  app.resultat_capture = std::make_shared<EmplacementCapture>();
  Resultat<void> lance = succes();
  if (app.vers_reseau) {
    const std::string adresse = std::string(rogner(app.adresse_ip));
    app.texte_destination = fmt::format("nouveau PC ({})", adresse);
    // No capture folder for a network send, so imprimer_fiche, which needs one, does nothing
    // afterwards.
    app.dossier_capture.reset();
    // `=` copies the address, code, options, progression and total into the worker.
    lance = lancer_fil([=, slot = app.resultat_capture, profil = app.profil, courant = app.profil_courant,
                        elements = std::move(elements)]() mutable {
      tache_envoi(adresse, code, std::move(elements), profil, options, progression, slot, total, courant);
    });
  } else {
    // The free name is chosen once and kept in dossier_capture, so the sheet is printed into the
    // folder actually written.
    const fs::path dossier = dossier_capture_nomme(app);
    app.texte_destination = texte_chemin(dossier);
    app.dossier_capture = dossier;
    lance = lancer_fil([=, slot = app.resultat_capture, profil = app.profil, courant = app.profil_courant,
                        elements = std::move(elements)]() mutable {
      tache_capture_dossier(dossier, std::move(elements), profil, options, progression, slot, courant);
    });
  }
  // A thread that cannot start ends the progression with its error, and the screen still opens to
  // show it.
  if (!lance) terminer_progression(*progression, lance.texte_erreur());
  ouvrir_progression(app, progression, app.parcours == Parcours::Formatage ? "Sauvegarde en cours" : "Capture en cours",
                     fmt::format("Vers : {}", app.texte_destination), GenreTache::Capture);
}

void fermer_programmes(const std::vector<std::string>& programmes, bool linux) {
  // On Linux terminer_programmes does the work; on Windows taskkill forces (/F) each program and
  // its child tree (/T). Failures are ignored.
  if (linux)
    (void)terminer_programmes(programmes);
  else
    for (const auto& p : programmes) (void)executer_commande({"taskkill", "/IM", p, "/F", "/T"});
  // The 1.5-second pause is part of the closing, and `finie` is raised only after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
}

void lancer_fermeture_programmes(AppMigration& app, SuiteFermeture suite) {
  // The program list is the deduplicated one from the last question, and the flag starts lowered.
  FermetureProgrammes fermeture{app.programmes_a_fermer, std::make_shared<std::atomic<bool>>(false), suite};
  // The worker gets copies of the list and of the closing function, so it never reads `app`.
  auto lance = lancer_fil([programmes = fermeture.programmes, linux = app.sous_linux, fermer = app.fermer_les_programmes,
                           finie = fermeture.finie] {
    fermer(programmes, linux);
    finie->store(true);
  });
  // No thread to spare: closed here, the window waits this once.
  if (!lance) {
    // Runs on the window's thread, pause included, so the flag is already raised when the record
    // is stored.
    app.fermer_les_programmes(fermeture.programmes, app.sous_linux);
    fermeture.finie->store(true);
  }
  // Stored last; the update watches `finie` and then goes on with the capture or the restore.
  app.fermeture_programmes = std::move(fermeture);
}

void demarrer_depuis_destination(AppMigration& app) { poursuivre_demarrage(app, EtapeDemarrage::Debut); }

void poursuivre_demarrage(AppMigration& app, EtapeDemarrage depuis) {
  EntreeDemarrage e;
  e.parcours = app.parcours;
  e.vers_reseau = app.vers_reseau;
  // The selection carries measured sizes, which the checks use for the space needed.
  e.coches = elements_selectionnes(app);
  // True as soon as any row has an attached file.
  for (const auto& l : app.exports_mots_de_passe) e.fichier_mots_de_passe = e.fichier_mots_de_passe || l.fichier;
  e.adresse_ip = app.adresse_ip;
  e.code_nouveau_pc = app.code_nouveau_pc;
  e.dossier_destination = app.dossier_destination;
  e.code_protection = app.code_protection;
  e.dossier_profil = app.profil;
  e.profil_courant = app.profil_courant;
  e.avec_cliches = app.avec_cliches;
  const fs::path destination = chemin_utf8(rogner(app.dossier_destination));
  // Folder checks run only for a folder destination whose trimmed text is not empty.
  if (!app.vers_reseau && !destination.empty()) {
    e.destination_est_dossier = infos_chemin(destination, true).has_value() &&
                                infos_chemin(destination, true)->type == TypeEntree::Dossier;
    // Disk, path and free-space checks run only on the first pass, not when the flow resumes after
    // a question.
    if (depuis == EtapeDemarrage::Debut) {
      e.espace_libre = espace_libre_volumes({destination});
      // Sources that chemin_final_systeme cannot resolve are simply left out of sources_atteintes.
      e.destination_atteinte = chemin_final_systeme(destination);
      for (const auto& el : e.coches)
        for (const auto& s : el.sources)
          if (auto atteinte = chemin_final_systeme(s.chemin)) e.sources_atteintes.push_back(std::move(*atteinte));
      if (auto atteint = chemin_final_systeme(app.profil)) e.sources_atteintes.push_back(std::move(*atteint));
      // The same free name demarrer_capture will pick, so the check sees the folder that would be
      // written.
      e.dossier_capture = dossier_capture_nomme(app);
      e.dossier_capture_atteint = chemin_final_systeme(*e.dossier_capture);
    }
    // The volumes: the destination's against the system's and the profile's (Windows falls back on the
    // drive letters when they cannot be read).
    const fs::path systeme = sous_linux ? fs::path("/")
                                        : chemin_utf8(variable_environnement("SystemDrive").value_or("C:") + "\\");
    auto v_dest = infos_chemin(destination, true), v_sys = infos_chemin(systeme, true),
         v_profil = infos_chemin(app.profil, true);
    // meme_volume is set only when all three volumes were read; otherwise it keeps its default.
    if (v_dest && v_sys && v_profil) e.meme_volume = v_dest->volume == v_sys->volume || v_dest->volume == v_profil->volume;
  }
  // The running programs are looked for only by the question that names them.
  if (app.profil_courant && depuis == EtapeDemarrage::Debut)
    e.ouverts = processus_ouverts_elements(e.coches, processus_en_cours());
  IssueDemarrage issue = verifier_demarrage(e, depuis);
  // A refusal shows as a notice and nothing starts.
  if (auto* refus = std::get_if<Refus>(&issue)) {
    app.dialogue = Avis{refus->message};
  } else if (auto* question = std::get_if<Dialogue>(&issue)) {
    // Sorted and deduplicated, so each program is named once and actions 0 and 3 end exactly
    // these.
    app.programmes_a_fermer = e.ouverts;
    std::sort(app.programmes_a_fermer.begin(), app.programmes_a_fermer.end());
    app.programmes_a_fermer.erase(std::unique(app.programmes_a_fermer.begin(), app.programmes_a_fermer.end()),
                                  app.programmes_a_fermer.end());
    app.dialogue = *question;
  } else {
    // No refusal and no question: the capture starts with the selection built above.
    demarrer_capture(app, std::move(e.coches));
  }
}

void parcourir_destination(AppMigration& app) {
  // The dialog starts at the typed destination, and the chosen folder is written back as text.
  demander_dossier(app, "Dossier où enregistrer la migration", chemin_utf8(rogner(app.dossier_destination)),
                   [](AppMigration& a, const fs::path& dossier) { a.dossier_destination = texte_chemin(dossier); });
}

void nouveau_code_protection(AppMigration& app) {
  // If generation fails, the previous code stays.
  if (auto code = generer_code_protection()) app.code_protection = *code;
}

void chercher_nouveaux_pc(AppMigration& app) {
  // One search at a time; a second call while one runs does nothing.
  if (app.recherche_en_cours) return;
  app.recherche_en_cours = true;
  app.resultat_recherche = std::make_shared<ResultatDecouverte>();
  auto lance = lancer_fil([slot = app.resultat_recherche] { ecoute_decouverte(slot); });
  // With no thread, an empty list is written, so the search ends with no PC found.
  if (!lance) app.resultat_recherche->ecrire(std::vector<PcDecouvert>{});
}

void imprimer_fiche(AppMigration& app) {
  // Only after a successful capture (alternative 0, the record) into a folder.
  if (!app.issue_capture || app.issue_capture->index() != 0 || !app.dossier_capture) return;
  const Manifeste& m = std::get<0>(*app.issue_capture).manifeste;
  const std::string dossier = texte_chemin(*app.dossier_capture);
  // The copy kept with the backup holds no code: whoever holds the disk must not find it beside the secrets.
  std::string page = fiche_html(m, dossier, std::nullopt);
  // With a witness in the manifest, a note is inserted before the "Contenu" heading, or at the end
  // of the page when that heading is missing.
  if (m.temoin) {
    const std::string ligne = fmt::format("<p class=\"mut\">{}</p>", echapper_html(texte_fiche_sans_code));
    const auto ou = page.find("<h2>Contenu</h2>");
    page.insert(ou == std::string::npos ? page.size() : ou, ligne);
  }
  // The code-free sheet replaces any earlier one in the capture folder.
  auto ecrit = remplacer_fichier(*app.dossier_capture / nom_fiche, page);
  if (!ecrit) {
    app.dialogue = Avis{fmt::format("Fiche non enregistrée : {}", ecrit.texte_erreur())};
    return;
  }
  fs::path a_ouvrir = *app.dossier_capture / nom_fiche;
  // The copy with the code is made only when the manifest has a witness and a code exists.
  if (m.temoin && !app.code_protection.empty()) {
    // The printed copy, with the code, in a folder of this program that only its user can open.
    if (!app.dossier_fiche_privee) {
      const fs::path prive =
          dossier_temporaire() / (std::string(prefixe_dossier_fiche) + hex_aleatoire(chiffres_dossier_fiche / 2));
      if (auto cree = creer_dossier_prive(prive); !cree) {
        app.dialogue = Avis{fmt::format("Fiche non enregistrée : {}", cree.texte_erreur())};
        return;
      }
      app.dossier_fiche_privee = prive;
      // The guard is kept in the state for as long as the folder exists.
      app.fiche_privee_tenue = garder_dossier_secret(prive);
    }
    // A random name for each print, so the exclusive creation does not collide with an earlier
    // sheet.
    a_ouvrir = *app.dossier_fiche_privee / ("Fiche-" + hex_aleatoire(4) + ".html");
    auto prive = creer_fichier_exclusif(a_ouvrir, fiche_html(m, dossier, app.code_protection));
    if (!prive) {
      app.dialogue = Avis{fmt::format("Fiche non enregistrée : {}", prive.texte_erreur())};
      return;
    }
  }
  // Opens the private copy when one was made, otherwise the sheet in the capture folder.
  ouvrir_document(app, a_ouvrir);
}

// Whatever the open returns is ignored.
void ouvrir_document(AppMigration&, const fs::path& chemin) { (void)ouvrir_pour_utilisateur(chemin); }
