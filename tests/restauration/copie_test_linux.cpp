#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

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

// What holds the partial file's name before a copy (the rest of an interrupted restore, a link planted
// there) is removed first: the copy is whole at its target, and nothing is written through a link.
TEST(Copie, PartielPerimeRemplaceJamaisSuivi) {
  struct Cas {
    const char* nom;
    std::function<void(const fs::path& partiel, const fs::path& victime)> poser;
  };
  const std::vector<Cas> cas = {
      {"reste d'une copie interrompue", [](const fs::path& p, const fs::path&) { ecrire_fichier(p, "vieux reste, plus long"); }},
      {"lien vers un fichier", [](const fs::path& p, const fs::path& v) { fs::create_symlink(v, p); }},
      {"lien pendant", [](const fs::path& p, const fs::path& v) { fs::create_symlink(v.parent_path() / "neuf", p); }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BancCopie b;
    DossierTemporaire ailleurs;
    ecrire_fichier(ailleurs / "victime", "intacte");
    auto src = b.source("fichiers/Documents/note.txt", "contenu");
    b.controle["fichiers/Documents/note.txt"] = empreinte_hex(std::string_view("contenu"));
    fs::create_directories(b.cible.chemin);
    c.poser(b.cible / "note.txt.kvtpart", ailleurs / "victime");
    EXPECT_EQ(copier_fichier(b.contexte, src, "fichiers/Documents/note.txt", b.cible / "note.txt", false),
              IssueCopie::Copie);
    EXPECT_EQ(lire_fichier(b.cible / "note.txt"), "contenu");
    EXPECT_EQ(noms(b.cible.chemin), std::vector<std::string>{"note.txt"});
    EXPECT_EQ(lire_fichier(ailleurs / "victime"), "intacte");
    EXPECT_FALSE(fs::exists(ailleurs / "neuf"));
    EXPECT_TRUE(b.contexte.abimes.empty());
    EXPECT_TRUE(b.journal().empty());
  }
}

// A cancel during the copy leaves the old file and no partial file; bytes counted stay counted.

TEST(Copie, ElementFichierManquantOuRefuse) {
  struct Cas {
    const char* nom;
    std::string relatif;
    std::uint64_t copies;
    std::vector<std::string> fichiers;
    std::size_t lignes_journal;
  };
  std::vector<Cas> cas = {
      {"fichier seul", "reglages/fond/fond_ecran.jpg", 1, {"fond_ecran.jpg"}, 0},
      {"absent", "courriel/outlook", 0, {}, 0},
      {"remonte", "fichiers/../../dehors", 0, {}, 1},
      {"lien", "fichiers/lien", 0, {}, 1},
      {"sous un lien", "fichiers/lien/secret.txt", 0, {}, 1},
  };
  for (const auto& c : cas) {
    BancCopie b;
    b.source("reglages/fond/fond_ecran.jpg", "jpg");
    DossierTemporaire dehors;
    ecrire_fichier(dehors / "secret.txt", "secret");
    fs::create_directories(b.migration / "fichiers");
    fs::create_directory_symlink(dehors.chemin, b.migration / "fichiers" / "lien");
    auto bilan = copier_element(b.contexte, c.relatif, b.cible.chemin, false);
    EXPECT_FALSE(bilan.annule) << c.nom;
    EXPECT_EQ(bilan.copies, c.copies) << c.nom;
    EXPECT_EQ(noms(b.cible.chemin), c.fichiers) << c.nom;
    EXPECT_EQ(b.journal().size(), c.lignes_journal) << c.nom;
  }
}

// The partial files of an interrupted restore go before a folder is restored again; links are not
// followed, and a name that only holds ".kvtpart" inside is no partial file.
TEST(Copie, PartielsRetiresSansSuivreLesLiens) {
  BancCopie b;
  DossierTemporaire dehors;
  ecrire_fichier(dehors / "a.txt.kvtpart", "dehors");
  ecrire_fichier(b.cible / "Documents/x.pdf.kvtpart", "x");
  ecrire_fichier(b.cible / "Documents/sous/y.jpg (migré).kvtpart", "y");
  ecrire_fichier(b.cible / "Documents/notes.kvtpart.txt", "à garder");
  fs::create_directory_symlink(dehors.chemin, b.cible / "Documents/lien");
  EXPECT_EQ(retirer_partiels(b.contexte, b.cible / "Documents"), 2u);
  EXPECT_EQ(noms(b.cible.chemin), std::vector<std::string>{"Documents/notes.kvtpart.txt"});
  EXPECT_TRUE(fs::is_symlink(b.cible / "Documents/lien"));
  EXPECT_EQ(lire_fichier(dehors / "a.txt.kvtpart"), "dehors");
  EXPECT_EQ(retirer_partiels(b.contexte, b.cible / "absent"), 0u);
}

// A source that opens but fails at its first read (an input-output error).
TEST(Copie, SourceEnErreurDEntreeSortie) {
  BancCopie b;
  EXPECT_EQ(copier_fichier(b.contexte, "/proc/self/mem", "r/x.txt", b.cible / "x.txt", false), IssueCopie::NonCopie);
  EXPECT_TRUE(noms(b.cible.chemin).empty());
  EXPECT_EQ(b.contexte.abimes, std::vector<std::string>{"r/x.txt"});
  ASSERT_EQ(b.journal().size(), 1u);
  EXPECT_TRUE(b.journal()[0].starts_with("/proc/self/mem : ")) << b.journal()[0];
}

// A folder of the migration folder whose path is longer than the system takes in one call (PATH_MAX,
// 4096 bytes on Linux; a deep tree captured on Windows, where paths may be far longer) is restored like
// any other, or said in the journal; never left out without a word.
TEST(Copie, DossierAuDelaDePathMax) {
  BancCopie b;
  b.source("fichiers/Documents/haut.txt", "haut");
  const fs::path base = b.migration / "fichiers" / "Documents";
  // Folders made one at a time inside the previous one: the whole path is too long for mkdir.
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string rel_profond;
  std::size_t longueur = base.native().size();
  while (longueur < 4100) {
    const std::size_t reste = 4100 - longueur - 1;
    const std::string nom(reste > 200 ? 100 : reste, 'd');  // the last one ends the path at 4100 bytes
    ASSERT_EQ(::mkdirat(fd, nom.c_str(), 0755), 0);
    const int sous = ::openat(fd, nom.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(sous, 0);
    fd = sous;
    rel_profond += nom + "/";
    longueur += 1 + nom.size();
  }
  const int f = ::openat(fd, "p.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ::close(fd);
  ASSERT_GE(f, 0);
  ASSERT_EQ(::write(f, "profond", 7), 7);
  ::close(f);
  rel_profond += "p.txt";
  ASSERT_GT(longueur, 4095u);

  // Restored into a shorter place, where the file's path fits.
  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible.chemin, false);
  EXPECT_FALSE(bilan.annule);
  EXPECT_EQ(bilan.copies + bilan.echecs, 2u) << "un fichier laissé sans un mot";
  EXPECT_EQ(bilan.copies, 2u);
  EXPECT_EQ(noms(b.cible.chemin).size(), 2u);
  EXPECT_EQ(lire_fichier(b.cible / rel_profond), "profond");
  EXPECT_TRUE(b.journal().empty());

  // Into a deeper place, where the file's path no longer fits: left out, and said.
  bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / std::string(100, 'c'), false);
  EXPECT_EQ(bilan.copies, 1u);
  EXPECT_EQ(bilan.echecs, 1u);
  EXPECT_EQ(b.journal().size(), 1u);
}

// An element of many folders (a photo library by year and month, a Documents tree) restored under the
// open-file limit of a desktop session: every file comes across, none is taken as damaged.
TEST(Copie, ElementDeMilliersDeDossiersSousLaLimiteDeFichiersOuverts) {
  BancCopie b;
  constexpr int nombre = 600;
  for (int i = 0; i < nombre; ++i) {
    const std::string rel = fmt::format("fichiers/Documents/Album {:03}/photo.jpg", i);
    b.source(rel, fmt::format("photo {}", i));
    b.controle[rel] = empreinte_hex(std::string_view(fmt::format("photo {}", i)));
  }
  rlimit avant{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &avant), 0);
  rlimit bas = avant;
  bas.rlim_cur = 256;  // well above what the test process holds, well below the element's folders
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &bas), 0);
  const auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &avant), 0);
  EXPECT_EQ(bilan.copies, static_cast<std::uint64_t>(nombre));
  EXPECT_EQ(bilan.echecs, 0u) << bilan.raison.value_or("");
  EXPECT_TRUE(b.contexte.abimes.empty());
  EXPECT_TRUE(b.journal().empty());
  EXPECT_EQ(lire_fichier(b.cible / "Documents" / "Album 599" / "photo.jpg"), "photo 599");
}

// Names that Windows keeps short but whose UTF-8 form nears the 255 bytes a Linux name may have (accented
// letters take two bytes): a folder of them is restored whole and verified, no partial file left behind.
TEST(Copie, NomsALaLimiteDeLinux) {
  std::string accentue;
  for (int i = 0; i < 124; ++i) accentue += "é";
  const std::vector<std::string> longs = {accentue + ".txt", std::string(250, 'r') + ".pdf", std::string(255, 'z')};
  auto contenu = [](std::size_t i) { return fmt::format("contenu {}", i); };
  BancCopie b;
  for (std::size_t i = 0; i < longs.size(); ++i) {
    ASSERT_LE(longs[i].size(), 255u);
    const std::string rel = "fichiers/Documents/" + longs[i];
    b.source(rel, contenu(i));
    b.controle[rel] = empreinte_hex(std::string_view(contenu(i)));
  }
  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible.chemin, false);
  EXPECT_EQ(bilan.copies, longs.size());
  EXPECT_EQ(bilan.echecs, 0u);
  for (std::size_t i = 0; i < longs.size(); ++i) EXPECT_EQ(lire_fichier(b.cible / longs[i]), contenu(i)) << i;
  EXPECT_EQ(noms(b.cible.chemin).size(), longs.size());
  EXPECT_TRUE(b.contexte.abimes.empty());
  EXPECT_TRUE(b.journal().empty()) << b.journal().front();
}
