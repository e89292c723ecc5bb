// The decisions of the restore screens: the checks of "Restaurer", the programs to close first, the ticks,
// the notes and the texts of the waiting screen and of the package plan.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "commun/texte.h"
#include "secret/scelle.h"
#include "ui/ecrans/regles_restauration.h"

namespace {

Manifeste manifeste_de(std::vector<std::pair<std::string, std::string>> elements) {
  Manifeste m;
  for (auto& [id, cat] : elements) {
    ManElement e;
    e.id = id;
    e.cat = cat;
    e.nom = id;
    m.elements.push_back(e);
  }
  return m;
}

std::string decrire(const IssueRestaurer& issue) {
  if (auto* a = std::get_if<Avis>(&issue)) return "avis: " + a->message;
  if (auto* q = std::get_if<QuestionFermeture>(&issue)) {
    const Dialogue& d = q->dialogue;
    std::string noms;
    for (const auto& p : q->programmes) noms += " [" + p + "]";
    return "question " + std::to_string(d.action) + ": " + d.titre + " | " + d.message + " | " + d.bouton + " |" + noms;
  }
  return "lancer";
}

}  // namespace

TEST(ReglesRestauration, VerificationsDeRestaurer) {
  const std::string ferme_d_abord_fin =
      ".\n\nLeur profil va être remplacé par celui de l'ancien PC (l'actuel est gardé à côté).";
  struct Cas {
    const char* nom;
    std::vector<std::string> ids;
    std::size_t paquets;
    std::optional<std::string> temoin;
    std::string code;
    bool linux;
    EnsembleProcessus en_cours;
    std::string attendu;
    int appels_code;  // calls to the code check
  };
  const std::string faux = "temoin";
  const std::vector<Cas> cas = {
      {"rien de coché", {}, 0, faux, "BON", false, {}, "avis: Coche au moins un élément.", 0},
      {"rien de coché sous Linux", {}, 0, std::nullopt, "", true, {}, "avis: Coche au moins un élément.", 0},
      {"seulement des logiciels", {}, 2, std::nullopt, "", false, {}, "lancer", 0},
      {"code faux", {"docs.documents"}, 0, faux, "MAUVAIS", false, {},
       "avis: Code de protection incorrect. Corrige-le, ou vide la case pour restaurer sans les mots de passe Wi-Fi "
       "et des sites.",
       1},
      {"code vide : sans les secrets", {"docs.documents"}, 0, faux, "", false, {}, "lancer", 0},
      {"code fait d'espaces", {"docs.documents"}, 0, faux, " \t ", false, {}, "lancer", 0},
      {"bon code entouré d'espaces", {"docs.documents"}, 0, faux, "  BON ", false, {}, "lancer", 1},
      {"sans témoin, aucun contrôle", {"docs.documents"}, 0, std::nullopt, "MAUVAIS", false, {}, "lancer", 0},
      {"Outlook ouvert sous un nom en capitales", {"courriel.outlook", "courriel.signatures"}, 0, std::nullopt, "",
       false, {"outlook.exe", "explorer.exe"},
       "question 3: Programmes ouverts | Ces programmes doivent être fermés : outlook.exe.\n\nLes fermer maintenant ? "
       "| Les fermer et restaurer | [outlook.exe]",
       0},
      {"navigateurs et pense-bêtes, tri par octets", {"nav.operagx", "office.pensebetes", "nav.chrome", "nav.opera"}, 0,
       std::nullopt, "", false, {"chrome.exe", "opera.exe", "microsoft.notes.exe"},
       "question 3: Programmes ouverts | Ces programmes doivent être fermés : Microsoft.Notes.exe, chrome.exe, "
       "opera.exe.\n\nLes fermer maintenant ? | Les fermer et restaurer | [Microsoft.Notes.exe] [chrome.exe] [opera.exe]",
       0},
      {"programmes fermés", {"courriel.outlook"}, 0, std::nullopt, "", false, {"explorer.exe"}, "lancer", 0},
      {"Firefox de Debian ouvert", {"nav.firefox", "docs.documents"}, 0, std::nullopt, "", true,
       {"firefox-esr", "bash"}, "avis: Fermer d'abord : firefox" + ferme_d_abord_fin, 0},
      {"Firefox et Thunderbird", {"courriel.thunderbird", "nav.firefox"}, 0, std::nullopt, "", true,
       {"firefox", "thunderbird"}, "avis: Fermer d'abord : firefox, thunderbird" + ferme_d_abord_fin, 0},
      {"Chrome jamais nommé sous Linux", {"nav.chrome", "nav.brave"}, 0, std::nullopt, "", true,
       {"chrome", "brave", "chrome.exe"}, "lancer", 0},
      {"Firefox fermé sous Linux", {"nav.firefox"}, 0, std::nullopt, "", true, {"firefox.exe", "thunderbird"},
       "lancer", 0},
      {"code faux avant les programmes", {"nav.firefox"}, 0, faux, "MAUVAIS", true, {"firefox"},
       "avis: Code de protection incorrect. Corrige-le, ou vide la case pour restaurer sans les mots de passe Wi-Fi "
       "et des sites.",
       1},
  };
  for (const auto& c : cas) {
    int appels_code = 0, appels_processus = 0;
    std::vector<std::pair<std::string, std::string>> recus;
    const VerificateurCode verifier = [&](CodeSaisi code, TemoinManifeste temoin) {
      ++appels_code;
      recus.emplace_back(std::string(code.texte), std::string(temoin.base64));
      return code.texte == "BON";
    };
    EntreeRestaurer e{c.ids, c.paquets, c.temoin, c.code, c.linux};
    const auto issue = verifier_restaurer(e, verifier, [&] {
      ++appels_processus;
      return c.en_cours;
    });
    EXPECT_EQ(decrire(issue), c.attendu) << c.nom;
    EXPECT_EQ(appels_code, c.appels_code) << c.nom;
    for (const auto& [code, temoin] : recus) EXPECT_EQ(temoin, faux) << c.nom << ": the witness second";
    if (c.attendu.starts_with("avis: Co")) {
      EXPECT_EQ(appels_processus, 0) << c.nom;
    }
  }
}

TEST(ReglesRestauration, CodeContreLeTemoin) {
  auto temoin = sceller_temoin("ABCD-EFGH");
  ASSERT_TRUE(temoin.ok());
  EXPECT_TRUE(code_ouvre_temoin(CodeSaisi("abcd efgh"), TemoinManifeste(temoin.valeur())));
  EXPECT_FALSE(code_ouvre_temoin(CodeSaisi("ABCD-EFGX"), TemoinManifeste(temoin.valeur())));
  EXPECT_FALSE(code_ouvre_temoin(CodeSaisi(temoin.valeur()), TemoinManifeste("ABCD-EFGH"))) << "swapped";
}

TEST(ReglesRestauration, ProgrammesDesElements) {
  struct Cas {
    std::vector<std::string> ids;
    std::vector<std::string> attendus;
  };
  const Cas cas[] = {
      {{"courriel.outlook", "courriel.signatures", "office.autocomplete"}, {"outlook.exe", "outlook.exe", "outlook.exe"}},
      {{"office.blocs", "office.modeles", "office.dictionnaire"}, {"winword.exe", "winword.exe", "winword.exe"}},
      {{"office.pensebetes", "courriel.thunderbird"}, {"Microsoft.Notes.exe", "thunderbird.exe"}},
      {{"nav.chromium", "nav.operagx", "nav.edge", "nav.inconnu", "nav."}, {"chrome.exe", "opera.exe", "msedge.exe"}},
      {{"docs.documents", "reglages.wifi", "courriel.ost"}, {}},
  };
  for (const auto& c : cas) EXPECT_EQ(programmes_restauration(c.ids), c.attendus) << c.ids.front();
}

TEST(ReglesRestauration, CochesEtToutRien) {
  const Manifeste m = manifeste_de({{"docs.documents", "Fichiers"},
                                    {"docs.images", "Fichiers"},
                                    {"appdata.zoom", "Réglages des logiciels (AppData)"},
                                    {"appdata.teams", "Réglages des logiciels (AppData)"},
                                    {"office.blocs", "Office"},
                                    {"office.modeles", "Office"}});
  EXPECT_EQ(coches_depart_restauration(m, false), std::vector<bool>(6, true));
  EXPECT_EQ(coches_depart_restauration(m, true), (std::vector<bool>{true, true, false, false, false, true}));
  // A stored tick of a Windows-only element never counts on Linux.
  EXPECT_EQ(ids_coches_restauration(m, std::vector<bool>(6, true), true),
            (std::vector<std::string>{"docs.documents", "docs.images", "office.modeles"}));
  EXPECT_EQ(ids_coches_restauration(m, {true, false, true}, false),
            (std::vector<std::string>{"docs.documents", "appdata.zoom"}));

  struct Cas {
    std::vector<bool> avant;
    std::string categorie;
    bool linux;
    std::vector<bool> apres;
  };
  const Cas cas[] = {
      {{true, true, true, true, true, true}, "Fichiers", false, {false, false, true, true, true, true}},
      {{true, false, false, false, false, false}, "Fichiers", false, {true, true, false, false, false, false}},
      {{false, false, false, false, false, false}, "Office", true, {false, false, false, false, false, true}},
      {{false, false, false, false, false, true}, "Office", true, {false, false, false, false, false, false}},
      {{false, false, false, false, false, false}, "Réglages des logiciels (AppData)", true,
       {false, false, false, false, false, false}},
      {{false, false, false, false, false, false}, "Réglages des logiciels (AppData)", false,
       {false, false, true, true, false, false}},
      {{true, true}, "Office", false, {true, true, false, false, true, true}},  // short tick list grown
  };
  for (const auto& c : cas) {
    std::vector<bool> coches = c.avant;
    basculer_categorie(m, coches, c.categorie, c.linux);
    EXPECT_EQ(coches, c.apres) << c.categorie << (c.linux ? " (Linux)" : "");
  }
}

TEST(ReglesRestauration, NotesDesElements) {
  struct Cas {
    std::string id;
    bool linux;
    std::string attendue;
  };
  const Cas cas[] = {
      {"docs.documents", false, "note du manifeste"},
      {"appdata.zoom", false, "note du manifeste"},
      {"appdata.zoom", true, "Propre à Windows : pas d'équivalent sous Linux."},
      {"office.autocomplete", true, "Propre à Windows : pas d'équivalent sous Linux."},
      {"nav.operagx", true, "Favoris convertis en fichier HTML, à importer dans le navigateur."},
      {"nav.firefox", true, "Profil complet repris (marque-pages, mots de passe, extensions)."},
      {"nav.zen", true, "Profil complet repris (marque-pages, mots de passe, extensions)."},
      {"courriel.ost", true,
       "Déposé dans ~/Migration Windows/Outlook (converti pour Thunderbird si readpst est installé)."},
      {"courriel.signatures", true, "Déposé dans ~/Migration Windows."},
      {"reglages.wifi", true, "Ajoutés à NetworkManager (mot de passe compris)."},
      {"reglages.imprimantes", true, "Imprimantes réseau ajoutées sans pilote (IPP), les autres listées."},
      {"reglages.auditlinux", true, "Équivalents Linux proposés à l'installation."},
      {"docs.documents", true, ""},
  };
  for (const auto& c : cas) {
    ManElement e;
    e.id = c.id;
    e.note = "note du manifeste";
    EXPECT_EQ(note_element_restauration(e, c.linux), c.attendue) << c.id << c.linux;
  }
}

TEST(ReglesRestauration, TextesDeLAttenteEtDuChoix) {
  EXPECT_EQ(code_appairage_affiche("123456"), "123  456");
  EXPECT_EQ(code_appairage_affiche("042"), "042");
  EXPECT_EQ(ligne_ce_pc("NOUVEAU", "127.0.0.1"), "Ce PC : NOUVEAU   —   adresse IP : 127.0.0.1");
  EXPECT_EQ(ligne_mauvais_codes(3), "3 mauvais code(s) reçu(s). Au 5e, un nouveau code est affiché.");
  EXPECT_EQ(ligne_connexions_ecartees(12), "12 connexion(s) refusée(s) ou coupée(s) sans réponse.");
  EXPECT_EQ(dossier_reception(true, "/home/marie", std::string("D:"), "2026-12-01_0930"),
            std::filesystem::path("/home/marie/Korvanet-Migration/Reception_2026-12-01_0930"));
  EXPECT_EQ(dossier_reception(false, "/home/marie", std::nullopt, "2026-12-01_0930").generic_string(),
            "C:\\/Korvanet-Migration/Reception_2026-12-01_0930");

  Manifeste m;
  m.mode = "formatage";
  m.utilisateur = "Marie";
  m.pc = "VIEUX-PC";
  m.date = "2026-12-01T10:05:33";
  EXPECT_EQ(sous_titre_choix_restauration(m), "Sauvegarde de « Marie » sur VIEUX-PC, du 2026-12-01 10:05");
  m.mode = "migration";
  EXPECT_EQ(sous_titre_choix_restauration(m), "Migration de « Marie » sur VIEUX-PC, du 2026-12-01 10:05");
  EXPECT_EQ(libelle_cible("/home/u/Marie", "/home/u/marie/"), "/home/u/Marie — session actuelle");
  EXPECT_EQ(libelle_cible("/home/u/Paul", "/home/u/marie"), "/home/u/Paul");
}

TEST(ReglesRestauration, LignesDuPlanLinux) {
  PlanLinux plan;
  plan.distribution.nom = "Debian GNU/Linux 12 (bookworm) é";
  EXPECT_EQ(entete_plan_linux(std::nullopt), "LOGICIELS LINUX — AVANT LES DONNÉES");
  EXPECT_EQ(entete_plan_linux(plan), "LOGICIELS POUR DEBIAN GNU/LINUX 12 (BOOKWORM) É — AVANT LES DONNÉES");
  EntreePlan vlc{"vlc", "vlc", "VLC", "VLC media player", "", ""};
  EXPECT_EQ(detail_paquet_natif(vlc), "paquet vlc — pour VLC media player");
  EXPECT_EQ(detail_flatpak(vlc), "Flatpak — pour VLC media player");
  EntreePlan sans_libelle{"x", "", "", "Photoshop, Lightroom", "", ""};
  EXPECT_EQ(ligne_groupe_plan("Avec Wine", {vlc, sans_libelle}), "Avec Wine : VLC, Photoshop, Lightroom");
  EXPECT_EQ(ligne_groupe_plan("Avec Wine", {}), std::nullopt);
  EXPECT_EQ(ligne_sans_equivalent({vlc, sans_libelle}),
            "Sans équivalent sous Linux : VLC media player, Photoshop, Lightroom");
  EXPECT_EQ(ligne_deja_installes({"GIMP", "VLC"}), "Déjà installés : GIMP, VLC");
  EXPECT_EQ(ligne_deja_installes({}), std::nullopt);
  EXPECT_EQ(ligne_mots_de_passe_restauration(2),
            "   2 navigateur(s) : déchiffrés à la fin pour l'import (code de protection requis).");
}

TEST(ReglesRestauration, LignesDuResultat) {
  std::vector<ResultatLogiciel> resultats;
  for (int i = 0; i < 10; ++i) {
    ResultatLogiciel r;
    r.nom = i == 4 ? "" : "Logiciel " + std::to_string(i);
    r.id = "Editeur.L" + std::to_string(i);
    r.statut = (i == 1 || i == 4 || i == 7) ? statut_echec : (i == 2 ? statut_deja_installe : statut_installe);
    r.detail = r.statut == statut_echec ? "code 1603" : "";
    resultats.push_back(r);
  }
  EXPECT_EQ(ligne_logiciels(resultats), "•  Logiciels : 7 sur 10 installé(s) ou déjà présent(s)");
  EXPECT_EQ(lignes_echecs_logiciels(resultats),
            (std::vector<std::string>{"      ✘ Logiciel 1 — code 1603", "      ✘ Editeur.L4 — code 1603",
                                      "      ✘ Logiciel 7 — code 1603"}));
  EXPECT_EQ(ligne_logiciels({}), std::nullopt) << "no software step, no line";
  EXPECT_EQ(ligne_fait({"Documents", "12 fichier(s) copié(s) dans ~/Documents"}),
            "•  Documents : 12 fichier(s) copié(s) dans ~/Documents");
  EXPECT_EQ(ligne_compte({"Outlook", "Travail", "a@b.fr", "IMAP", "imap.b.fr"}), "      Travail — IMAP (imap.b.fr)");
  EXPECT_EQ(ligne_compte({"Outlook", "Bureau", "a@b.fr", "Exchange / Microsoft 365", ""}),
            "      Bureau — Exchange / Microsoft 365 (serveur automatique)");
  EXPECT_EQ(ligne_non_copies(0, 0), std::nullopt);
  EXPECT_EQ(ligne_non_copies(2, 1), "3 élément(s) non copié(s) ou abîmé(s) — voir le rapport.");
}

TEST(ReglesRestauration, VueDuResultat) {
  struct Cas {
    const char* nom;
    std::size_t elements, non_restaures, incomplets;
    std::vector<std::uint8_t> statuts_logiciels;
    VueResultat vue;
    std::string ligne;
  };
  const Cas cas[] = {
      {"tout restauré", 8, 0, 0, {}, VueResultat::Succes, "0 élément(s) sur 8 non restauré(s) ou incomplet(s)"},
      {"rien à restaurer, logiciels seuls", 0, 0, 0, {statut_installe}, VueResultat::Succes,
       "0 élément(s) sur 0 non restauré(s) ou incomplet(s)"},
      {"aucun élément restauré", 8, 8, 0, {}, VueResultat::Echec, "8 élément(s) sur 8 non restauré(s) ou incomplet(s)"},
      {"aucun élément, aucun logiciel", 2, 2, 0, {statut_echec}, VueResultat::Echec,
       "2 élément(s) sur 2 non restauré(s) ou incomplet(s)"},
      {"aucun élément mais un logiciel installé", 2, 2, 0, {statut_echec, statut_deja_installe}, VueResultat::Partielle,
       "2 élément(s) sur 2 non restauré(s) ou incomplet(s)"},
      {"un sur huit", 8, 1, 0, {}, VueResultat::Partielle, "1 élément(s) sur 8 non restauré(s) ou incomplet(s)"},
      {"tous en partie", 3, 0, 3, {}, VueResultat::Partielle, "3 élément(s) sur 3 non restauré(s) ou incomplet(s)"},
      {"les uns rien, les autres en partie", 3, 2, 1, {}, VueResultat::Partielle,
       "3 élément(s) sur 3 non restauré(s) ou incomplet(s)"},
  };
  for (const auto& c : cas) {
    BilanRestauration b;
    b.elements = c.elements;
    b.elements_non_restaures = c.non_restaures;
    b.elements_incomplets = c.incomplets;
    std::vector<ResultatLogiciel> resultats;
    for (std::uint8_t statut : c.statuts_logiciels) {
      ResultatLogiciel r;
      r.statut = statut;
      resultats.push_back(r);
    }
    EXPECT_EQ(vue_resultat(b, resultats), c.vue) << c.nom;
    EXPECT_EQ(ligne_elements_non_restaures(b), c.ligne) << c.nom;
  }
}

TEST(ReglesRestauration, NomsDuRapportEtDuProfil) {
  EXPECT_EQ(nom_rapport_migration("Hélène Dupont", "marie", "2026-12-01"),
            "Rapport-migration_" + en_slug("Hélène Dupont") + "_2026-12-01.html");
  EXPECT_EQ(nom_rapport_migration("", "marie", "2026-12-01"), "Rapport-migration_" + en_slug("marie") + "_2026-12-01.html");
  EXPECT_EQ(libelle_profil_vendrix("VIEUX-PC", "Hélène"), "Migration VIEUX-PC Hélène");
  struct Cas {
    std::string texte;
    std::string attendu;
  };
  const Cas cas[] = {
      {R"({"packages": [{"id": "Zoom.Zoom"}], "name": "ancien", "settings": {}})",
       "{\n  \"packages\": [\n    {\n      \"id\": \"Zoom.Zoom\"\n    }\n  ],\n  \"name\": \"Migration PC X\",\n"
       "  \"settings\": {}\n}"},
      {R"([1, 2])", "{\n  \"name\": \"Migration PC X\"\n}"},
      {"pas du JSON", "{\n  \"name\": \"Migration PC X\"\n}"},
      {R"("texte")", "{\n  \"name\": \"Migration PC X\"\n}"},
  };
  for (const auto& c : cas) EXPECT_EQ(profil_vendrix_renomme(c.texte, "Migration PC X"), c.attendu) << c.texte;

  // Outside input read on the window's thread: a file of tiny values, each taking tens of times its text,
  // is taken for no profile before it fills the memory.
  std::string minuscules = R"({"packages": [)";
  while (minuscules.size() < (4u << 20)) minuscules += "{},";
  minuscules += "{}]}";
  EXPECT_EQ(profil_vendrix_renomme(minuscules, "Migration PC X"), "{\n  \"name\": \"Migration PC X\"\n}");
}

// The lines of the element list: a heading where the category changes, each element, its note when one
// shows (the manifest's on Windows, the table's on Linux; a note of invisible characters shows nothing).
TEST(ReglesRestauration, LignesDuChoix) {
  using G = GenreLigneChoix;
  Manifeste m = manifeste_de({{"docs.documents", "Fichiers"},
                              {"docs.images", "Fichiers"},
                              {"nav.firefox", "Navigateurs"},
                              {"appdata.zoom", "AppData"},
                              {"docs.videos", "Fichiers"}});
  m.elements[1].note = "Images de l'ancien PC";
  m.elements[4].note = "\u200B\u202E";
  struct Cas {
    bool linux;
    std::vector<LigneChoix> attendues;
  };
  const Cas cas[] = {
      {false,
       {{G::Categorie, 0}, {G::Element, 0}, {G::Element, 1}, {G::Note, 1}, {G::Categorie, 2}, {G::Element, 2},
        {G::Categorie, 3}, {G::Element, 3}, {G::Categorie, 4}, {G::Element, 4}}},
      {true,
       {{G::Categorie, 0}, {G::Element, 0}, {G::Element, 1}, {G::Categorie, 2}, {G::Element, 2}, {G::Note, 2},
        {G::Categorie, 3}, {G::Element, 3}, {G::Note, 3}, {G::Categorie, 4}, {G::Element, 4}}},
  };
  for (const auto& c : cas) {
    const LignesChoix l = lignes_choix_restauration(m, c.linux);
    EXPECT_EQ(l.lignes, c.attendues) << c.linux;
    EXPECT_TRUE(lignes_a_jour(l, m, c.linux));
    EXPECT_FALSE(lignes_a_jour(l, m, !c.linux)) << "made again for the other platform";
  }
  // Another list of elements makes them again.
  const LignesChoix l = lignes_choix_restauration(m, false);
  Manifeste autre = m;
  EXPECT_FALSE(lignes_a_jour(l, autre, false));
  m.elements.pop_back();
  EXPECT_FALSE(lignes_a_jour(l, m, false));
  EXPECT_TRUE(lignes_choix_restauration(Manifeste{}, false).lignes.empty());
}

// Texts of a manifest in the subtitle and the result lines: on one line, cut when huge.
TEST(ReglesRestauration, TextesDuManifesteSurUneLigne) {
  Manifeste m;
  m.mode = "formatage";
  m.utilisateur = "Ma\u202Erie\nDurand";
  m.pc = std::string(5000, 'P');
  m.date = "2026-12-01T10:00:00\n\u2066";
  EXPECT_EQ(sous_titre_choix_restauration(m), "Sauvegarde de « Marie Durand » sur " +
                                                  std::string(longueur_max_affichee - 1, 'P') +
                                                  "…, du 2026-12-01 10:00");
  EXPECT_EQ(ligne_fait({"Factures\r\n2026\u200B", "3 fichier(s) copié(s)"}), "•  Factures 2026 : 3 fichier(s) copié(s)");
  EXPECT_EQ(texte_affiche(std::string(1 << 20, 'x')).size(), longueur_max_affichee - 1 + std::string("…").size());
}
