/*
 * Checks DestinationDossier, which writes a capture into a folder. envoyer_fichier streams a
 * source into a relative path, returns its digest or an error, and adds to a shared Progression.
 * envoyer_octets writes built bytes, and empreinte_existante gives a digest for a file already
 * there with the same size and a date within two seconds. Each case starts from a fresh
 * DossierTemporaire and checks the bytes written, that the digest equals b3sum of the target, the
 * progress count, and that no partial file is left. SourceMemoire counts its reads and the sizes
 * asked, and can shorten, fail or run a callback after a read.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "capture/destination_dossier.h"
#include "capture/outils_capture.h"
#include "commun/chemins.h"
#include "plateforme/systeme.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::b3sum;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::octets_pseudo_aleatoires;
using kvt_test::SourceMemoire;

using kvt_test::chemins_partiels;
using kvt_test::echec;
using kvt_test::empreinte;
using kvt_test::Mio;

TEST(DestinationDossier, CopieEmpreinteDateEtAvancement) {
  struct Cas {
    const char* nom;
    std::size_t taille;
    std::size_t max_bloc;  // a source that gives short reads
    std::size_t lectures;  // reads the copy makes, the last one giving 0 bytes
  };
  // The read count is the reads that bring data plus one empty read: "1 Mio plus un" gives 1 Mio,
  // then 1 byte, then 0, so 3. "lectures courtes" needs 24 reads of 4096 and one of 1696 to reach
  // 100000, then the empty one, so 26.
  const std::vector<Cas> cas{
      {"vide", 0, Mio, 1},
      {"un octet", 1, Mio, 2},
      {"exactement 1 Mio", Mio, Mio, 2},
      {"1 Mio plus un", Mio + 1, Mio, 3},
      {"3 Mio et demi", 3 * Mio + Mio / 2, Mio, 5},
      {"lectures courtes", 100000, 4096, 26},
      // Through the chain: around the ring of buffers and with blocks shorter than 1 MiB.
      {"8 Mio", 8 * Mio, Mio, 9},
      {"9 Mio moins un", 9 * Mio - 1, Mio, 10},
      {"17 Mio plus un", 17 * Mio + 1, Mio, 19},
      {"blocs de 300 Kio", 2 * Mio + 3, 300 * 1024, 8},
      {"un petit bloc puis des grands", 5 * Mio + 7, 1000, 7},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire t;
    DestinationDossier d(t.chemin);
    SourceMemoire source(octets_pseudo_aleatoires(c.taille, 7));
    source.max_bloc = c.max_bloc;
    // Only in this case the callback widens the source to 1 MiB after its first read, so 1000
    // bytes come first and the remaining 5 Mio + 7 - 1000 take five reads: 1 + 5 + 1 = 7.
    if (std::string_view(c.nom) == "un petit bloc puis des grands")
      source.apres_lecture = [&](std::size_t) { source.max_bloc = Mio; };
    Progression p;
    // The counter starts at 10 so that the check against 10 + taille shows the copy adds to it
    // rather than resetting it.
    p.fait = 10;
    const double mtime = 1700000123.25;
    // None of the parent folders exist in the fresh folder, and the path holds a space and a
    // non-ASCII name.
    auto r = d.envoyer_fichier("fichiers/Documents/sous dossier/é.bin", source, c.taille, mtime, p);
    ASSERT_TRUE(empreinte(r)) << echec(r)->texte;
    const fs::path cible = t / "fichiers/Documents/sous dossier/é.bin";
    EXPECT_EQ(lire_fichier(cible), source.contenu);
    EXPECT_EQ(*empreinte(r), b3sum(cible));
    EXPECT_EQ(p.fait.load(), 10 + c.taille);
    EXPECT_EQ(source.lectures, c.lectures);
    // Whatever the source hands back, each request is for a full 1 MiB buffer.
    for (auto demande : source.tailles_demandees) EXPECT_EQ(demande, Mio);
    auto meta = taille_et_date(cible);
    ASSERT_TRUE(meta);
    // The fractional part of the date, .25, is kept within a microsecond.
    EXPECT_NEAR(meta->mtime, mtime, 1e-6);
    EXPECT_TRUE(chemins_partiels(t.chemin).empty());
  }
}

TEST(DestinationDossier, CibleExistanteRemplacee) {
  DossierTemporaire t;
  // The old target is longer than the new content and a stale partial file sits beside it. After
  // the copy only "neuf" is left, with no tail of the old bytes, and the stale partial file is
  // gone too.
  ecrire_fichier(t / "a/b.txt", "ancien contenu bien plus long");
  ecrire_fichier(t / "a/b.txt.kvtpart", "reste d'une capture interrompue");
  DestinationDossier d(t.chemin);
  SourceMemoire source("neuf");
  Progression p;
  auto r = d.envoyer_fichier("a/b.txt", source, 4, 1600000000, p);
  ASSERT_TRUE(empreinte(r));
  EXPECT_EQ(lire_fichier(t / "a/b.txt"), "neuf");
  EXPECT_TRUE(chemins_partiels(t.chemin).empty());
}

// A file whose name nears the 255 units a name may hold (its partial file's name would pass them) is
// captured like any other, instead of ending the whole capture.
TEST(DestinationDossier, NomALaLimite) {
  // At 248 units the partial name, with its 8-unit ".kvtpart" suffix, reaches 256 and passes the
  // limit. 255 is the longest the name itself may be.
  for (const std::size_t longueur : {248u, 255u}) {
    SCOPED_TRACE(longueur);
    DossierTemporaire t;
    DestinationDossier d(t.chemin);
    SourceMemoire source("long");
    Progression p;
    const std::string rel = "fichiers/Documents/" + std::string(longueur, 'l');
    auto r = d.envoyer_fichier(rel, source, 4, 1600000000, p);
    ASSERT_TRUE(empreinte(r)) << echec(r)->texte;
    EXPECT_EQ(lire_fichier(t / rel), "long");
    EXPECT_TRUE(chemins_partiels(t.chemin).empty());
  }
}

TEST(DestinationDossier, EchecsDeLaSourceEtAnnulation) {
  struct Cas {
    const char* nom;
    // echec_a is the index of the failing read, counting from 0, so the bytes counted are that
    // many full blocks: a failure at index 2 leaves fait at 2 Mio.
    std::optional<std::size_t> echec_a;
    ErreurSysteme erreur;
    bool annuler_avant;
    // Sets the cancel flag after the read of that index. The block just read is not counted, so
    // cancelling after read 1 leaves fait at Mio.
    std::optional<std::size_t> annuler_apres_lecture;
    ErreurEnvoi::Genre genre;
    std::string texte;
    std::uint64_t fait;
    // Autre is the default cause, the one the refused-access case expects.
    GenreErreur cause = GenreErreur::Autre;
  };
  // Error numbers 32 and 33 carry FichierVerrouille and 5 carries Autre. The source's text comes
  // back unchanged as the error text.
  const ErreurSysteme partage{32, GenreErreur::FichierVerrouille,
                              "Le processus ne peut pas accéder au fichier (os error 32)"};
  const ErreurSysteme verrou{33, GenreErreur::FichierVerrouille, "Verrouillage (os error 33)"};
  const ErreurSysteme refus{5, GenreErreur::Autre, "Accès refusé. (os error 5)"};
  const std::vector<Cas> cas{
      {"partage refusé dès la première lecture", 0, partage, false, {}, ErreurEnvoi::Genre::Source,
       "Le processus ne peut pas accéder au fichier (os error 32)", 0, GenreErreur::FichierVerrouille},
      {"verrou au troisième bloc", 2, verrou, false, {}, ErreurEnvoi::Genre::Source, "Verrouillage (os error 33)",
       2 * Mio, GenreErreur::FichierVerrouille},
      {"accès refusé au deuxième bloc", 1, refus, false, {}, ErreurEnvoi::Genre::Source,
       "Accès refusé. (os error 5)", Mio},
      {"annulé avant l'appel", {}, {}, true, {}, ErreurEnvoi::Genre::Annule, "", 0, GenreErreur::Annulee},
      {"annulé pendant le premier bloc", {}, {}, false, 0, ErreurEnvoi::Genre::Annule, "", 0, GenreErreur::Annulee},
      {"annulé pendant le deuxième bloc", {}, {}, false, 1, ErreurEnvoi::Genre::Annule, "", Mio,
       GenreErreur::Annulee},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire t;
    // An earlier complete copy sits at the target, so each failure must leave it exactly as it
    // was.
    ecrire_fichier(t / "x/f.pst", "copie complète d'avant");
    DestinationDossier d(t.chemin);
    SourceMemoire source(octets_pseudo_aleatoires(4 * Mio, 3));
    source.echec_a = c.echec_a;
    source.erreur = c.erreur;
    Progression p;
    p.annuler = c.annuler_avant;
    source.apres_lecture = [&](std::size_t n) {
      if (c.annuler_apres_lecture && *c.annuler_apres_lecture == n) p.annuler = true;
    };
    auto r = d.envoyer_fichier("x/f.pst", source, 4 * Mio, 1600000000, p);
    ASSERT_TRUE(echec(r));
    EXPECT_EQ(echec(r)->genre, c.genre);
    EXPECT_EQ(echec(r)->texte, c.texte);
    EXPECT_EQ(echec(r)->cause, c.cause);
    EXPECT_EQ(p.fait.load(), c.fait);
    // The earlier target is untouched and no partial file is left.
    EXPECT_EQ(lire_fichier(t / "x/f.pst"), "copie complète d'avant");
    EXPECT_TRUE(chemins_partiels(t.chemin).empty());
    // A cancel set before the call stops it before any read.
    if (c.annuler_avant) {
      EXPECT_EQ(source.lectures, 0u);
    }
  }
}

TEST(DestinationDossier, AnnuleSansCibleNiPartiel) {
  DossierTemporaire t;
  DestinationDossier d(t.chemin);
  SourceMemoire source("abc");
  Progression p;
  p.annuler = true;
  // The parent folder neuf does not exist, and after the cancel the target is not created.
  auto r = d.envoyer_fichier("neuf/f.txt", source, 3, 0, p);
  ASSERT_TRUE(echec(r));
  EXPECT_EQ(echec(r)->genre, ErreurEnvoi::Genre::Annule);
  EXPECT_FALSE(fs::exists(t / "neuf/f.txt"));
  EXPECT_TRUE(chemins_partiels(t.chemin).empty());
}

TEST(DestinationDossier, EnvoyerOctetsEtTerminer) {
  DossierTemporaire t;
  ecrire_fichier(t / "controle.json", "ancien plus long");
  ecrire_fichier(t / "bloque", "fichier");
  DestinationDossier d(t.chemin);
  const std::string texte = "{\n  \"a\": 1\n}";
  const auto octets = std::span(reinterpret_cast<const unsigned char*>(texte.data()), texte.size());

  // A shorter text replaces the longer old file whole.
  EXPECT_TRUE(d.envoyer_octets("controle.json", octets).ok());
  EXPECT_EQ(lire_fichier(t / "controle.json"), texte);
  // Missing parent folders are created on the way.
  EXPECT_TRUE(d.envoyer_octets("secrets/motsdepasse/chrome.csv.chiffre", octets).ok());
  EXPECT_EQ(lire_fichier(t / "secrets/motsdepasse/chrome.csv.chiffre"), texte);

  // bloque is a regular file, so no folder can be made under it and the write fails with a
  // non-empty text.
  auto parent_impossible = d.envoyer_octets("bloque/x.json", octets);
  ASSERT_FALSE(parent_impossible.ok());
  EXPECT_FALSE(parent_impossible.texte_erreur().empty());

  fs::create_directories(t / "dossier.json");
  // A folder standing at the target name makes the write fail, and the error text starts with the
  // relative path.
  auto ecriture_impossible = d.envoyer_octets("dossier.json", octets);
  ASSERT_FALSE(ecriture_impossible.ok());
  EXPECT_TRUE(ecriture_impossible.texte_erreur().starts_with("dossier.json : ")) << ecriture_impossible.texte_erreur();

  Progression p;
  EXPECT_EQ(p.fait.load(), 0u);
  // terminer_envoi succeeds, and its value is empty for this folder.
  auto fin = d.terminer_envoi();
  ASSERT_TRUE(fin.ok());
  EXPECT_TRUE(fin->empty());
}

// The manifest of an earlier capture into the folder stays while nothing is written (files found
// there), and goes before the first file or built file is: a capture stopped then leaves no manifest.
TEST(DestinationDossier, ManifesteAncienRetireALaPremiereEcriture) {
  const std::string contenu = "déjà là";
  const double mtime = 1650000000;
  struct Cas {
    const char* nom;
    // Each case writes once through one of three ways and returns whether the write worked.
    std::function<bool(DestinationDossier&)> ecrire;  // true when it succeeded
  };
  const std::vector<Cas> cas{
      {"un fichier", [&](DestinationDossier& d) {
         SourceMemoire source("neuf");
         Progression p;
         return std::holds_alternative<std::string>(d.envoyer_fichier("a/neuf.txt", source, 4, mtime, p));
       }},
      {"un fichier construit", [](DestinationDossier& d) {
         const std::string texte = "{}";
         return d.envoyer_octets("reglages/x.json",
                                 std::span(reinterpret_cast<const unsigned char*>(texte.data()), texte.size()))
             .ok();
       }},
      {"le fichier d'une autre voie", [&](DestinationDossier& d) {
         // The removal is shared with a second voie from the same destination: a write through it
         // alone also takes the earlier manifest away.
         auto autre = d.autre_voie();
         SourceMemoire source("neuf");
         Progression p;
         return std::holds_alternative<std::string>(autre->envoyer_fichier("b/neuf.txt", source, 4, mtime, p));
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire t;
    ecrire_fichier(t / "manifest.json", "{\"app\": \"Korvanet Migration\"}");
    ecrire_fichier(t / "a/la.txt", contenu);
    fs::last_write_time(t / "a/la.txt", fs::file_time_type::clock::now());
    DestinationDossier d(t.chemin);
    const auto date = taille_et_date(t / "a/la.txt");
    ASSERT_TRUE(date.has_value());
    // A lookup of a file already there is not a write, so the manifest must still be present
    // afterwards.
    EXPECT_TRUE(d.empreinte_existante("a/la.txt", contenu.size(), date->mtime).has_value());
    EXPECT_TRUE(fs::exists(t / "manifest.json"));
    ASSERT_TRUE(c.ecrire(d));
    EXPECT_FALSE(fs::exists(t / "manifest.json"));
    // The capture's own manifest, written last, stays.
    const std::string texte = "{}";
    // Once the earlier manifest is gone, writing manifest.json itself succeeds and holds the new
    // text.
    ASSERT_TRUE(
        d.envoyer_octets("manifest.json", std::span(reinterpret_cast<const unsigned char*>(texte.data()), texte.size()))
            .ok());
    EXPECT_EQ(lire_fichier(t / "manifest.json"), texte);
  }
}

TEST(DestinationDossier, RegleDesDeuxSecondes) {
  DossierTemporaire t;
  DestinationDossier d(t.chemin);
  // Mio + 17 bytes take two reads of data, so the digest covers more than one block.
  const std::string contenu = octets_pseudo_aleatoires(Mio + 17, 9);
  SourceMemoire source(contenu);
  Progression p;
  // The lookups below are measured against this copy's date, 1650000000.5.
  const double mtime = 1650000000.5;
  auto r = d.envoyer_fichier("f/copie.bin", source, contenu.size(), mtime, p);
  ASSERT_TRUE(empreinte(r));
  const std::string attendue = *empreinte(r);

  struct Cas {
    const char* nom;
    std::string rel;
    std::uint64_t taille;
    double mtime;
    bool present;
  };
  // The date window is strict and two-sided: 1.9 s either way matches, and exactly 2.0 s either
  // way does not. The size must match to the byte, and a missing file or a path leaving the folder
  // through ".." gives no digest.
  const std::vector<Cas> cas{
      {"même taille, même date", "f/copie.bin", contenu.size(), mtime, true},
      {"1,9 s plus tard", "f/copie.bin", contenu.size(), mtime + 1.9, true},
      {"1,9 s plus tôt", "f/copie.bin", contenu.size(), mtime - 1.9, true},
      {"exactement 2 s", "f/copie.bin", contenu.size(), mtime + 2.0, false},
      {"exactement 2 s plus tôt", "f/copie.bin", contenu.size(), mtime - 2.0, false},
      {"autre taille", "f/copie.bin", contenu.size() - 1, mtime, false},
      {"absent", "f/absent.bin", 0, 0, false},
      {"chemin refusé", "../f/copie.bin", contenu.size(), mtime, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto e = d.empreinte_existante(c.rel, c.taille, c.mtime);
    EXPECT_EQ(e.has_value(), c.present);
    // Only the one copied file has a known digest to compare against.
    if (e && c.rel == "f/copie.bin") {
      EXPECT_EQ(*e, attendue);
    }
  }
}
