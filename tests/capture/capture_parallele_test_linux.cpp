#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "capture/capture.h"
#include "capture/capture_parallele_essai.h"
#include "capture/destination_dossier.h"
#include "capture/outils_capture.h"
#include "elements/controle.h"
#include "plateforme/systeme.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::CaptureDeTest;
using kvt_test::copies_exactes;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::octets_pseudo_aleatoires;

// The disk fills up while small files go side by side: the destination's failure ends the job, and no
// file under its final name is wrong.
TEST(CaptureParallele, DisquePlein) {
  DossierTemporaire profil, migration;
  for (int i = 0; i < 300; ++i)
    ecrire_fichier(profil / "D" / ("f_" + std::to_string(i)), octets_pseudo_aleatoires(8192, static_cast<unsigned>(i)));
  fs::create_directories(migration / "fichiers");
  kvt_test::PetitDisque disque(migration / "fichiers", 256 * 1024);
  ASSERT_TRUE(disque.pret);
  CaptureDeTest c;
  c.capturer(profil.chemin, std::make_unique<DestinationDossier>(migration.chemin));
  ASSERT_FALSE(c.bilan.ok());
  EXPECT_TRUE(c.bilan.texte_erreur().starts_with("Écriture impossible (fichiers/Documents/f_")) << c.bilan.texte_erreur();
  EXPECT_TRUE(c.bilan.texte_erreur().ends_with(erreur_systeme(ENOSPC))) << c.bilan.texte_erreur();
  EXPECT_FALSE(fs::exists(migration / "manifest.json"));
  copies_exactes(profil.chemin, migration.chemin);
}


// Two names that differ only by their case cannot both go to a migration folder that Windows will read:
// with many small files, the second still takes the next free name, as one file at a time would.
TEST(CaptureParallele, NomsEnConflitCommeUnParUn) {
  DossierTemporaire profil, migration;
  for (int i = 0; i < 100; ++i) ecrire_fichier(profil / "D" / ("f_" + std::to_string(i)), "x");
  ecrire_fichier(profil / "D/Notes.txt", "majuscule");
  ecrire_fichier(profil / "D/notes.txt", "minuscule");
  CaptureDeTest c;
  c.capturer(profil.chemin, std::make_unique<DestinationDossier>(migration.chemin));
  ASSERT_TRUE(c.bilan.ok()) << c.bilan.texte_erreur();
  const auto journal = c.p.journal.lire();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_TRUE(journal[0].ends_with("copié sous fichiers/Documents/notes (2).txt") ||
              journal[0].ends_with("copié sous fichiers/Documents/Notes (2).txt"))
      << journal[0];
  std::set<std::string> contenus;
  for (const char* nom : {"notes.txt", "Notes.txt", "notes (2).txt", "Notes (2).txt"})
    if (fs::exists(migration / "fichiers/Documents" / nom)) contenus.insert(lire_fichier(migration / "fichiers/Documents" / nom));
  EXPECT_EQ(contenus, (std::set<std::string>{"majuscule", "minuscule"}));
  EXPECT_EQ(lire_controle(migration.chemin)->size(), 102u);
}

