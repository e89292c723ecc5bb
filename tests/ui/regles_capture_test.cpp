// The plain decisions of the capture road's first screens: speed and counts of the progress screen, the
// end of the detail, totals, the profile list, the duplicate folder, "tout / rien", the export header.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commun/texte.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/ecrans/regles_progression.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// debit_recent appends the new sample, drops those more than 8 s older than it while always
// keeping two, and divides the byte gain by the elapsed time. That time is floored at 0.1 s, and
// the result is 0 when the counter goes back.
TEST(RegleProgression, DebitRecent) {
  const InstantMesure t0{};
  struct Cas {
    const char* nom;
    std::vector<MesureDebit> avant;
    MesureDebit nouvelle;
    double debit;
    std::size_t gardes;
  };
  // Worked case: at 9.5 s the sample at t0 is 9.5 s old and leaves, so (1000 − 100) / (9.5 − 1) is
  // used. The 50 ms case divides 100 by the 0.1 s floor, giving 1000.
  const Cas cas[] = {
      {"un seul échantillon", {}, {t0, 500}, 0.0, 1},
      {"deux secondes", {{t0, 0}}, {t0 + 2s, 2000}, 1000.0, 2},
      {"au moins 0,1 s", {{t0, 0}}, {t0 + 50ms, 100}, 1000.0, 2},
      {"recul du compteur", {{t0, 900}}, {t0 + 1s, 100}, 0.0, 2},
      {"le plus ancien de plus de 8 s part", {{t0, 0}, {t0 + 1s, 100}}, {t0 + 9500ms, 1000}, 900.0 / 8.5, 2},
      {"exactement 8 s reste", {{t0, 0}, {t0 + 4s, 100}}, {t0 + 8s, 800}, 100.0, 3},
      {"8 s et une nanoseconde part", {{t0, 0}, {t0 + 4s, 100}}, {t0 + 8s + 1ns, 800}, 700.0 / (4.0 + 1e-9), 2},
      {"deux échantillons gardés même vieux", {{t0, 0}}, {t0 + 20s, 2000}, 100.0, 2},
  };
  for (const auto& c : cas) {
    // A copy per case, since debit_recent trims and extends the vector it is given.
    auto mesures = c.avant;
    EXPECT_NEAR(debit_recent(mesures, c.nouvelle), c.debit, 1e-6) << c.nom;
    EXPECT_EQ(mesures.size(), c.gardes) << c.nom;
    EXPECT_EQ(mesures.back(), c.nouvelle) << c.nom;
  }
}

// ligne_comptes builds the progress line from the byte or element counts, the speed, the count of
// uncopied entries and whether cancelling is under way.
TEST(RegleProgression, LigneDesComptes) {
  struct Cas {
    std::uint64_t fait, total;
    bool en_elements;
    double debit;
    std::size_t journal;
    std::string ligne;
    bool annulation = false;
  };
  // Worked case: 1257 o at 10 o/s leaves 125.7 s, shown as 2 min 05 s, so seconds are cut, not
  // rounded. A done count above the total raises the total to it. An element total of 0 shows as
  // 1.
  const Cas cas[] = {
      {0, 0, false, 0, 0, "0 o sur 0 o (0 %) — 0 o/s"},
      {50, 100, false, 0, 0, "50 o sur 100 o (50 %) — 0 o/s"},
      {0, 1257, false, 10, 0, "0 o sur " + taille_lisible(1257) + " (0 %) — 10 o/s — environ 2 min 05 s restantes"},
      {150, 100, false, 10, 0, "150 o sur 150 o (100 %) — 10 o/s — environ 0 min 00 s restantes"},
      {100, 100, false, 0, 3, "100 o sur 100 o (100 %) — 0 o/s — 3 non copié(s)"},
      // Halves go to the even neighbour: 12.5 gives 12, 37.5 gives 38.
      {1, 8, false, 0, 0, "1 o sur 8 o (12 %) — 0 o/s"},
      {3, 8, false, 0, 0, "3 o sur 8 o (38 %) — 0 o/s"},
      {199, 200, false, 0, 0, "199 o sur 200 o (100 %) — 0 o/s"},
      {3, 5, true, 1e6, 0, "3 sur 5 logiciel(s)"},
      {0, 0, true, 0, 2, "0 sur 1 logiciel(s) — 2 non copié(s)"},
      // Once "Annulation…" shows, neither the speed nor the time left.
      {0, 1257, false, 10, 0, "0 o sur " + taille_lisible(1257) + " (0 %)", true},
      {100, 100, false, 0, 3, "100 o sur 100 o (100 %) — 3 non copié(s)", true},
      {3, 5, true, 1e6, 1, "3 sur 5 logiciel(s) — 1 non copié(s)", true},
  };
  for (const auto& c : cas)
    EXPECT_EQ(ligne_comptes(c.fait, c.total, c.en_elements, c.debit, c.journal, c.annulation), c.ligne)
        << c.fait << "/" << c.total;
  // A speed beyond any integer is clamped, never converted as it is.
  const std::string enorme = ligne_comptes(1, std::numeric_limits<std::uint64_t>::max(), false, 1e300, 0, false);
  EXPECT_NE(enorme.find(taille_lisible(std::numeric_limits<std::uint64_t>::max()) + "/s"), std::string::npos);
  EXPECT_NE(enorme.find("environ 0 min 00 s"), std::string::npos);
  // At 1e-300 o/s the minutes left are clamped to the largest integer instead of overflowing.
  const std::string lent = ligne_comptes(0, std::numeric_limits<std::uint64_t>::max(), false, 1e-300, 0, false);
  EXPECT_NE(lent.find(" — environ " + std::to_string(std::numeric_limits<std::uint64_t>::max()) + " min"),
            std::string::npos);
}

// entier_borne truncates toward zero: NaN and negatives give 0, and anything past the integer
// range, infinity included, gives the maximum.
TEST(RegleProgression, EntierBorne) {
  struct Cas {
    double v;
    std::uint64_t r;
  };
  const Cas cas[] = {{std::nan(""), 0}, {-5, 0}, {0.99, 0}, {3.9, 3}, {1e30, std::numeric_limits<std::uint64_t>::max()},
                     {std::numeric_limits<double>::infinity(), std::numeric_limits<std::uint64_t>::max()}};
  for (const auto& c : cas) EXPECT_EQ(entier_borne(c.v), c.r) << c.v;
}

// derniers_caracteres counts code points, not bytes. These cases hold with longueur_detail at 150,
// and every result must stay valid UTF-8.
TEST(RegleProgression, DerniersCaracteres) {
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += (i % 2) ? "é" : "€";
  struct Cas {
    std::string texte;
    std::string attendu;
  };
  // Worked case: the last 150 characters of the alternating string are 75 two-byte and 75
  // three-byte ones, so 375 bytes. In the emoji case the four-byte character is kept whole as the
  // 150th from the end.
  const Cas cas[] = {
      {std::string(50, 'a') + std::string(150, 'b'), std::string(150, 'b')},
      {"court", "court"},
      {"", ""},
      {accents, accents.substr(accents.size() - 75 * 2 - 75 * 3)},
      {"x" + std::string("😀") + std::string(149, 'z'), std::string("😀") + std::string(149, 'z')},
  };
  for (const auto& c : cas) {
    const std::string_view r = derniers_caracteres(c.texte, longueur_detail);
    EXPECT_EQ(r, c.attendu);
    EXPECT_TRUE(utf8_valide(r));
  }
}

// Only entries both ticked and marked true in the table add their size: 10 + 5 = 15, while the
// ticked third entry is false.
TEST(RegleCapture, TotalDuNettoyageEtEntreesCochees) {
  EXPECT_EQ(total_nettoyage_selectionne({true, false, true, true}, {{true, 10}, {true, 100}, {false, 0}, {true, 5}}), 15u);
  EXPECT_EQ(total_nettoyage_selectionne({true, true}, {{true, 7}}), 7u) << "a tick beyond the table counts nothing";
  EXPECT_EQ(total_nettoyage_selectionne({false, false}, {{true, 7}, {true, 8}}), 0u);
  // The fourth item has no tick and is dropped.
  EXPECT_EQ(entrees_cochees<int>({1, 2, 3, 4}, {true, false, true}), (std::vector<int>{1, 3}));
}

// A folder matching the reference, ignoring letter case and a trailing separator, is the current
// session. It keeps its own spelling in the label. Any other folder shows its name, two spaces and
// its full path.
TEST(RegleCapture, LibelleEtNoteDuProfil) {
  struct Cas {
    fs::path dossier;
    fs::path reference;
    std::string libelle;
  };
  // The root uses itself as its name, and characters such as % and # pass through unchanged.
  const Cas cas[] = {
      {"/home/Jean", "/home/Jean", "Jean — session actuelle"},
      {"/home/jean/", "/HOME/Jean", "jean — session actuelle"},
      {"/media/disque/Users/Marie", "/home/Jean", "Marie  (/media/disque/Users/Marie)"},
      {"/", ".", "/  (/)"},
      {"/x/a##b %s", ".", "a##b %s  (/x/a##b %s)"},
  };
  for (const auto& c : cas) EXPECT_EQ(libelle_profil(c.dossier, c.reference), c.libelle) << c.dossier;
  // A false first argument always yields the old-disk note. A true first argument with a false
  // second yields the other-user note, and two trues yield no note.
  EXPECT_NE(note_profil(false, false).value_or("").find("Ancien disque"), std::string_view::npos);
  EXPECT_NE(note_profil(false, true).value_or("").find("Ancien disque"), std::string_view::npos);
  EXPECT_NE(note_profil(true, false).value_or("").find("Autre utilisateur de ce PC"), std::string_view::npos);
  EXPECT_FALSE(note_profil(true, true).has_value());
}

// Adding an old-disk folder already listed, compared without letter case or trailing separator,
// removes the earlier entry and appends the new spelling at the end.
TEST(RegleCapture, ListeDesProfilsSeSouvientDeLOrigine) {
  std::vector<ProfilPropose> profils{{"/home/jean", false}, {"/home/marie", false}};
  ajouter_profil_ancien_disque(profils, "/media/Disque/Users/Paul");
  // The same folder picked again, in another letter case and with a separator: one entry, at the end.
  ajouter_profil_ancien_disque(profils, "/media/disque/users/paul/");
  // Marie was a local profile at index 1. Once picked from a disk she moves to the end and is
  // flagged as an old disk's.
  ajouter_profil_ancien_disque(profils, "/home/marie");
  ASSERT_EQ(profils.size(), 3u);
  EXPECT_EQ(profils[0].dossier, "/home/jean");
  EXPECT_EQ(profils[1].dossier, "/media/disque/users/paul/");
  EXPECT_EQ(profils[2].dossier, "/home/marie");
  EXPECT_TRUE(profil_ancien_disque(profils, "/MEDIA/Disque/Users/Paul"));
  EXPECT_TRUE(profil_ancien_disque(profils, "/home/marie")) << "picked on a disk, it is an old disk's now";
  EXPECT_FALSE(profil_ancien_disque(profils, "/home/jean"));
  EXPECT_FALSE(profil_ancien_disque(profils, "/ailleurs"));
}

// A folder counts as listed only when it equals one element source, ignoring letter case and
// trailing separators, even doubled ones.
TEST(RegleCapture, DossierDejaListe) {
  Element docs = nouvel_element("fichiers.documents", std::string(cat_fichiers), "Documents");
  docs.sources = {{"/home/Jean/Documents", "fichiers/Documents"}};
  Element nav = nouvel_element("nav.chrome", std::string(cat_navigateurs), "Chrome");
  nav.sources = {{"/home/Jean/AppData/Local/Google/Chrome/User Data", "navigateurs/chrome"}};
  const std::vector<Element> elements{docs, nav};
  struct Cas {
    fs::path dossier;
    bool deja;
  };
  // Subfolders, parents and names that merely start alike, such as Documents2, are not listed.
  const Cas cas[] = {
      {"/home/Jean/Documents", true},
      {"/home/jean/documents/", true},
      {"/home/Jean/Documents//", true},
      {"/home/Jean/AppData/Local/Google/Chrome/User Data", true},
      {"/home/Jean/Documents/Factures", false},
      {"/home/Jean", false},
      {"/home/Jean/Documents2", false},
  };
  for (const auto& c : cas) EXPECT_EQ(dossier_deja_liste(elements, c.dossier), c.deja) << c.dossier;
}

// basculer_categorie touches only the ticks of the named category: all of them go off when they
// were all on, and all go on otherwise.
TEST(RegleCapture, ToutOuRien) {
  std::vector<Element> elements;
  for (const char* cat : {"Fichiers", "Navigateurs", "Fichiers", "Fichiers"})
    elements.push_back(nouvel_element("x", cat, "x"));
  struct Cas {
    std::vector<bool> avant;
    std::vector<bool> apres;
  };
  // In the first case one "Fichiers" tick is off, so all three are ticked and the "Navigateurs"
  // tick stays as it was.
  const Cas cas[] = {
      {{true, true, false, true}, {true, true, true, true}},
      {{true, false, true, true}, {false, false, false, false}},
      {{false, true, false, false}, {true, true, true, true}},
  };
  for (const auto& c : cas) {
    auto coches = c.avant;
    basculer_categorie(elements, coches, "Fichiers");
    EXPECT_EQ(coches, c.apres);
  }
  // A tick list shorter than the element list is neither grown nor read past its end.
  std::vector<bool> courtes{false};
  basculer_categorie(elements, courtes, "Fichiers");
  EXPECT_EQ(courtes, std::vector<bool>{true}) << "ticks shorter than the list: only those present";
}

// totaux_elements counts ticked elements and sums the measured sizes of the ticked ones. A ticked
// element still unmeasured, or beyond the measure list, adds the "calcul en cours" note.
TEST(RegleCapture, Totaux) {
  struct Cas {
    std::vector<bool> coches;
    std::vector<std::optional<MesureElement>> mesures;
    std::string ligne;
  };
  // In the last case the unticked, unmeasured element is ignored, so no note appears.
  const Cas cas[] = {
      {{}, {}, "0 élément(s) — 0 o"},
      {{true, false, true}, {MesureElement{100, 1}, std::nullopt, MesureElement{20, 2}}, "2 élément(s) — 120 o"},
      {{true, true}, {MesureElement{100, 1}, std::nullopt}, "2 élément(s) — 100 o (calcul en cours…)"},
      {{true, true}, {MesureElement{100, 1}}, "2 élément(s) — 100 o (calcul en cours…)"},
      {{false, true}, {std::nullopt, MesureElement{0, 0}}, "1 élément(s) — 0 o"},
  };
  for (const auto& c : cas) EXPECT_EQ(ligne_totaux(totaux_elements(c.coches, c.mesures)), c.ligne);
}

// Only the first line is judged. It must be comma-separated and hold name, url, username and
// password in any order and letter case, quoted or padded. Extra or repeated columns are allowed.
TEST(RegleCapture, EnteteDUnExportDeMotsDePasse) {
  struct Cas {
    std::string texte;
    bool export_;
  };
  // A missing name column, semicolons, translated headers, a leading blank line or "names" all
  // fail.
  const Cas cas[] = {
      {"name,url,username,password\nsite,https://a,b,c\n", true},
      {"name,url,username,password,note\r\n", true},
      {"\"URL\",\"Username\",\"Password\",\"Name\"\n", true},
      {"\xEF\xBB\xBFname, url ,username,password", true},
      {"url,username,password,httpRealm\n", false},
      {"name;url;username;password\n", false},
      {"nom,adresse,utilisateur,mot de passe\n", false},
      {"\nname,url,username,password\n", false},
      {"", false},
      {"password,username,url,name,name", true},
      {"names,url,username,password", false},
  };
  for (const auto& c : cas)
    EXPECT_EQ(entete_export_mots_de_passe(premiere_ligne(c.texte)), c.export_) << c.texte;
}
