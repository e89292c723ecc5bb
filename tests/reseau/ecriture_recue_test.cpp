#include "reseau/ecriture_recue.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commun/atelier.h"
#include "commun/empreinte.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/fichiers.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

std::string lire(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

// Hands the text over in pieces of at most `morceau` bytes, each in a buffer of its own with a byte
// in front (as a frame's buffer holds its kind byte first).
void ecrire(EcritureRecue& e, const std::string& texte, std::size_t morceau) {
  for (std::size_t i = 0; i < texte.size(); i += morceau) {
    const std::string piece = texte.substr(i, morceau);
    std::vector<unsigned char> tampon = e.tampon_libre();
    tampon.assign(1, 0x01);
    tampon.insert(tampon.end(), piece.begin(), piece.end());
    e.ecrire(std::move(tampon), 1, piece.size());
  }
}

TEST(EcritureRecue, FichiersIntactsAbimesEtInterrompus) {
  const std::string gros(3'000'000, 'g');
  struct Fichier {
    std::string rel;
    std::string contenu;
    enum { intact, autre_empreinte, incomplet, interrompu } fin;
  };
  struct Cas {
    std::string nom;
    std::vector<Fichier> fichiers;
    std::vector<std::string> presents;  // rel of the files that must be there, with their content
    std::vector<std::string> abimes;
  };
  const std::vector<Cas> cas = {
      {"intacts, dans des dossiers", {{"a/b.txt", "abc", Fichier::intact}, {"a/c/d.bin", gros, Fichier::intact},
                                      {"vide.txt", "", Fichier::intact}},
       {"a/b.txt", "a/c/d.bin", "vide.txt"}, {}},
      // A name near the 255 units a name may hold: its partial file has a shorter name.
      {"nom à la limite", {{"a/" + std::string(251, 'n') + ".txt", "abc", Fichier::intact}},
       {"a/" + std::string(251, 'n') + ".txt"}, {}},
      {"empreinte différente", {{"x.txt", "abc", Fichier::autre_empreinte}}, {}, {"x.txt"}},
      {"incomplet", {{"x.txt", "abc", Fichier::incomplet}}, {}, {"x.txt"}},
      {"interrompu", {{"x.txt", "abc", Fichier::interrompu}}, {}, {"x.txt"}},
      {"renvoyé intact ensuite", {{"x.txt", "ab", Fichier::autre_empreinte}, {"x.txt", "abc", Fichier::intact}},
       {"x.txt"}, {}},
      {"abîmé deux fois, listé une fois",
       {{"x.txt", "ab", Fichier::incomplet}, {"y.txt", "y", Fichier::intact}, {"x.txt", "ab", Fichier::incomplet}},
       {"y.txt"}, {"x.txt"}},
  };
  // Sizes announced: the real one, then always large, then always small (the file is hashed by the
  // hashing thread or by the writing one; an announcement that is wrong changes nothing).
  for (int annonce : {0, 1, 2})
  for (const auto& c : cas) {
    SCOPED_TRACE(::testing::Message() << c.nom << ", annonce " << annonce);
    kvt_test::DossierTemporaire dossier;
    EcritureRecue e;
    for (const auto& f : c.fichiers) {
      const std::uint64_t taille = annonce == 0 ? f.contenu.size() : annonce == 1 ? 100'000'000 : 0;
      e.ouvrir(f.rel, dossier / f.rel, 1'600'000'000.5, taille);
      ecrire(e, f.contenu, 1 << 20);
      if (f.fin == Fichier::interrompu)
        e.interrompre();
      else
        e.fermer(f.fin != Fichier::incomplet,
                 empreinte_hex(f.fin == Fichier::autre_empreinte ? f.contenu + "!" : f.contenu));
    }
    const auto fin = e.terminer();
    EXPECT_TRUE(fin.ok()) << fin.texte_erreur();
    EXPECT_EQ(e.abimes(), c.abimes);
    for (const auto& f : c.fichiers) {
      const bool present = std::find(c.presents.begin(), c.presents.end(), f.rel) != c.presents.end();
      EXPECT_EQ(fs::exists(dossier / f.rel), present) << f.rel;
      // Only a transfer cut in the middle of a file leaves its partial file.
      const fs::path cible = dossier / f.rel;
      EXPECT_EQ(fs::exists(cible.parent_path() / nom_partiel_de(cible.filename().native())),
                f.fin == Fichier::interrompu && !present)
          << f.rel;
    }
    for (const auto& rel : c.presents) {
      const auto& dernier = *std::find_if(c.fichiers.rbegin(), c.fichiers.rend(),
                                          [&](const Fichier& f) { return f.rel == rel; });
      EXPECT_EQ(lire(dossier / rel), dernier.contenu) << rel;
      auto attributs = attributs_fichier(dossier / rel);
      ASSERT_TRUE(attributs.has_value());
      EXPECT_DOUBLE_EQ(attributs->mtime, 1'600'000'000.5);
    }
  }
}

// A link planted at a file's partial name is replaced, never written through, whatever the file's end.
TEST(EcritureRecue, LienPartielJamaisSuivi) {
  for (bool complet : {true, false}) {
    SCOPED_TRACE(complet ? "intact" : "incomplet");
    kvt_test::DossierTemporaire dossier, ailleurs;
    { std::ofstream(ailleurs / "victime") << "intacte"; }
    fs::create_symlink(ailleurs / "victime", dossier / "a.txt.kvtpart");
    EcritureRecue e;
    e.ouvrir("a.txt", dossier / "a.txt", 0, 3);
    ecrire(e, "abc", 2);
    e.fermer(complet, empreinte_hex(std::string_view("abc")));
    const auto fin = e.terminer();
    EXPECT_TRUE(fin.ok()) << fin.texte_erreur();
    EXPECT_EQ(lire(ailleurs / "victime"), "intacte");
    EXPECT_EQ(fs::exists(dossier / "a.txt"), complet);
    if (complet) {
      EXPECT_EQ(lire(dossier / "a.txt"), "abc");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(dossier / "a.txt.kvtpart")));
  }
}

TEST(EcritureRecue, UnEchecArreteLaSuite) {
  kvt_test::DossierTemporaire dossier;
  { std::ofstream(dossier / "fichier") << "x"; }
  EcritureRecue e;
  // Its folder cannot be made: a file is in the way.
  e.ouvrir("fichier/a.txt", dossier / "fichier" / "a.txt", 0, 3);
  ecrire(e, "abc", 2);
  e.fermer(true, empreinte_hex(std::string_view("abc")));
  e.ouvrir("b.txt", dossier / "b.txt", 0, 1);
  ecrire(e, "b", 1);
  e.fermer(true, empreinte_hex(std::string_view("b")));
  const auto fin = e.terminer();
  ASSERT_FALSE(fin.ok());
  EXPECT_NE(fin.texte_erreur().find("(os error 20)"), std::string::npos) << fin.texte_erreur();
  const auto echec = e.echec();
  ASSERT_FALSE(echec.ok());
  EXPECT_EQ(echec.texte_erreur(), fin.texte_erreur());
  EXPECT_FALSE(fs::exists(dossier / "b.txt"));
}

// Many small files written side by side: those received before a failure take their names, those
// after it do not, and the failure told is the first one received (a file in the way of a folder,
// not the name too long that follows); with folders of a few files each, of more files than are
// written ahead of their turn, or a single one.
TEST(EcritureRecue, PetitsFichiersDansLOrdreRecu) {
  for (const int par_dossier : {10, 600, 100'000}) {
    SCOPED_TRACE(par_dossier);
    kvt_test::DossierTemporaire dossier;
    { std::ofstream(dossier / "bloque1") << "x"; }
    EcritureRecue e;
    constexpr int n = 1400, bloque = 900, trop_long = 1100;
    const auto rel = [&](int i) {
      if (i == bloque) return std::string("bloque1/f.txt");
      if (i == trop_long) return std::string(300, 'n');  // a name too long
      return "d" + std::to_string(i / par_dossier) + "/f" + std::to_string(i) + ".txt";
    };
    for (int i = 0; i < n; ++i) {
      const std::string contenu = "contenu " + std::to_string(i);
      e.ouvrir(rel(i), dossier / rel(i), 0, contenu.size());
      ecrire(e, contenu, 4);
      e.fermer(true, empreinte_hex(contenu));
    }
    const auto fin = e.terminer();
    ASSERT_FALSE(fin.ok());
    EXPECT_NE(fin.texte_erreur().find("(os error 20)"), std::string::npos) << fin.texte_erreur();
    for (int i = 0; i < n; ++i) {
      if (i == bloque || i == trop_long) continue;
      ASSERT_EQ(fs::exists(dossier / rel(i)), i < bloque) << rel(i);
      if (i < bloque) {
        ASSERT_EQ(lire(dossier / rel(i)), "contenu " + std::to_string(i));
      }
    }
    for (auto& f : fs::recursive_directory_iterator(dossier.chemin))
      EXPECT_FALSE(f.path().string().ends_with(".kvtpart")) << f.path();
  }
}

// Many more small files than are written ahead of their turn, each name sent again and again (as a
// retry does), one of them damaged once on the way and then sent intact, one large one among them:
// every name ends with the bytes of its last sending, nothing is listed damaged and no partial file
// is left.
TEST(EcritureRecue, PetitsFichiersRenvoyesSousLeMemeNom) {
  kvt_test::DossierTemporaire dossier;
  EcritureRecue e;
  const auto rel = [](int i) { return "d" + std::to_string(i % 7) + "/f" + std::to_string(i % 40) + ".txt"; };
  const auto contenu = [](int i) { return i == 333 ? std::string(2'000'000, 'L') : "contenu " + std::to_string(i); };
  const auto date = [](int i) { return 1'600'000'000.0 + i; };
  constexpr int n = 1500;
  for (int i = 0; i < n; ++i) {
    const std::string c = contenu(i);
    e.ouvrir(rel(i), dossier / rel(i), date(i), c.size());
    ecrire(e, c, i == 333 ? 300'000 : 5);
    e.fermer(true, i == 250 ? empreinte_hex(std::string("autre chose")) : empreinte_hex(c));
  }
  ASSERT_TRUE(e.terminer().ok());
  EXPECT_TRUE(e.abimes().empty());  // damaged at 250, sent again intact at 530 (names come back every 280)
  for (int i = n - 280; i < n; ++i) {
    EXPECT_EQ(lire(dossier / rel(i)), contenu(i)) << rel(i);
    // The time of its last sending.
    auto attributs = attributs_fichier(dossier / rel(i));
    ASSERT_TRUE(attributs.has_value());
    EXPECT_DOUBLE_EQ(attributs->mtime, date(i)) << rel(i);
  }
  for (auto& f : fs::recursive_directory_iterator(dossier.chemin))
    EXPECT_FALSE(f.path().string().ends_with(".kvtpart")) << f.path();
}

// Many more small files than may wait to be written at once: each one is written whole, and the
// buffers of the files done come back for the next ones instead of fresh memory for each.
TEST(EcritureRecue, TamponsDesPetitsFichiersReutilises) {
  kvt_test::DossierTemporaire dossier;
  constexpr int n = 3000;
  const auto rel = [](int i) { return "d" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".bin"; };
  const auto contenu = [](int i) { return std::string(4096, static_cast<char>('a' + i % 26)) + std::to_string(i); };
  int neufs = 0;
  {
    EcritureRecue e;
    for (int i = 0; i < n; ++i) {
      const std::string c = contenu(i);
      e.ouvrir(rel(i), dossier / rel(i), 0, c.size());
      std::vector<unsigned char> tampon = e.tampon_libre();
      if (tampon.capacity() == 0) ++neufs;
      tampon.assign(1, 0x01);
      tampon.insert(tampon.end(), c.begin(), c.end());
      e.ecrire(std::move(tampon), 1, c.size());
      e.fermer(true, empreinte_hex(c));
    }
    ASSERT_TRUE(e.terminer().ok());
    EXPECT_TRUE(e.abimes().empty());
  }
  EXPECT_LE(neufs, n / 2);
  for (int i = 0; i < n; ++i) ASSERT_EQ(lire(dossier / rel(i)), contenu(i)) << rel(i);
}

// Small files handed over are written, named and dated without waiting for the end; those still held
// when the end is asked for are written too.
TEST(EcritureRecue, PetitsFichiersTransmisSansAttendreLaFin) {
  kvt_test::DossierTemporaire dossier;
  const auto rel = [](int i) { return "d" + std::to_string(i % 2) + "/f" + std::to_string(i) + ".txt"; };
  const auto contenu = [](int i) { return "contenu " + std::to_string(i); };
  auto recevoir = [&](EcritureRecue& e, int i) {
    e.ouvrir(rel(i), dossier / rel(i), 1'600'000'000.0 + i, contenu(i).size());
    ecrire(e, contenu(i), 3);
    e.fermer(true, empreinte_hex(contenu(i)));
  };
  {
    EcritureRecue e;
    for (int i = 0; i < 3; ++i) recevoir(e, i);
    e.transmettre_petits();
    EXPECT_TRUE(kvt_test::attendre_que([&] {
      for (int i = 0; i < 3; ++i)
        if (!fs::exists(dossier / rel(i))) return false;
      return true;
    }));
    // Two more, still held when the end is asked for.
    for (int i = 3; i < 5; ++i) recevoir(e, i);
    ASSERT_TRUE(e.terminer().ok());
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(lire(dossier / rel(i)), contenu(i)) << rel(i);
    auto attributs = attributs_fichier(dossier / rel(i));
    ASSERT_TRUE(attributs.has_value());
    EXPECT_DOUBLE_EQ(attributs->mtime, 1'600'000'000.0 + i);
  }
}

// Files announced large but sent in a few small pieces, each once the writing threads have gone to
// sleep for want of work: each is written without waiting for the end.
TEST(EcritureRecue, FichiersApresUnePauseEcritsSansAttendreLaFin) {
  kvt_test::DossierTemporaire dossier;
  EcritureRecue e;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(kvt_test::attendre_que([&] { return e.au_repos(); }));
    const std::string rel = "f" + std::to_string(i) + ".bin";
    const std::string contenu = "contenu " + std::to_string(i);
    e.ouvrir(rel, dossier / rel, 1'600'000'000.0, 100'000'000);
    ecrire(e, contenu, 4);
    e.fermer(true, empreinte_hex(contenu));
    // Once it can be opened: on Windows the rename's own handle may still hold the new name a moment.
    ASSERT_TRUE(kvt_test::attendre_que([&] { return std::ifstream(dossier / rel, std::ios::binary).is_open(); }));
    EXPECT_EQ(lire(dossier / rel), contenu);
  }
  ASSERT_TRUE(e.terminer().ok());
}

// A small file held while it is written, a large file after it, a small file of the same folder, then
// many more elsewhere: the other threads fill the room for files written ahead of their turn and wait.
// Once the held file and the large one have their names the next file's turn has come: they go on, and
// every file ends under its name.
TEST(EcritureRecue, PetitsFichiersEnAttenteDePlaceApresUnGrosFichier) {
  const std::size_t fils = fils_petits_fichiers();
  if (fils < 2) GTEST_SKIP() << "un seul fil pour les petits fichiers";
  kvt_test::DossierTemporaire dossier;
  EcritureRecue e;
  std::mutex verrou;
  std::condition_variable signal;
  bool lache = false;
  e.avant_petit = [&](const std::string& rel) {
    if (rel != "r/a.txt") return;
    std::unique_lock<std::mutex> l(verrou);
    signal.wait(l, [&] { return lache; });
  };
  std::vector<std::pair<std::string, std::string>> fichiers = {
      {"r/a.txt", "a"}, {"gros.bin", std::string(300 * 1024, 'g')}, {"r/b.txt", "b"}};
  for (int i = 0; i < 700; ++i)
    fichiers.emplace_back("d" + std::to_string(i) + "/f.txt", "contenu " + std::to_string(i));
  for (const auto& [rel, contenu] : fichiers) {
    e.ouvrir(rel, dossier / rel, 0, contenu.size());
    ecrire(e, contenu, 64 * 1024);
    e.fermer(true, empreinte_hex(contenu));
  }
  e.transmettre_petits();
  // Every thread but the one holding r/a.txt waits for room.
  ASSERT_TRUE(kvt_test::attendre_que([&] { return e.petits_en_attente_de_place() == fils - 1; }));
  {
    std::lock_guard<std::mutex> g(verrou);
    lache = true;
  }
  signal.notify_all();
  ASSERT_TRUE(e.terminer().ok());
  for (const auto& [rel, contenu] : fichiers) EXPECT_EQ(lire(dossier / rel), contenu) << rel;
  for (auto& f : fs::recursive_directory_iterator(dossier.chemin))
    EXPECT_FALSE(f.path().string().ends_with(".kvtpart")) << f.path();
}

// A file named as another's partial file, received just before or after it, the first one held while
// it is written: the second is written only once the first has its name, so that neither takes the
// other's bytes when renamed.
TEST(EcritureRecue, NomDUnFichierPartielDUnAutre) {
  const std::size_t fils = fils_petits_fichiers();
  if (fils < 2) GTEST_SKIP() << "un seul fil pour les petits fichiers";
  struct Cas {
    const char* premier;
    const char* second;
  };
  for (const Cas& c : {Cas{"x.txt.kvtpart", "x.txt"}, Cas{"x.txt", "x.txt.kvtpart"}}) {
    SCOPED_TRACE(c.premier);
    kvt_test::DossierTemporaire dossier;
    EcritureRecue e;
    std::mutex verrou;
    std::condition_variable signal;
    bool lache = false;
    bool second_commence = false;
    e.avant_petit = [&](const std::string& rel) {
      std::unique_lock<std::mutex> l(verrou);
      if (rel == c.second) {
        second_commence = true;
        return;
      }
      signal.wait(l, [&] { return lache; });
    };
    const std::string contenu_premier = "octets du premier", contenu_second = "octets du second";
    for (const auto& [rel, contenu] : {std::pair{c.premier, contenu_premier}, std::pair{c.second, contenu_second}}) {
      e.ouvrir(rel, dossier / rel, 0, contenu.size());
      ecrire(e, contenu, 64);
      e.fermer(true, empreinte_hex(contenu));
      // One file per hand-over: each goes to a thread of its own.
      e.transmettre_petits();
    }
    // The second file is under way, or waits for the first one's turn.
    ASSERT_TRUE(kvt_test::attendre_que([&] {
      std::lock_guard<std::mutex> g(verrou);
      return second_commence || e.en_attente_d_un_fichier_avant() > 0;
    }));
    {
      std::lock_guard<std::mutex> g(verrou);
      lache = true;
    }
    signal.notify_all();
    ASSERT_TRUE(e.terminer().ok());
    EXPECT_TRUE(e.abimes().empty());
    EXPECT_EQ(lire(dossier / c.second), contenu_second);
    if (std::string_view(c.premier) == "x.txt") {
      EXPECT_EQ(lire(dossier / c.premier), contenu_premier);
    }
  }
}

}  // namespace
