#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "commun/chaine_copie.h"
#include "commun/empreinte.h"
#include "plateforme/fichiers.h"
#include "restauration/banc_copie.h"
#include "restauration/copie.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

using kvt_test::BancCopie;
using kvt_test::mtime;
using kvt_test::noms;

TEST(Copie, NomsLibres) {
  struct Cas {
    std::string nom;
    std::uint64_t n;
    std::string attendu;
  };
  std::vector<Cas> cas = {
      {"photo.jpg", 1, "photo (migré).jpg"},   {"photo.jpg", 2, "photo (migré 2).jpg"},
      {"photo.jpg", 11, "photo (migré 11).jpg"}, {"notes", 1, "notes (migré)"},
      {".bashrc", 1, ".bashrc (migré)"},       {"archive.tar.gz", 1, "archive.tar (migré).gz"},
      {".config.json", 2, ".config (migré 2).json"}, {"fin.", 1, "fin (migré)."},
  };
  for (const auto& c : cas)
    EXPECT_EQ(nom_migre(fs::path("/a/b") / c.nom, c.n), fs::path("/a/b") / fs::u8path(c.attendu)) << c.nom;
}

// The 2-second rule: same size and nearly the same time means copied by an earlier restore.
TEST(Copie, DejaCopie) {
  struct Cas {
    const char* nom;
    std::string contenu_destination;
    double ecart;
    IssueCopie issue;
    std::vector<std::string> fichiers;
  };
  const std::string contenu = "0123456789";
  std::vector<Cas> cas = {
      {"1,9 s", "abcdefghij", 1.9, IssueCopie::NonCopie, {"f.txt"}},
      {"-1,9 s", "abcdefghij", -1.9, IssueCopie::NonCopie, {"f.txt"}},
      {"2,0 s", "abcdefghij", 2.0, IssueCopie::Copie, {"f (migré).txt", "f.txt"}},
      {"un octet de plus", "abcdefghijk", 0, IssueCopie::Copie, {"f (migré).txt", "f.txt"}},
  };
  for (const auto& c : cas) {
    BancCopie b;
    const double t = 1600000000.5;
    auto src = b.source("fichiers/Documents/f.txt", contenu, t);
    ecrire_fichier(b.cible / "f.txt", c.contenu_destination);
    fixer_date_ecriture(b.cible / "f.txt", t + c.ecart);
    EXPECT_EQ(copier_fichier(b.contexte, src, "fichiers/Documents/f.txt", b.cible / "f.txt", false), c.issue) << c.nom;
    EXPECT_EQ(noms(b.cible.chemin), c.fichiers) << c.nom;
    EXPECT_EQ(lire_fichier(b.cible / "f.txt"), c.contenu_destination) << c.nom;
    EXPECT_EQ(b.progression.fait.load(), contenu.size()) << c.nom;
    EXPECT_EQ(b.progression.detail.lire(), "fichiers/Documents/f.txt") << c.nom;
    if (c.issue == IssueCopie::Copie) {
      EXPECT_EQ(lire_fichier(b.cible / "f (migré).txt"), contenu);
      EXPECT_NEAR(mtime(b.cible / "f (migré).txt"), t, 1e-6);
    }
  }
}

// An existing different file stays; each new copy takes the next free name.
TEST(Copie, SuiteDeNomsLibres) {
  BancCopie b;
  ecrire_fichier(b.cible / "photo.jpg", "à moi");
  const std::vector<std::string> versions = {"v1", "v2", "v3"};
  for (std::size_t i = 0; i < versions.size(); ++i) {
    auto src = b.source("fichiers/Images/photo.jpg", versions[i], 1600000000.0 + 100.0 * i);
    EXPECT_EQ(copier_fichier(b.contexte, src, "fichiers/Images/photo.jpg", b.cible / "photo.jpg", false),
              IssueCopie::Copie);
  }
  EXPECT_EQ(lire_fichier(b.cible / "photo.jpg"), "à moi");
  EXPECT_EQ(lire_fichier(b.cible / "photo (migré).jpg"), "v1");
  EXPECT_EQ(lire_fichier(b.cible / "photo (migré 2).jpg"), "v2");
  EXPECT_EQ(lire_fichier(b.cible / "photo (migré 3).jpg"), "v3");
  // With `ecraser` the file itself is replaced.
  auto src = b.source("fichiers/Images/photo.jpg", "v4", 1600000900.0);
  EXPECT_EQ(copier_fichier(b.contexte, src, "fichiers/Images/photo.jpg", b.cible / "photo.jpg", true),
            IssueCopie::Copie);
  EXPECT_EQ(lire_fichier(b.cible / "photo.jpg"), "v4");
  EXPECT_EQ(noms(b.cible.chemin).size(), 4u);
  EXPECT_TRUE(b.contexte.abimes.empty());
}

// Digests of controle.json: a mismatch is a damaged copy, in place and counted; no entry, no check.
TEST(Copie, Verification) {
  struct Cas {
    const char* nom;
    std::string contenu;
    std::optional<std::string> empreinte;  // absent: not in controle.json
    bool abime;
  };
  std::vector<Cas> cas = {
      {"conforme", "bonjour", empreinte_hex(std::string_view("bonjour")), false},
      {"altéré", "bonjour!", empreinte_hex(std::string_view("bonjour")), true},
      {"en majuscules", "bonjour", std::nullopt, false},
      {"absent du contrôle", "bonjour", std::nullopt, false},
      {"vide", "", empreinte_hex(std::string_view("")), false},
      {"vide altéré", "", empreinte_hex(std::string_view("x")), true},
  };
  cas[2].empreinte = empreinte_hex(std::string_view("bonjour"));
  for (auto& c : cas[2].empreinte.value()) c = static_cast<char>(std::toupper(c));
  cas[2].abime = true;
  for (const auto& c : cas) {
    BancCopie b;
    auto src = b.source("office/modeles/m.dotx", c.contenu);
    if (c.empreinte) b.controle["office/modeles/m.dotx"] = *c.empreinte;
    EXPECT_EQ(copier_fichier(b.contexte, src, "office/modeles/m.dotx", b.cible / "m.dotx", false), IssueCopie::Copie)
        << c.nom;
    EXPECT_EQ(lire_fichier(b.cible / "m.dotx"), c.contenu) << c.nom;
    EXPECT_EQ(b.contexte.abimes, c.abime ? std::vector<std::string>{"office/modeles/m.dotx"} : std::vector<std::string>{})
        << c.nom;
    EXPECT_EQ(noms(b.cible.chemin), std::vector<std::string>{"m.dotx"}) << c.nom;
  }
}

// A source that cannot be read to its end never leaves a file under the final name nor a partial file:
// the earlier target stays, and the file is listed as damaged.
TEST(Copie, LectureEchoueeNeLaisseRien) {
  const std::uint64_t mio = 1 << 20;
  struct Cas {
    const char* nom;
    bool ecraser;
    bool destination_existante;
  };
  std::vector<Cas> cas = {{"nouvelle", false, false}, {"écrasement", true, true}, {"nom libre", false, true}};
  for (const auto& c : cas) {
    BancCopie b;
    auto src = b.source("fichiers/Vidéos/film.mkv", std::string(3 * mio, 'v'));
    b.controle["fichiers/Vidéos/film.mkv"] = empreinte_hex(std::string_view(std::string(3 * mio, 'v')));
    if (c.destination_existante) ecrire_fichier(b.cible / "film.mkv", "ancien");
    // The source is cut short while the first block is being copied.
    b.contexte.apres_bloc = [](const fs::path& source, std::uint64_t lus) {
      if (lus == mio) fs::resize_file(source, mio + 10);
    };
    EXPECT_EQ(copier_fichier(b.contexte, src, "fichiers/Vidéos/film.mkv", b.cible / "film.mkv", c.ecraser),
              IssueCopie::NonCopie)
        << c.nom;
    EXPECT_EQ(noms(b.cible.chemin),
              c.destination_existante ? std::vector<std::string>{"film.mkv"} : std::vector<std::string>{})
        << c.nom;
    if (c.destination_existante) {
      EXPECT_EQ(lire_fichier(b.cible / "film.mkv"), "ancien") << c.nom;
    }
    EXPECT_EQ(b.contexte.abimes, std::vector<std::string>{"fichiers/Vidéos/film.mkv"}) << c.nom;
    ASSERT_EQ(b.journal().size(), 1u) << c.nom;
    EXPECT_TRUE(b.journal()[0].starts_with(src.string() + " : ")) << b.journal()[0];
  }
}

// Large files: hashed beside their copy, those of a system block or more copied by the system and read back.
// Every size around the thresholds arrives whole, dated and checked; a digest that differs is a damaged copy.
TEST(Copie, GrosFichiersVerifies) {
  const std::vector<std::size_t> tailles{seuil_copie_en_chaine - 1, seuil_copie_en_chaine, 3 * (1 << 20) + 1,
                                         taille_bloc_noyau - 1,     taille_bloc_noyau,     2 * taille_bloc_noyau + 3};
  for (const std::size_t taille : tailles) {
    for (const bool conforme : {true, false}) {
      SCOPED_TRACE(fmt::format("{} octets, {}", taille, conforme ? "conforme" : "altéré"));
      BancCopie b;
      // Bytes that never repeat a block: a block read back from the wrong place shows.
      const std::string contenu = kvt_test::octets_pseudo_aleatoires(taille, static_cast<unsigned>(taille));
      auto src = b.source("fichiers/Vidéos/film.mkv", contenu);
      b.controle["fichiers/Vidéos/film.mkv"] = empreinte_hex(std::string_view(conforme ? contenu : contenu + "x"));
      EXPECT_EQ(copier_fichier(b.contexte, src, "fichiers/Vidéos/film.mkv", b.cible / "film.mkv", false),
                IssueCopie::Copie);
      EXPECT_TRUE(lire_fichier(b.cible / "film.mkv") == contenu);
      EXPECT_NEAR(mtime(b.cible / "film.mkv"), 1600000000.5, 1e-6);
      EXPECT_EQ(noms(b.cible.chemin), std::vector<std::string>{"film.mkv"});
      EXPECT_EQ(b.contexte.abimes,
                conforme ? std::vector<std::string>{} : std::vector<std::string>{"fichiers/Vidéos/film.mkv"});
      EXPECT_EQ(b.progression.fait.load(), taille);
    }
  }
}

// A file copied by the system that is cut after its first block, or whose restore is cancelled then, leaves
// neither a file under its name nor a partial file; the cut one is listed damaged.
TEST(Copie, GrosFichierCoupeOuAnnule) {
  const std::size_t taille = 2 * taille_bloc_noyau + 3;
  for (const bool coupe : {true, false}) {
    SCOPED_TRACE(coupe ? "coupé" : "annulé");
    BancCopie b;
    auto src = b.source("fichiers/Vidéos/film.mkv", std::string(taille, 'v'));
    b.controle["fichiers/Vidéos/film.mkv"] = empreinte_hex(std::string_view(std::string(taille, 'v')));
    std::uint64_t premier = 0;
    b.contexte.apres_bloc = [&](const fs::path& source, std::uint64_t lus) {
      if (premier != 0) return;
      premier = lus;
      if (coupe)
        fs::resize_file(source, lus + 10);
      else
        b.progression.annuler = true;
    };
    EXPECT_EQ(copier_fichier(b.contexte, src, "fichiers/Vidéos/film.mkv", b.cible / "film.mkv", false),
              coupe ? IssueCopie::NonCopie : IssueCopie::Annule);
    EXPECT_GT(premier, 0u);
    EXPECT_LT(premier, taille);
    EXPECT_TRUE(noms(b.cible.chemin).empty());
    EXPECT_EQ(b.contexte.abimes,
              coupe ? std::vector<std::string>{"fichiers/Vidéos/film.mkv"} : std::vector<std::string>{});
    if (coupe) {
      ASSERT_EQ(b.journal().size(), 1u);
      EXPECT_TRUE(b.journal()[0].starts_with(src.string() + " : fin de fichier avant sa taille")) << b.journal()[0];
    }
  }
}

// Sources that fail at the first read or at the opening.
TEST(Copie, SourceIlisible) {
  struct Cas {
    const char* nom;
    fs::path source;  // relative to the migration folder unless absolute
    std::string debut_journal;
  };
  std::vector<Cas> cas = {
      {"dossier", "dossier", "{m}/dossier : "},
      {"absent", "absent.txt", "{c}/x.txt : lecture ou écriture impossible"},
  };
  for (const auto& c : cas) {
    BancCopie b;
    fs::create_directories(b.migration / "dossier");
    fs::path source = c.source.is_absolute() ? c.source : b.migration.chemin / c.source;
    std::string attendu = c.debut_journal;
    // "{m}/name : " and "{c}/name : " stand for a name in the migration folder and in the target folder.
    auto dans = [&](const fs::path& dossier) {
      const auto fin_nom = attendu.find(" : ");
      return texte_chemin(dossier / chemin_utf8(attendu.substr(4, fin_nom - 4))) + attendu.substr(fin_nom);
    };
    if (attendu.starts_with("{m}/")) attendu = dans(b.migration.chemin);
    if (attendu.starts_with("{c}/")) attendu = dans(b.cible.chemin);
    EXPECT_EQ(copier_fichier(b.contexte, source, "r/x.txt", b.cible / "x.txt", false), IssueCopie::NonCopie) << c.nom;
    EXPECT_TRUE(noms(b.cible.chemin).empty()) << c.nom;
    EXPECT_EQ(b.contexte.abimes, std::vector<std::string>{"r/x.txt"}) << c.nom;
    ASSERT_EQ(b.journal().size(), 1u) << c.nom;
    EXPECT_TRUE(b.journal()[0].starts_with(attendu)) << b.journal()[0];
  }
}

// A folder that cannot be created, a partial file that cannot be made: nothing written, not damaged.
TEST(Copie, DestinationImpossible) {
  BancCopie b;
  auto src = b.source("a.txt", "contenu");
  ecrire_fichier(b.cible / "fichier", "x");
  EXPECT_EQ(copier_fichier(b.contexte, src, "a.txt", b.cible / "fichier" / "sous" / "a.txt", false),
            IssueCopie::NonCopie);
  ASSERT_EQ(b.journal().size(), 1u);
  EXPECT_TRUE(b.journal()[0].starts_with((b.cible / "fichier" / "sous").string() + " : ")) << b.journal()[0];
  EXPECT_TRUE(b.contexte.abimes.empty());
  EXPECT_EQ(lire_fichier(b.cible / "fichier"), "x");
  // A folder in the way of a replaced file: the partial file is removed and the folder stays.
  ecrire_fichier(b.cible / "a.txt" / "dedans", "y");
  EXPECT_EQ(copier_fichier(b.contexte, src, "a.txt", b.cible / "a.txt", true), IssueCopie::NonCopie);
  ASSERT_EQ(b.journal().size(), 2u);
  EXPECT_TRUE(b.journal()[1].starts_with((b.cible / "a.txt").string() + " : ")) << b.journal()[1];
  EXPECT_EQ(lire_fichier(b.cible / "a.txt" / "dedans"), "y");
  EXPECT_FALSE(fs::exists(b.cible / "a.txt.kvtpart"));
  // The partial file's name held by a folder: the partial file cannot be made.
  ecrire_fichier(b.cible / "b.txt.kvtpart" / "dedans", "z");
  EXPECT_EQ(copier_fichier(b.contexte, src, "a.txt", b.cible / "b.txt", false), IssueCopie::NonCopie);
  ASSERT_EQ(b.journal().size(), 3u);
  EXPECT_EQ(b.journal()[2], (b.cible / "b.txt").string() + " : lecture ou écriture impossible");
  EXPECT_FALSE(fs::exists(b.cible / "b.txt"));
  EXPECT_TRUE(b.contexte.abimes.empty());
}

TEST(Copie, Annulation) {
  const std::uint64_t mio = 1 << 20;
  struct Cas {
    const char* nom;
    bool avant;  // raised before the copy starts
  };
  for (const auto& c : std::vector<Cas>{{"pendant", false}, {"avant", true}}) {
    BancCopie b;
    auto src = b.source("navigateurs/firefox/places.sqlite", std::string(2 * mio + 5, 'p'));
    ecrire_fichier(b.cible / "places.sqlite", "ancien");
    if (c.avant) b.progression.annuler = true;
    b.contexte.apres_bloc = [&](const fs::path&, std::uint64_t) { b.progression.annuler = true; };
    EXPECT_EQ(copier_fichier(b.contexte, src, "navigateurs/firefox/places.sqlite", b.cible / "places.sqlite", true),
              IssueCopie::Annule)
        << c.nom;
    EXPECT_EQ(noms(b.cible.chemin), std::vector<std::string>{"places.sqlite"}) << c.nom;
    EXPECT_EQ(lire_fichier(b.cible / "places.sqlite"), "ancien") << c.nom;
    EXPECT_EQ(b.progression.fait.load(), 0u) << c.nom;
    EXPECT_TRUE(b.contexte.abimes.empty()) << c.nom;
  }
}

TEST(Copie, ElementDossier) {
  BancCopie b;
  b.source("fichiers/Documents/a.txt", "a");
  b.source("fichiers/Documents/sous/b.txt", "bb");
  b.source("fichiers/Documents/sous/c.txt.kvtpart", "partiel");
  b.source("fichiers/Documents/vide.txt", "");
  b.controle["fichiers/Documents/sous/b.txt"] = empreinte_hex(std::string_view("autre"));
  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_FALSE(bilan.annule);
  EXPECT_EQ(bilan.copies, 3u);
  EXPECT_EQ(noms(b.cible.chemin), (std::vector<std::string>{"Documents/a.txt", "Documents/sous/b.txt", "Documents/vide.txt"}));
  EXPECT_EQ(b.contexte.abimes, std::vector<std::string>{"fichiers/Documents/sous/b.txt"});
  EXPECT_EQ(b.progression.fait.load(), 3u);
  // A second restore finds every file in place.
  bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_EQ(bilan.copies, 0u);
  EXPECT_EQ(b.progression.fait.load(), 6u);
  EXPECT_EQ(noms(b.cible.chemin).size(), 3u);
}

TEST(Copie, ElementAnnule) {
  BancCopie b;
  b.source("office/polices/a.ttf", "a");
  b.source("office/polices/b.ttf", "b");
  b.contexte.apres_bloc = [&](const fs::path&, std::uint64_t) { b.progression.annuler = true; };
  auto bilan = copier_element(b.contexte, "office/polices", b.cible.chemin, false);
  EXPECT_TRUE(bilan.annule);
  EXPECT_EQ(bilan.copies, 0u);
  EXPECT_TRUE(noms(b.cible.chemin).empty());
}

TEST(Copie, ElementAnnuleAvantLeListage) {
  // The listing stops on the raised flag before any file copy sees it: still a cancelled element.
  BancCopie b;
  b.source("fichiers/Documents/a.txt", "a");
  b.progression.annuler = true;
  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_TRUE(bilan.annule);
  EXPECT_EQ(bilan.copies, 0u);
}

TEST(Copie, MettreDeCote) {
  struct Cas {
    const char* nom;
    int genre;  // 0 missing, 1 empty folder, 2 file, 3 folder with a file
    bool deplace;
  };
  std::vector<Cas> cas = {{"absent", 0, false}, {"vide", 1, false}, {"fichier", 2, false}, {"plein", 3, true}};
  for (const auto& c : cas) {
    DossierTemporaire d;
    const fs::path profil = d / "profil";
    if (c.genre == 1) fs::create_directory(profil);
    if (c.genre == 2) ecrire_fichier(profil, "x");
    if (c.genre == 3) ecrire_fichier(profil / "prefs.js", "x");
    auto cote = mettre_de_cote(profil);
    EXPECT_EQ(cote.has_value(), c.deplace) << c.nom;
    std::size_t entrees = std::distance(fs::directory_iterator(d.chemin), fs::directory_iterator());
    EXPECT_EQ(entrees, c.genre == 0 ? 0u : 1u) << c.nom;
    if (!cote) continue;
    EXPECT_FALSE(fs::exists(profil));
    EXPECT_TRUE(fs::exists(*cote / "prefs.js"));
    EXPECT_TRUE(std::regex_match(cote->filename().string(), std::regex(R"(profil\.avant-migration-\d{8}-\d{4})")))
        << *cote;
  }
}

// A database written over the new PC's own loses the journals that the new PC's left beside it (SQLite
// would show their pages in place of the restored ones), unless the migration brings its own; without
// `ecraser`, or when the database is already in place, nothing of the new PC's is touched.
TEST(Copie, JournauxDUneBaseRemplacee) {
  struct Cas {
    const char* nom;
    std::vector<std::string> migration;  // beside plum.sqlite, in office/pensebetes
    bool ecraser;
    bool deja_en_place;
    bool fichier_seul;  // the element is the database file itself
    std::vector<std::string> attendus;
  };
  const std::vector<std::string> journaux = {"plum.sqlite-journal", "plum.sqlite-shm", "plum.sqlite-wal"};
  std::vector<Cas> cas = {
      {"remplacée", {}, true, false, false, {"plum.sqlite"}},
      {"remplacée, fichier seul", {}, true, false, true, {"plum.sqlite"}},
      {"remplacée avec son wal", {"plum.sqlite-wal"}, true, false, false, {"plum.sqlite", "plum.sqlite-wal"}},
      {"sans écraser", {}, false, false, false,
       {"plum (migré).sqlite", "plum.sqlite", "plum.sqlite-journal", "plum.sqlite-shm", "plum.sqlite-wal"}},
      {"déjà en place", {}, true, true, false,
       {"plum.sqlite", "plum.sqlite-journal", "plum.sqlite-shm", "plum.sqlite-wal"}},
  };
  for (const auto& c : cas) {
    BancCopie b;
    const double t = 1600000000.5;
    b.source("office/pensebetes/plum.sqlite", "notes de l'ancien PC", t);
    for (const auto& n : c.migration) b.source("office/pensebetes/" + n, "journal de l'ancien PC", t);
    const fs::path etat = b.cible / "LocalState";
    ecrire_fichier(etat / "plum.sqlite", c.deja_en_place ? "notes de l'ancien PC" : "notes du nouveau PC");
    if (c.deja_en_place) fixer_date_ecriture(etat / "plum.sqlite", t);
    for (const auto& n : journaux) ecrire_fichier(etat / n, "journal du nouveau PC");
    const auto bilan = c.fichier_seul
                           ? copier_element(b.contexte, "office/pensebetes/plum.sqlite", etat, c.ecraser)
                           : copier_element(b.contexte, "office/pensebetes", etat, c.ecraser);
    EXPECT_EQ(bilan.echecs, 0u) << c.nom;
    EXPECT_EQ(noms(etat), c.attendus) << c.nom;
    EXPECT_EQ(lire_fichier(etat / "plum.sqlite"),
              c.ecraser || c.deja_en_place ? "notes de l'ancien PC" : "notes du nouveau PC")
        << c.nom;
    for (const auto& n : c.migration) EXPECT_EQ(lire_fichier(etat / n), "journal de l'ancien PC") << c.nom;
    EXPECT_TRUE(b.journal().empty()) << c.nom;
  }
}

// An element's record tells the files in place from those left out, with the first reason; its line says
// "non restauré" only when nothing of it is in place.
TEST(Copie, ElementCompteCeQuiEstLaisseDeCote) {
  BancCopie b;
  b.source("fichiers/Documents/deja.txt", "déjà");
  b.source("fichiers/Documents/neuf.txt", "neuf");
  b.source("fichiers/Documents/sous/perdu.txt", "perdu");
  ASSERT_EQ(copier_fichier(b.contexte, b.migration / "fichiers/Documents/deja.txt", "fichiers/Documents/deja.txt",
                           b.cible / "Documents/deja.txt", false),
            IssueCopie::Copie);
  ecrire_fichier(b.cible / "Documents/sous", "un fichier à la place du dossier");
  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_EQ(bilan.copies, 1u);
  EXPECT_EQ(bilan.deja, 1u);
  EXPECT_EQ(bilan.echecs, 1u);
  ASSERT_TRUE(bilan.raison);
  EXPECT_TRUE(bilan.raison->starts_with(texte_chemin(b.cible.chemin / "Documents" / "sous") + " : ")) << *bilan.raison;

  struct Cas {
    const char* nom;
    BilanCopieElement bilan;
    ElementFait attendu;
  };
  const std::vector<Cas> cas = {
      {"tout en place", {false, 2, 1, 0, std::nullopt}, {"T", "2 fichier(s)", false}},
      {"une partie", {false, 2, 0, 1, "/c : refusé"}, {"T", "2 fichier(s) ; 1 fichier(s) non restauré(s) : /c : refusé", false}},
      {"déjà là en partie", {false, 0, 1, 3, "/c : refusé"}, {"T", "0 fichier(s) ; 3 fichier(s) non restauré(s) : /c : refusé", false}},
      {"rien", {false, 0, 0, 2, "/c : refusé"}, {"T", "non restauré : /c : refusé", true}},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(ligne_copie("T", fmt::format("{} fichier(s)", c.bilan.copies), c.bilan), c.attendu) << c.nom;
  }
}
