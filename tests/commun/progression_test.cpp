/*
 * Tests Progression, the state a worker thread shares with a reader. The journal keeps only its
 * first journal_max_lignes lines, and each step or detail text replaces the previous one. The
 * first terminer_progression fixes termine and the issue for good, and attendre_fin returns once
 * the end is stored. A reader that sees termine set also finds the issue already written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "commun/progression.h"

TEST(Progression, JournalGardeSesPremieresLignes) {
  Progression p;
  // journal_max_lignes + 1 lines are added, yet 5000 remain: the cap is 5000 and the extra line is
  // dropped.
  for (std::size_t i = 0; i < journal_max_lignes + 1; ++i) ajouter_journal(p, "ligne " + std::to_string(i));
  EXPECT_EQ(nombre_lignes_journal(p), 5000u);
  auto journal = p.journal.lire();
  ASSERT_EQ(journal.size(), 5000u);
  EXPECT_EQ(journal.front(), "ligne 0");
  EXPECT_EQ(journal.back(), "ligne 4999");
  // Still ignored: the journal keeps its first lines, not the latest ones.
  ajouter_journal(p, "encore");
  EXPECT_EQ(p.journal.lire().back(), "ligne 4999");
}

TEST(Progression, TextesRemplaces) {
  Progression p;
  fixer_texte_partage(p, "Copie des fichiers longue étape");
  fixer_texte_partage(p, "Fin");
  fixer_statut_partage(p, "C:/Users/Bob/Documents/rapport.docx");
  fixer_statut_partage(p, "a");
  EXPECT_EQ(p.etape.lire(), "Fin");
  EXPECT_EQ(p.detail.lire(), "a");
}

TEST(Progression, Issue) {
  struct Cas {
    std::optional<std::string> echec;
  };
  for (const auto& c : {Cas{std::nullopt}, Cas{"Transfert annulé."}}) {
    Progression p;
    EXPECT_FALSE(p.termine.load());
    // Both an empty issue and a message are stored as given.
    terminer_progression(p, c.echec);
    EXPECT_TRUE(p.termine.load());
    EXPECT_EQ(p.issue.lire(), c.echec);
    // A second end changes nothing.
    terminer_progression(p, "autre");
    EXPECT_EQ(p.issue.lire(), c.echec);
  }
}

// attendre_fin returns once the end is stored, whether it came before or during the wait.
TEST(Progression, AttendreFin) {
  for (int delai_ms : {0, 50}) {
    auto p = std::make_shared<Progression>();
    std::thread ouvrier([p, delai_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delai_ms));
      terminer_progression(*p, "Transfert annulé.");
    });
    // With 0 ms the worker is joined first, so the end is stored before the wait. With 50 ms it
    // arrives during the wait.
    if (delai_ms == 0) ouvrier.join();
    attendre_fin(*p);
    EXPECT_EQ(p->issue.lire(), std::optional<std::string>("Transfert annulé."));
    // Only the 50 ms round still has a joinable worker here.
    if (ouvrier.joinable()) ouvrier.join();
  }
}

// The worker writes from its thread while this one reads like the window does each frame.
TEST(Progression, LecteurQuiVoitTermineTrouveLIssue) {
  for (int tour = 0; tour < 20; ++tour) {
    auto p = std::make_shared<Progression>();
    p->total.store(1000);
    std::thread ouvrier([p] {
      for (int i = 0; i < 1000; ++i) {
        p->fait.fetch_add(1);
        if (i % 100 == 0) {
          fixer_texte_partage(*p, "Étape " + std::to_string(i));
          fixer_statut_partage(*p, "fichier " + std::to_string(i));
          ajouter_journal(*p, "ligne " + std::to_string(i));
        }
        if (p->annuler.load()) break;
      }
      terminer_progression(*p, "Échec de la copie");
    });
    std::optional<std::string> vue;
    for (;;) {
      (void)p->etape.lire();
      (void)p->detail.lire();
      (void)p->journal.lire();
      (void)p->fait.load();
      // Once termine reads true, issue must already hold the message. This is repeated over 20
      // rounds to catch a reader seeing termine before the issue.
      if (p->termine.load()) {
        vue = p->issue.lire();
        break;
      }
      std::this_thread::yield();
    }
    ouvrier.join();
    EXPECT_EQ(vue, std::optional<std::string>("Échec de la copie"));
    // annuler is never set, so the worker always runs all 1000 increments.
    EXPECT_EQ(p->fait.load(), 1000u);
  }
}
