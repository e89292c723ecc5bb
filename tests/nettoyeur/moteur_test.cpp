#include "nettoyeur/moteur.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "nettoyeur/moteur_cas.h"
#include "nettoyeur/selection.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::VariableTemporaire;
using namespace kvt_test;

TEST(Moteur, ListeVideNeDonneAucunEvenement) {
  GardeNettoyage garde;
  for (bool nettoyer : {false, true}) {
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(mode_de(nettoyer), {}, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde)), 0u);
    EXPECT_TRUE(ev.ordre.empty());
  }
}

// A folder replaced by another real folder after the selection: the files now bearing the selected
// names are not the selected ones and stay.
TEST(Moteur, DossierRemplaceParUnAutreDossier) {
  DossierTemporaire d;
  ecrire_fichier(d / "cible/0.tmp", "0");
  ecrire_fichier(d / "cible/x/a.tmp", "choisi");
  ecrire_fichier(d / "autre/a.tmp", "a garder");
  GardeNettoyage garde;
  ContexteNettoyage ctx = contexte_test(garde);
  bool fait = false;
  ctx.supprimer_fichier = [&](const DossierOuvert& dossier, const std::string& nom, const fs::path&) {
    if (!fait) {
      fs::rename(d / "cible/x", d / "cible/x_vieux");
      fs::rename(d / "autre", d / "cible/x");
      fait = true;
    }
    return supprimer_fichier_dans(dossier, nom);
  };
  Evenements ev;
  executer_nettoyage(ModeNettoyage::Nettoyage, {fichiers("f", {cible(d / "cible")})}, ev.rappel(), InviteAdministrateur::Permise, ctx);
  EXPECT_TRUE(fait);
  EXPECT_EQ(kvt_test::lire_fichier(d / "cible/x/a.tmp"), "a garder");
  EXPECT_EQ(kvt_test::lire_fichier(d / "cible/x_vieux/a.tmp"), "choisi");
  EXPECT_FALSE(fs::exists(d / "cible/0.tmp"));
}

TEST(Moteur, TextesDesFichiers) {
  DossierTemporaire d;
  GardeNettoyage garde;
  struct Cas {
    std::vector<std::string> fichiers;  // names: "u*" in use, "r*" refused, others removed
    std::string texte;
    StatutNettoyage statut;
    std::uint64_t elements, octets;
  };
  std::vector<Cas> cas = {
      {{"r1", "r2", "u1"}, "Rien supprimé — 1 en cours d'utilisation, 2 accès refusés", StatutNettoyage::Avertissement, 0, 0},
      {{"ok", "r1"}, "Nettoyé — 1 accès refusé", StatutNettoyage::Avertissement, 1, 2},
      {{"u1", "u2"}, "Rien supprimé — 2 en cours d'utilisation", StatutNettoyage::Avertissement, 0, 0},
      {{"ok", "ok2"}, "Nettoyé", StatutNettoyage::Fait, 2, 5},
      {{}, "Déjà propre", StatutNettoyage::RienAFaire, 0, 0},
  };
  int n = 0;
  for (auto& c : cas) {
    fs::path dossier = d / ("cas" + std::to_string(n++));
    fs::create_directories(dossier);
    for (auto& nom : c.fichiers) ecrire_fichier(dossier / nom, std::string(nom.size(), 'x'));
    ContexteNettoyage ctx = contexte_test(garde);
    ctx.supprimer_fichier = [](const DossierOuvert& dos, const std::string& nom, const fs::path&) {
      if (nom[0] == 'u') return IssueEntree{EchecEntree::EnUtilisation, 16};
      if (nom[0] == 'r') return IssueEntree{EchecEntree::Autre, 13};
      return supprimer_fichier_dans(dos, nom);
    };
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, {fichiers("f", {cible(dossier)})}, ev.rappel(), InviteAdministrateur::Permise, ctx), c.octets);
    ASSERT_EQ(ev.resultats.size(), 1u);
    EXPECT_EQ(ev.resultats[0].texte, c.texte);
    EXPECT_EQ(ev.resultats[0].statut, c.statut);
    EXPECT_EQ(ev.resultats[0].elements, c.elements);
    EXPECT_EQ(ev.resultats[0].octets, c.octets);
  }
}

// Only a file that the removal itself took counts: a file gone already, a folder gone on the way or a
// name now holding another file is not found, and its size is not freed.
TEST(Moteur, SeulUnFichierRetireCompte) {
  struct Cas {
    std::string nom;
    std::function<void(const fs::path&)> changer;  // run on the target before the first removal
  };
  std::vector<Cas> cas = {
      {"fichier disparu", [](const fs::path& c) { fs::remove(c / "x/a.tmp"); }},
      {"dossier disparu", [](const fs::path& c) { fs::remove_all(c / "x"); }},
      {"autre fichier sous le nom", [](const fs::path& c) {
         ecrire_fichier(c / "x/nouveau", "nouveau");
         fs::rename(c / "x/nouveau", c / "x/a.tmp");
       }},
  };
  GardeNettoyage garde;
  for (auto& k : cas) {
    DossierTemporaire d;
    ecrire_fichier(d / "c/0.tmp", "0");
    ecrire_fichier(d / "c/x/a.tmp", std::string(7, 'a'));
    ContexteNettoyage ctx = contexte_test(garde);
    bool fait = false;
    ctx.supprimer_fichier = [&](const DossierOuvert& dos, const std::string& nom, const fs::path&) {
      if (!fait) k.changer(d / "c");
      fait = true;
      return supprimer_fichier_dans(dos, nom);
    };
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, {fichiers("f", {cible(d / "c")})}, ev.rappel(), InviteAdministrateur::Permise, ctx), 1u) << k.nom;
    ASSERT_EQ(ev.resultats.size(), 1u);
    EXPECT_EQ(ev.resultats[0].elements, 1u) << k.nom;
    EXPECT_EQ(ev.resultats[0].octets, 1u) << k.nom;
    EXPECT_FALSE(fs::exists(d / "c/0.tmp"));
    if (k.nom == "autre fichier sous le nom") {
      EXPECT_EQ(kvt_test::lire_fichier(d / "c/x/a.tmp"), "nouveau");
      EXPECT_EQ(ev.resultats[0].texte, "Nettoyé");
    }
  }
}

TEST(Moteur, DossierRefuseParLaGardeNeDonneRien) {
  DossierTemporaire d;
  ecrire_fichier(d / "profil/vieux.tmp", "v");
  fs::create_directories(d / "profil/vide");
  GardeNettoyage garde = construire_garde({d / "profil"});
  auto c = fichiers("win_temp", {cible(d / "profil")});
  for (bool nettoyer : {false, true}) {
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(mode_de(nettoyer), {c}, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde)), 0u);
    EXPECT_EQ(ev.resultats.at(0).texte, "Déjà propre");
    EXPECT_EQ(ev.resultats.at(0).statut, StatutNettoyage::RienAFaire);
  }
  EXPECT_TRUE(fs::exists(d / "profil/vieux.tmp"));
  EXPECT_TRUE(fs::exists(d / "profil/vide"));
}

TEST(Moteur, ProgrammeOuvertIgnoreLaCategorie) {
  DossierTemporaire d;
  ecrire_fichier(d / "discord/Cache/x", "x");
  ecrire_fichier(d / "autre/y", "yy");
  GardeNettoyage garde;
  auto discord = avec_processus(nouvelle_categorie("app_discord", "Applications", "Discord", false), {"discord.exe"});
  discord.programme = "Discord";
  discord.emplacements = {cible(d / "discord")};
  auto autre = fichiers("autre", {cible(d / "autre")});
  for (bool nettoyer : {false, true}) {
    Evenements ev;
    executer_nettoyage(mode_de(nettoyer), {discord, autre}, ev.rappel(), InviteAdministrateur::Permise,
                       contexte_test(garde, true, {"discord.exe", "explorer.exe"}));
    ASSERT_EQ(ev.resultats.size(), 2u);
    EXPECT_EQ(ev.resultats[0].texte, "Ignoré — fermez Discord");
    EXPECT_EQ(ev.resultats[0].a_fermer, std::vector<std::string>{"Discord"});
    EXPECT_EQ(ev.resultats[0].statut, StatutNettoyage::Avertissement);
    EXPECT_EQ(ev.resultats[0].octets, 0u);
    EXPECT_FALSE(ev.resultats[0].elements);
    EXPECT_EQ(ev.resultats[1].texte, nettoyer ? "Nettoyé" : "À nettoyer");
  }
  EXPECT_TRUE(fs::exists(d / "discord/Cache/x"));
  EXPECT_FALSE(fs::exists(d / "autre/y"));
}

TEST(Moteur, FractionsDeProgression) {
  DossierTemporaire d;
  fs::create_directories(d / "vide");
  FauxProgrammes faux;
  GardeNettoyage garde;
  auto lot = nouvelle_categorie("lot", "Système", "Lot", true);
  lot.genre = GenreNettoyage::LotPrivilegie;
  lot.ligne_shell = "true";
  std::vector<CategorieNettoyage> cats = {lot, fichiers("a", {cible(d / "vide")}), fichiers("b", {}),
                                          fichiers("c", {})};
  Evenements ev;
  executer_nettoyage(ModeNettoyage::Nettoyage, cats, ev.rappel(), InviteAdministrateur::Permise, contexte_test(garde, true));
  ASSERT_EQ(ev.progres.size(), 4u);
  std::vector<float> fractions;
  for (auto& p : ev.progres) fractions.push_back(p.fraction);
  EXPECT_EQ(fractions, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(ev.progres[0].texte, "Nettoyage : Libellé a");
  EXPECT_EQ(ev.progres[3].texte, "Autorisation administrateur…");
  EXPECT_EQ(ev.ordre, (std::vector<std::string>{"P", "R", "P", "R", "P", "R", "P", "R"}));
  EXPECT_EQ(ev.resultats[3].id, "lot");

  Evenements analyse;
  executer_nettoyage(ModeNettoyage::Analyse, cats, analyse.rappel(), InviteAdministrateur::Interdite, contexte_test(garde, true));
  ASSERT_EQ(analyse.progres.size(), 4u);
  EXPECT_EQ(analyse.progres[0].texte, "Analyse : Lot");
  EXPECT_EQ(analyse.progres[3].fraction, 0.75f);
}

TEST(Moteur, Corbeille) {
  GardeNettoyage garde;
  auto c = nouvelle_categorie("win_recycle", "Windows", "Corbeille", true);
  c.genre = GenreNettoyage::Corbeille;
  struct Cas {
    bool nettoyer;
    std::optional<EtatCorbeille> avant, apres;
    std::string texte;
    StatutNettoyage statut;
    std::uint64_t elements, octets;
  };
  std::vector<Cas> cas = {
      {false, std::nullopt, std::nullopt, "Vide", StatutNettoyage::RienAFaire, 0, 0},
      {false, EtatCorbeille{0, 0}, std::nullopt, "Vide", StatutNettoyage::RienAFaire, 0, 0},
      {false, EtatCorbeille{-5, 2}, std::nullopt, "Éléments dans la corbeille", StatutNettoyage::ANettoyer, 2, 0},
      {false, EtatCorbeille{1000, 3}, std::nullopt, "Éléments dans la corbeille", StatutNettoyage::ANettoyer, 3, 1000},
      {true, std::nullopt, std::nullopt, "Déjà vide", StatutNettoyage::RienAFaire, 0, 0},
      {true, EtatCorbeille{0, 0}, std::nullopt, "Déjà vide", StatutNettoyage::RienAFaire, 0, 0},
      {true, EtatCorbeille{1000, 3}, EtatCorbeille{0, 0}, "Vidée", StatutNettoyage::Fait, 3, 1000},
      {true, EtatCorbeille{1000, 3}, std::nullopt, "Vidée", StatutNettoyage::Fait, 3, 1000},
      {true, EtatCorbeille{1000, 3}, EtatCorbeille{1500, 4}, "Vidée", StatutNettoyage::Fait, 0, 0},
  };
  for (auto& k : cas) {
    ContexteNettoyage ctx = contexte_test(garde);
    int appels = 0, vidages = 0;
    ctx.interroger_corbeille = [&] { return appels++ == 0 ? k.avant : k.apres; };
    ctx.vider_corbeille = [&] {
      ++vidages;
      return true;
    };
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(mode_de(k.nettoyer), {c}, ev.rappel(), InviteAdministrateur::Permise, ctx), k.octets);
    const auto& r = ev.resultats.at(0);
    EXPECT_EQ(r.texte, k.texte);
    EXPECT_EQ(r.statut, k.statut);
    EXPECT_EQ(r.elements, k.elements);
    EXPECT_EQ(r.octets, k.octets);
    EXPECT_EQ(vidages, k.texte == "Vidée" ? 1 : 0);
  }
}

// A stop asked while a category runs takes effect before the next one: the bytes freed so far are
// returned, later categories and the privileged batch are left alone.
TEST(Moteur, ArretEntreDeuxCategories) {
  DossierTemporaire d;
  for (const char* n : {"a", "b", "c"}) kvt_test::ecrire_fichier(d / n / "f.tmp", std::string(10, 'x'));
  FauxProgrammes faux;
  GardeNettoyage garde;
  auto lot = nouvelle_categorie("lot", "Système", "Lot", true);
  lot.genre = GenreNettoyage::LotPrivilegie;
  lot.ligne_shell = "true";
  const std::vector<CategorieNettoyage> cats = {fichiers("a", {cible(d / "a")}), fichiers("b", {cible(d / "b")}),
                                                fichiers("c", {cible(d / "c")}), lot};
  struct Cas {
    int arret_apres;  // results seen before the stop is asked
    std::uint64_t liberes;
    std::vector<std::string> restent;
  };
  const Cas cas[] = {{0, 0, {"a", "b", "c"}}, {1, 10, {"b", "c"}}, {3, 30, {}}};
  for (const auto& c : cas) {
    for (const char* n : {"a", "b", "c"}) kvt_test::ecrire_fichier(d / n / "f.tmp", std::string(10, 'x'));
    Evenements ev;
    auto ctx = contexte_test(garde, true);
    ctx.arret = [&] { return static_cast<int>(ev.resultats.size()) >= c.arret_apres; };
    EXPECT_EQ(executer_nettoyage(ModeNettoyage::Nettoyage, cats, ev.rappel(), InviteAdministrateur::Permise, ctx),
              c.liberes)
        << c.arret_apres;
    std::vector<std::string> restent;
    for (const char* n : {"a", "b", "c"})
      if (fs::exists(d / n / "f.tmp")) restent.push_back(n);
    EXPECT_EQ(restent, c.restent) << c.arret_apres;
    EXPECT_EQ(ev.resultats.size(), static_cast<std::size_t>(c.arret_apres)) << "no batch after a stop";
    EXPECT_TRUE(faux.appels().empty());
  }
}
