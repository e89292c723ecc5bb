// Every French text of the restore screens has its glyphs in the font atlas: the screens drawn headless in
// their states (source, waiting with wrong codes, choice on Linux and on Windows), and their messages.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commun/texte.h"
#include "support/support.h"
#include "ui/banc_essai.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/polices.h"
#include "outils_restauration.h"
#include "logiciels/restauration_windows.h"

namespace {

// Asserts that each text is valid UTF-8 and that each of its code points has a glyph of its own in
// every size of the text and bold families. FindGlyphNoFallback returns null rather than a
// replacement glyph, so a missing character fails, naming the code point in hexadecimal, the size
// and the text.
void verifier_glyphes(const std::set<std::string>& textes) {
  const Polices& polices = polices_courantes();
  // Stops the test when the system fonts were not loaded, since the families would then hold only
  // the toolkit's own font.
  ASSERT_TRUE(polices.polices_systeme);
  for (const auto& t : textes) {
    ASSERT_TRUE(utf8_valide(t)) << t;
    // The loop has no step of its own: lire_point_utf8 must move i past each code point it reads,
    // or the loop would never end.
    for (std::size_t i = 0; i < t.size();) {
      const std::int32_t c = lire_point_utf8(t, i);
      // A newline breaks the line and is not drawn, so it needs no glyph.
      if (c == '\n') continue;
      for (const auto* familles : {&polices.texte, &polices.gras})
        for (const auto& [taille, police] : *familles)
          ASSERT_NE(police->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
              << "U+" << std::hex << c << " " << taille << " dans « " << t << " »";
    }
  }
}

// Ten elements spread over five categories, so the choice screen has each of these groups to draw;
// the accented user name and notes put those letters into the drawn texts.
Manifeste manifeste_complet() {
  Manifeste m;
  m.mode = "formatage";
  m.utilisateur = "Hélène";
  m.pc = "VIEUX-PC";
  m.date = "2026-12-01T10:00:00";
  m.temoin = "x";
  m.mots_de_passe = {"chrome", "edge"};
  const std::pair<const char*, const char*> elements[] = {
      {"nav.chrome", "Navigateurs"},          {"nav.firefox", "Navigateurs"},
      {"courriel.outlook", "Courriel"},       {"courriel.signatures", "Courriel"},
      {"office.modeles", "Office"},           {"office.blocs", "Office"},
      {"reglages.wifi", "Réglages Windows"},  {"reglages.imprimantes", "Réglages Windows"},
      {"reglages.logiciels", "Réglages Windows"}, {"appdata.zoom", "Réglages des logiciels (AppData)"},
  };
  for (const auto& [id, cat] : elements) {
    ManElement e;
    e.id = id;
    e.cat = cat;
    e.nom = std::string("Élément ") + id;
    e.note = "Fichiers PST et OST, à côté de l'ancien profil.";
    // 123456789 bytes is about 117.74 MiB (123456789 / 1048576), which matches the "117,7 Mo"
    // expected among the drawn texts.
    e.taille = 123456789;
    m.elements.push_back(e);
  }
  return m;
}

}  // namespace

// Sets the application's fields directly to walk the restore road through its screens and states,
// recording every label each state draws. It then adds texts that only dialogs or unreached states
// show, checks that a sample of labels was really drawn, and checks the glyphs of all of them.
TEST(Glyphes, TextesDesEcransDeRestauration) {
  kvt_test::DossierTemporaire d;
  // The configuration goes to a temporary folder and the two capture variables are unset, so the
  // caller's environment does not change what is drawn.
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
  kvt_test::VariableTemporaire capture("KVT_CAPTURE", std::nullopt);
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", std::nullopt);
  BancEssai banc;
  AppMigration& app = *banc.app;
  std::set<std::string> textes;
  // Draws two frames of the current state and adds every label held by the bench's journal; the
  // set keeps each text once, however many states draw it.
  auto relever = [&] {
    banc.trames(2);
    for (const auto& e : banc.journal.elements) textes.insert(e.libelle);
  };
  app.parcours = Parcours::Restauration;
  app.ecran = Ecran::SourceRestauration;
  relever();
  // Waiting, with wrong codes; the records only, nothing listens.
  app.reception = kvt_test::reception_factice(d / "Réception", "123456", 3, 12);
  app.ecran = Ecran::AttenteAncienPc;
  relever();
  app.reception.reset();
  // The choice on Linux: the plan being built, then a plan with every group.
  app.manifeste = manifeste_complet();
  app.coches_restauration = coches_depart_restauration(app.manifeste, true);
  app.dossiers_cibles = {d / "maison"};
  app.ecran = Ecran::ChoixRestauration;
  relever();
  PlanLinux plan;
  plan.distribution.nom = "Debian GNU/Linux 12 (bookworm)";
  const EntreePlan e{"vlc", "vlc", "VLC", "VLC media player", "", ""};
  plan.natifs = {e};
  plan.flatpaks = {e};
  // The chained assignment gives each of these five lists the same single entry, so every section
  // of the plan has a line to draw, such as the expected "Avec Wine : VLC".
  plan.a_telecharger = plan.absents_depots = plan.version_web = plan.avec_wine = plan.sans_equivalent = {e};
  app.plan_reinstallation = plan;
  app.paquets_linux_installes = {"GIMP"};
  relever();
  // Drawn again with the native and Flatpak lists empty, while the plan's other sections stay
  // filled.
  app.plan_reinstallation->natifs.clear();
  app.plan_reinstallation->flatpaks.clear();
  relever();
  // On Windows: the check running, failed, done with nothing to install.
  app.sous_linux = false;
  app.logiciels.winget = {{"Zoom", "Zoom.Zoom", "", "winget"}};
  app.dossiers_cibles = {d / "Marie", d / "Paul"};
  app.etat_verification->ecrire("Vérification des logiciels déjà installés sur ce PC…");
  relever();
  app.paquets_a_installer = ListePaquets{};
  relever();
  app.paquets_a_installer = ListePaquets(std::vector<Paquet>{});
  relever();
  // The result: done, with every card; failed.
  app.sous_linux = true;
  BilanRestauration bilan;
  bilan.faits = {{"Fichiers — Vidéos", "3 fichier(s) copié(s) dans ~/Vidéos"}};
  bilan.a_faire = {"Imprimante « Bureau » : installer son pilote."};
  bilan.comptes = {{"Outlook", "Hélène", "h@exemple.fr", "IMAP", ""}};
  // This single damaged entry is the count in the expected "1 élément(s) non copié(s) ou abîmé(s)
  // — voir le rapport.".
  bilan.abimes = {"a"};
  bilan.mots_de_passe = {{"edge", d / "Mots de passe Microsoft Edge.csv"}};
  std::vector<ResultatLogiciel> resultats(2);
  // The second result stays default-constructed; the first gives the expected line "✘ Écran de
  // veille — échec de l'installation (0x8A15000F)".
  resultats[0] = {"Écran de veille", "x", "", "", statut_echec, "échec de l'installation (0x8A15000F)"};
  // Index 0 of IssueRestauration holds the report and the software results; index 1, used further
  // down, holds only a failure message.
  app.bilan_restauration = IssueRestauration(std::in_place_index<0>, bilan, resultats);
  kvt_test::ecrire_fichier(d / "migration" / "reglages" / "profil-vendrix.json", "{}");
  app.dossier_migration = d / "migration";
  app.ecran = Ecran::RapportRestauration;
  relever();
  // Some elements not restored: the banner in the warning colour says how many.
  bilan.elements = 8;
  bilan.elements_non_restaures = 2;
  bilan.elements_incomplets = 1;
  app.bilan_restauration = IssueRestauration(std::in_place_index<0>, bilan, resultats);
  relever();
  // Worked: 2 elements not restored plus 1 incomplete make 3 of the 8, which is the banner text
  // checked here.
  EXPECT_TRUE(textes.count("3 élément(s) sur 8 non restauré(s) ou incomplet(s)"));
  app.bilan_restauration = IssueRestauration(std::in_place_index<1>, std::string(texte_restauration_annulee));
  relever();
  app.bilan_restauration.reset();
  // Texts that only dialogs or states not reached above would show, added by hand so that their
  // glyphs are checked too.
  for (std::string_view t :
       {texte_coche_un_element, texte_code_incorrect, std::string_view("Programmes ouverts"),
        std::string_view("Ces programmes doivent être fermés : outlook.exe.\n\nLes fermer maintenant ?"),
        std::string_view("Les fermer et restaurer"),
        std::string_view("Fermer d'abord : firefox.\n\nLeur profil va être remplacé par celui de l'ancien PC "
                         "(l'actuel est gardé à côté)."),
        std::string_view("Dossier Migration_… (celui qui contient manifest.json)"),
        std::string_view("La réception s'est arrêtée : le port 47290 n'écoute plus (Invalid argument (os error 22))."),
        std::string_view("Réception en cours"), std::string_view("Depuis : VIEUX-PC (192.168.1.20)"),
        std::string_view("Restauration en cours"), std::string_view("Dans : /home/hélène"),
        std::string_view("Rapport non enregistré : Écriture impossible (/x) : Permission denied (os error 13)"),
        std::string_view("Profil enregistré :\n/x/migration-vieux-pc-helene.json\n\nIl s'ouvre dans Vendrix."),
        std::string_view("Dossier « vendrix » de Korvanet Vendrix"), std::string_view("•  Rien à restaurer.")})
    textes.insert(std::string(t));
  // A sample that must have come from the frames, so a bench that drew nothing cannot pass the
  // glyph check with a nearly empty set.
  for (const char* attendu : {"D'où viennent les données ?", "Choisir le dossier…", "123  456",
                              "3 mauvais code(s) reçu(s). Au 5e, un nouveau code est affiché.",
                              "12 connexion(s) refusée(s) ou coupée(s) sans réponse.",
                              "Sauvegarde de « Hélène » sur VIEUX-PC, du 2026-12-01 10:00", "RÉGLAGES WINDOWS",
                              "Propre à Windows : pas d'équivalent sous Linux.", "Avec Wine : VLC",
                              "   Rien à installer automatiquement.", "Réessayer l'installation de winget",
                              "   Tous les logiciels winget de l'ancien PC sont déjà installés.", "117,7 Mo",
                              "Migration terminée", "      ✘ Écran de veille — échec de l'installation (0x8A15000F)",
                              "Mots de passe des sites à importer", "Microsoft Edge", "Ouvrir l'import",
                              "Effacer les fichiers de mots de passe", "À faire",
                              "      Hélène — IMAP (serveur automatique)", "Voir / imprimer le rapport",
                              "Enregistrer comme profil Vendrix…", "La restauration n'a pas abouti",
                              "1 élément(s) non copié(s) ou abîmé(s) — voir le rapport."})
    EXPECT_TRUE(textes.count(attendu)) << attendu;
  verifier_glyphes(textes);
}
