#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// Links planted in the destination under the names it writes never redirect a write: a partial file's
// link is replaced (the customer's file lands at its target, nowhere else), a link where a built file
// goes makes its write fail, and one where an earlier manifest lay is removed itself.
TEST(DestinationDossier, LienPlanteNeDetournePasLEcriture) {
  struct Cas {
    const char* rel;
    std::size_t taille;
  };
  // A small file, and a large regular one that the system copies.
  const std::vector<Cas> cas = {{"d/note.txt", 11}, {"d/gros.bin", 3 * Mio + 7}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.rel);
    DossierTemporaire t, ailleurs, profil;
    ecrire_fichier(ailleurs / "victime", "intacte");
    fs::create_directories(t / "d");
    fs::create_symlink(ailleurs / "victime", t / (std::string(c.rel) + ".kvtpart"));
    const std::string contenu = octets_pseudo_aleatoires(c.taille, 9);
    ecrire_fichier(profil / "source", contenu);
    auto ouverture = ouvrir_lecture_partagee(profil / "source");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SourceOctets>>(ouverture));
    DestinationDossier d(t.chemin);
    Progression p;
    auto r = d.envoyer_fichier(c.rel, *std::get<std::unique_ptr<SourceOctets>>(ouverture), c.taille, 0, p);
    ASSERT_TRUE(empreinte(r)) << echec(r)->texte;
    EXPECT_EQ(lire_fichier(ailleurs / "victime"), "intacte");
    EXPECT_EQ(lire_fichier(t / c.rel), contenu);
    EXPECT_FALSE(fs::is_symlink(t / c.rel));
    EXPECT_TRUE(chemins_partiels(t.chemin).empty());
  }
  DossierTemporaire t, ailleurs;
  ecrire_fichier(ailleurs / "victime", "intacte");
  fs::create_symlink(ailleurs / "victime", t / "controle.json");
  fs::create_symlink(ailleurs / "victime", t / "manifest.json");
  DestinationDossier d(t.chemin);
  const std::string texte = "{}";
  auto r = d.envoyer_octets("controle.json", std::span(reinterpret_cast<const unsigned char*>(texte.data()), 2));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.texte_erreur(), "controle.json : " + erreur_systeme(ELOOP));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "manifest.json")));
  EXPECT_EQ(lire_fichier(ailleurs / "victime"), "intacte");
}
TEST(DestinationDossier, EchecsAuMilieuDeLaChaine) {
  // A large file copied through the chain fails half-way: the blocks handed over before are
  // counted, and neither the target nor a partial file is left (except after a write failure).
  struct Cas {
    const char* nom;
    std::optional<std::size_t> echec_a;
    std::optional<std::size_t> annuler_apres_lecture;
    bool disque_plein;
    ErreurEnvoi::Genre genre;
    std::string texte;
    std::uint64_t fait;
  };
  const ErreurSysteme refus{5, GenreErreur::Autre, "Accès refusé. (os error 5)"};
  const std::vector<Cas> cas{
      {"lecture en échec au treizième bloc", 12, {}, false, ErreurEnvoi::Genre::Source, refus.texte, 12 * Mio},
      {"annulé au douzième bloc", {}, 11, false, ErreurEnvoi::Genre::Annule, "", 11 * Mio},
      {"disque plein", {}, {}, true, ErreurEnvoi::Genre::Fatale,
       "Écriture impossible (x/gros.bin) : " + erreur_systeme(ENOSPC), 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire t;
    fs::create_directories(t / "x");
    // A full disk: the folder is a file system of one page, already too small for the first block.
    std::optional<kvt_test::PetitDisque> disque;
    if (c.disque_plein) {
      disque.emplace(t / "x", 4096);
      ASSERT_TRUE(disque->pret);
    }
    DestinationDossier d(t.chemin);
    SourceMemoire source(octets_pseudo_aleatoires(16 * Mio, 5));
    source.echec_a = c.echec_a;
    source.erreur = refus;
    Progression p;
    source.apres_lecture = [&](std::size_t n) {
      if (c.annuler_apres_lecture && *c.annuler_apres_lecture == n) p.annuler = true;
    };
    auto r = d.envoyer_fichier("x/gros.bin", source, 16 * Mio, 1600000000, p);
    ASSERT_TRUE(echec(r));
    EXPECT_EQ(echec(r)->genre, c.genre);
    EXPECT_EQ(echec(r)->texte, c.texte);
    EXPECT_EQ(p.fait.load(), c.fait);
    EXPECT_FALSE(fs::exists(t / "x/gros.bin"));
    EXPECT_EQ(fs::exists(t / "x/gros.bin.kvtpart"), c.disque_plein);
    if (!c.disque_plein) {
      EXPECT_TRUE(chemins_partiels(t.chemin).empty());
    }
  }
}


TEST(DestinationDossier, UneDestinationPourUneSuiteDeFichiers) {
  // One destination copies file after file, failures in between; each copy is whole and its digest
  // that of the file.
  struct Cas {
    const char* rel;
    std::size_t taille;
    bool disque_plein;
    std::optional<std::size_t> echec_a;
  };
  const std::vector<Cas> cas{
      {"a/gros.bin", 10 * Mio + 3, false, {}},  {"p/plein.bin", 5 * Mio, true, {}},
      {"a/petit.txt", 20, false, {}},           {"b/moyen.bin", 3 * Mio, false, {}},
      {"b/illisible.bin", 9 * Mio, false, 4},   {"b/dernier.bin", 2 * Mio - 1, false, {}},
  };
  DossierTemporaire t;
  // The folder p is a file system of one page: the disk is full at that file's first block.
  fs::create_directories(t / "p");
  kvt_test::PetitDisque disque(t / "p", 4096);
  ASSERT_TRUE(disque.pret);
  DestinationDossier d(t.chemin);
  Progression p;
  std::uint64_t attendu = 0;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.rel);
    SourceMemoire source(octets_pseudo_aleatoires(c.taille, static_cast<unsigned>(c.taille)));
    source.echec_a = c.echec_a;
    source.erreur = ErreurSysteme{5, GenreErreur::Autre, "refus"};
    auto r = d.envoyer_fichier(c.rel, source, c.taille, 1600000000, p);
    const fs::path cible = t / c.rel;
    if (c.disque_plein || c.echec_a) {
      ASSERT_TRUE(echec(r));
      EXPECT_EQ(echec(r)->genre, c.disque_plein ? ErreurEnvoi::Genre::Fatale : ErreurEnvoi::Genre::Source);
      EXPECT_FALSE(fs::exists(cible));
      if (c.echec_a) attendu += *c.echec_a * Mio;
    } else {
      ASSERT_TRUE(empreinte(r)) << echec(r)->texte;
      EXPECT_EQ(lire_fichier(cible), source.contenu);
      EXPECT_EQ(*empreinte(r), b3sum(cible));
      attendu += c.taille;
    }
    EXPECT_EQ(p.fait.load(), attendu);
  }
  EXPECT_EQ(chemins_partiels(t.chemin), std::vector<fs::path>{t / "p/plein.bin.kvtpart"});
}


TEST(DestinationDossier, EchecsDeLaDestination) {
  // Disk full: the folder is a file system of one page, where the writes soon fail with ENOSPC.
  {
    DossierTemporaire t;
    fs::create_directories(t / "d");
    kvt_test::PetitDisque disque(t / "d", 4096);
    ASSERT_TRUE(disque.pret);
    DestinationDossier d(t.chemin);
    SourceMemoire source(octets_pseudo_aleatoires(Mio + 5, 1));
    Progression p;
    auto r = d.envoyer_fichier("d/plein.bin", source, Mio + 5, 0, p);
    ASSERT_TRUE(echec(r));
    EXPECT_EQ(echec(r)->genre, ErreurEnvoi::Genre::Fatale);
    EXPECT_EQ(echec(r)->texte, "Écriture impossible (d/plein.bin) : " + erreur_systeme(ENOSPC));
    EXPECT_EQ(p.fait.load(), 0u);
    EXPECT_TRUE(fs::is_regular_file(t / "d/plein.bin.kvtpart"));  // the partial file stays
    EXPECT_FALSE(fs::exists(t / "d/plein.bin"));
  }
  // A file where the parent folder should be.
  {
    DossierTemporaire t;
    ecrire_fichier(t / "occupe", "un fichier");
    DestinationDossier d(t.chemin);
    SourceMemoire source("abc");
    Progression p;
    auto r = d.envoyer_fichier("occupe/sous/f.txt", source, 3, 0, p);
    ASSERT_TRUE(echec(r));
    EXPECT_EQ(echec(r)->genre, ErreurEnvoi::Genre::Fatale);
    EXPECT_TRUE(echec(r)->texte.starts_with("Écriture impossible dans " + (t / "occupe/sous").string() + " : "))
        << echec(r)->texte;
    EXPECT_TRUE(echec(r)->texte.ends_with("(os error 20)")) << echec(r)->texte;
  }
  // The target is a folder that is not empty: the rename fails, the partial file stays.
  {
    DossierTemporaire t;
    ecrire_fichier(t / "cible/dedans.txt", "x");
    DestinationDossier d(t.chemin);
    SourceMemoire source("abc");
    Progression p;
    auto r = d.envoyer_fichier("cible", source, 3, 0, p);
    ASSERT_TRUE(echec(r));
    EXPECT_EQ(echec(r)->genre, ErreurEnvoi::Genre::Fatale);
    EXPECT_TRUE(echec(r)->texte.starts_with("cible : ")) << echec(r)->texte;
    EXPECT_EQ(lire_fichier(t / "cible.kvtpart"), "abc");
  }
  // A name that a migration folder cannot hold is a fault of that source file alone.
  {
    DossierTemporaire t;
    DestinationDossier d(t.chemin);
    SourceMemoire source("abc");
    Progression p;
    auto r = d.envoyer_fichier("fichiers/../../evasion", source, 3, 0, p);
    ASSERT_TRUE(echec(r));
    EXPECT_EQ(echec(r)->genre, ErreurEnvoi::Genre::Source);
    EXPECT_EQ(source.lectures, 0u);
  }
}

// The system's own error texts of bytes that cannot be written.
TEST(DestinationDossier, EnvoyerOctetsErreursDuSysteme) {
  DossierTemporaire t;
  ecrire_fichier(t / "bloque", "un fichier, pas un dossier");
  DestinationDossier d(t.chemin);
  const std::string texte = "{}";
  const auto octets = std::span(reinterpret_cast<const unsigned char*>(texte.data()), texte.size());
  auto parent_impossible = d.envoyer_octets("bloque/x.json", octets);
  ASSERT_FALSE(parent_impossible.ok());
  EXPECT_EQ(parent_impossible.texte_erreur(), erreur_systeme(ENOTDIR));
  fs::create_directories(t / "dossier.json");
  auto ecriture_impossible = d.envoyer_octets("dossier.json", octets);
  ASSERT_FALSE(ecriture_impossible.ok());
  EXPECT_EQ(ecriture_impossible.texte_erreur(), "dossier.json : " + erreur_systeme(EISDIR));
}

// A file of the same size and date that cannot be read gives no digest (root reads it anyway).
TEST(DestinationDossier, RegleDesDeuxSecondesFichierIllisible) {
  DossierTemporaire t;
  DestinationDossier d(t.chemin);
  const double mtime = 1650000000.5;
  ecrire_fichier(t / "f/illisible.bin", "x");
  fixer_date_modif(t / "f/illisible.bin", mtime);
  fs::permissions(t / "f/illisible.bin", fs::perms::none);
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(d.empreinte_existante("f/illisible.bin", 1, mtime).has_value(), root);
}

TEST(DestinationDossier, ErreurDeLectureSansVerrouSousLinux) {
  // Linux errno 32 and 33 are EPIPE and EDOM: never a lock held by another program.
  DossierTemporaire t;
  ecrire_fichier(t / "f", "x");
  auto o = ouvrir_lecture_partagee(t / "absent");
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(o));
  EXPECT_EQ(std::get<ErreurSysteme>(o).genre, GenreErreur::Autre);
  EXPECT_EQ(std::get<ErreurSysteme>(o).texte, erreur_systeme(ENOENT));
  const Erreur tube = erreur_lecture(ErreurSysteme{32, GenreErreur::Autre, "tube"});
  EXPECT_EQ(tube.texte, "tube");
  EXPECT_EQ(tube.genre, GenreErreur::Autre);
}

namespace {

// A real file, copied by the system. From the `autre_a`-th request of its descriptor on, it hands
// out `autre` instead (a bad one, or a file the system cannot copy from), and with `cassee` its
// reads fail from then on too (a source gone bad); `a_chaque_appel` sees each request's number.
struct SourceFichier final : SourceOctets {
  std::unique_ptr<SourceOctets> reelle;
  std::optional<std::size_t> autre_a;
  std::optional<PoigneeSysteme> autre;
  bool cassee = false;
  std::function<void(std::size_t)> a_chaque_appel;
  mutable std::size_t appels = 0;
  std::size_t lectures = 0;

  explicit SourceFichier(const fs::path& chemin) {
    auto o = ouvrir_lecture_systeme(chemin);
    reelle = std::move(std::get<std::unique_ptr<SourceOctets>>(o));
  }
  LectureBloc lire(std::span<unsigned char> tampon) override {
    ++lectures;
    if (cassee && autre_a && appels >= *autre_a) return LectureBloc{0, erreur_systeme_de(EBADF)};
    return reelle->lire(tampon);
  }
  std::optional<PoigneeSysteme> poignee_fichier() const override {
    ++appels;
    if (a_chaque_appel) a_chaque_appel(appels);
    if (autre_a && appels >= *autre_a) return autre;
    return reelle->poignee_fichier();
  }
};

}  // namespace

TEST(DestinationDossier, CopieParLeSysteme) {
  // Large regular files go through the system's copy: each digest is that of the written file,
  // with pieces around the copy and buffer sizes; small ones stay on plain reads.
  struct Cas {
    const char* nom;
    std::size_t taille;
    bool par_le_systeme;
  };
  const std::vector<Cas> cas{
      {"petit", 100, false},
      {"juste sous le seuil", seuil_copie_en_chaine - 1, false},
      {"au seuil", seuil_copie_en_chaine, true},
      {"1 Mio moins un", Mio - 1, true},
      {"1 Mio plus un", Mio + 1, true},
      {"un bloc système", taille_bloc_noyau, true},
      {"un bloc système plus un", taille_bloc_noyau + 1, true},
      {"deux blocs système et demi", 2 * taille_bloc_noyau + taille_bloc_noyau / 2 + 3, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire t;
    ecrire_fichier(t / "src.bin", octets_pseudo_aleatoires(c.taille, 11));
    DestinationDossier d(t / "dest");
    fs::create_directories(t / "dest");
    SourceFichier source(t / "src.bin");
    Progression p;
    auto r = d.envoyer_fichier("a/f.bin", source, c.taille, 1700000000.5, p);
    ASSERT_TRUE(empreinte(r)) << echec(r)->texte;
    const fs::path cible = t / "dest/a/f.bin";
    EXPECT_EQ(lire_fichier(cible), lire_fichier(t / "src.bin"));
    EXPECT_EQ(*empreinte(r), b3sum(cible));
    EXPECT_EQ(*empreinte(r), b3sum(t / "src.bin"));
    EXPECT_EQ(p.fait.load(), c.taille);
    EXPECT_EQ(source.lectures == 0, c.par_le_systeme);
    EXPECT_NEAR(taille_et_date(cible)->mtime, 1700000000.5, 1e-6);
    EXPECT_TRUE(chemins_partiels(t.chemin).empty());
  }
}

TEST(DestinationDossier, CopieParLeSystemeEchecAnnulationEtRepli) {
  DossierTemporaire shm_dossier;  // only for its name
  const fs::path autre_fs = fs::path("/dev/shm") / shm_dossier.chemin.filename();
  ecrire_fichier(autre_fs, "ailleurs");
  struct Retrait {
    fs::path p;
    ~Retrait() { fs::remove(p); }
  } retrait{autre_fs};
  auto ouverture_autre = ouvrir_lecture_systeme(autre_fs);
  auto& source_autre = std::get<std::unique_ptr<SourceOctets>>(ouverture_autre);

  // Requests of the descriptor: the first to choose the path, then one per piece copied.
  struct Cas {
    const char* nom;
    std::optional<std::size_t> autre_a;
    bool autre_fs;  // else a bad descriptor
    bool cassee;    // the reads fail from then on too
    std::optional<std::size_t> annuler_a;
    std::optional<ErreurEnvoi::Genre> genre;
    std::string texte;
    std::uint64_t fait;
  };
  const std::size_t taille = 3 * taille_bloc_noyau + 5;
  const std::vector<Cas> cas{
      {"source en échec au troisième morceau", 4, false, true, {}, ErreurEnvoi::Genre::Source,
       erreur_systeme(EBADF), 2 * taille_bloc_noyau},
      {"source en échec au premier morceau", 2, false, true, {}, ErreurEnvoi::Genre::Source, erreur_systeme(EBADF),
       0},
      {"annulé pendant le deuxième morceau", {}, false, false, 3, ErreurEnvoi::Genre::Annule, "", taille_bloc_noyau},
      // A copy the system refuses half-way goes on with plain reads from where it stood.
      {"repli au deuxième morceau", 3, true, false, {}, {}, "", taille},
      {"repli dès le premier", 2, true, false, {}, {}, "", taille},
      // A failure of the system's copy that names no side is not taken for the source's: the plain
      // reads and writes that follow succeed.
      {"échec du système sans côté, lectures saines", 3, false, false, {}, {}, "", taille},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire t;
    ecrire_fichier(t / "src.bin", octets_pseudo_aleatoires(taille, 13));
    fs::create_directories(t / "dest/x");
    ecrire_fichier(t / "dest/x/f.bin", "copie complète d'avant");
    DestinationDossier d(t / "dest");
    SourceFichier source(t / "src.bin");
    source.autre_a = c.autre_a;
    source.autre = c.autre_fs ? source_autre->poignee_fichier() : std::optional<PoigneeSysteme>(-1);
    source.cassee = c.cassee;
    Progression p;
    source.a_chaque_appel = [&](std::size_t n) {
      if (c.annuler_a && n == *c.annuler_a) p.annuler = true;
    };
    auto r = d.envoyer_fichier("x/f.bin", source, taille, 1600000000, p);
    EXPECT_EQ(p.fait.load(), c.fait);
    EXPECT_TRUE(chemins_partiels(t.chemin).empty());
    if (c.genre) {
      ASSERT_TRUE(echec(r));
      EXPECT_EQ(echec(r)->genre, *c.genre);
      EXPECT_EQ(echec(r)->texte, c.texte);
      EXPECT_EQ(lire_fichier(t / "dest/x/f.bin"), "copie complète d'avant");
    } else {
      ASSERT_TRUE(empreinte(r)) << echec(r)->texte;
      EXPECT_EQ(lire_fichier(t / "dest/x/f.bin"), lire_fichier(t / "src.bin"));
      EXPECT_EQ(*empreinte(r), b3sum(t / "src.bin"));
      EXPECT_GT(source.lectures, 0u);
    }
  }
}

namespace {

// A small exFAT disk mounted through FUSE (exfat-fuse, the exFAT driver of many Linux systems, built on
// libfuse 2), seen by this process alone; `pret` false when the tools or the rights are missing.
struct DisqueExfatFuse {
  DossierTemporaire image;
  fs::path dossier;
  std::string boucle;
  bool pret = false;
  std::string pourquoi;

  static bool outil(const char* nom) {
    return std::system(("command -v " + std::string(nom) + " >/dev/null 2>&1").c_str()) == 0;
  }
  explicit DisqueExfatFuse(fs::path point) : dossier(std::move(point)) {
    for (const char* nom : {"mkfs.exfat", "mount.exfat-fuse", "losetup"})
      if (!outil(nom)) {
        pourquoi = std::string(nom) + " absent";
        return;
      }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      pourquoi = "espace de montage privé impossible";
      return;
    }
    const fs::path img = image / "exfat.img";
    ecrire_fichier(img, "");
    fs::resize_file(img, 64 * Mio);
    if (std::system(("mkfs.exfat " + img.string() + " >/dev/null 2>&1").c_str()) != 0) {
      pourquoi = "mkfs.exfat a échoué";
      return;
    }
    FILE* f = ::popen(("losetup -f --show " + img.string() + " 2>/dev/null").c_str(), "r");
    char ligne[256] = {};
    if (f) {
      if (!std::fgets(ligne, sizeof ligne, f)) ligne[0] = 0;
      ::pclose(f);
    }
    boucle = ligne;
    while (!boucle.empty() && (boucle.back() == '\n' || boucle.back() == ' ')) boucle.pop_back();
    if (boucle.empty()) {
      pourquoi = "pas de périphérique de boucle";
      return;
    }
    if (std::system(("mount.exfat-fuse " + boucle + " " + dossier.string() + " >/dev/null 2>&1").c_str()) != 0) {
      pourquoi = "montage FUSE impossible";
      return;
    }
    pret = true;
  }
  ~DisqueExfatFuse() {
    if (pret) ::umount2(dossier.c_str(), 0);
    if (!boucle.empty()) (void)std::system(("losetup -d " + boucle + " >/dev/null 2>&1").c_str());
  }
};

}  // namespace

// A key in exFAT mounted through FUSE keeps the times the capture gives its files (to what exFAT holds),
// so that a capture resumed onto it finds the files already there instead of copying them all again.
TEST(DestinationDossier, DateGardeeSurUnDisqueFuse) {
  DossierTemporaire point;
  DisqueExfatFuse disque(point.chemin);
  if (!disque.pret) GTEST_SKIP() << disque.pourquoi;
  struct Cas {
    const char* rel;
    std::size_t taille;
  };
  // A small file, and a large one that goes through the chain.
  const std::vector<Cas> cas = {{"fichiers/Documents/note.txt", 11}, {"fichiers/Vidéos/film.bin", 9 * Mio + 3}};
  const double mtime = 1683000001.25;
  fs::create_directories(point.chemin / "Migration");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.rel);
    SourceMemoire source(octets_pseudo_aleatoires(c.taille, 3));
    Progression p;
    DestinationDossier d(point.chemin / "Migration");
    auto r = d.envoyer_fichier(c.rel, source, c.taille, mtime, p);
    ASSERT_TRUE(empreinte(r)) << echec(r)->texte;
    auto meta = taille_et_date(*joindre_chemin_relatif(point.chemin / "Migration", c.rel));
    ASSERT_TRUE(meta);
    EXPECT_LT(std::fabs(meta->mtime - mtime), 2.0) << meta->mtime;
    // The capture resumed onto the same key.
    DestinationDossier reprise(point.chemin / "Migration");
    EXPECT_EQ(reprise.empreinte_existante(c.rel, c.taille, mtime), *empreinte(r));
  }
}
