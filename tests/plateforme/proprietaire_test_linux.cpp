#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <future>
#include <thread>

#include "plateforme/proprietaire.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t marie = 54321;

struct stat etat(const fs::path& p) {
  struct stat s {};
  EXPECT_EQ(::lstat(p.c_str(), &s), 0) << p;
  return s;
}

// Creates the file; the system's error code, 0 on success.
int creer(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

TEST(Proprietaire, DuCheminEtDUnAutre) {
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "a");
  EXPECT_EQ(proprietaire_de(d / "a"), (Proprietaire{::geteuid(), ::getegid()}));
  EXPECT_FALSE(proprietaire_autre(d / "a"));
  EXPECT_FALSE(proprietaire_de(d / "absent"));
  if (::geteuid() != 0) GTEST_SKIP() << "la suite demande root";
  ASSERT_EQ(::chown((d / "a").c_str(), marie, marie), 0);
  EXPECT_EQ(proprietaire_autre(d / "a"), (Proprietaire{marie, marie}));
}

// The thread acting as another user has that user's rights only, makes files that belong to it, and gets
// its own back afterwards; another thread meanwhile keeps the program's.
TEST(Proprietaire, IdentiteDuFilSeulement) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour agir au nom d'un autre";
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "a_marie");
  fs::create_directories(d / "a_root");
  ASSERT_EQ(::chown((d / "a_marie").c_str(), marie, marie), 0);
  fs::permissions(d / "a_root", fs::perms::owner_all);
  // A thread started before: threads take the identity of the one that starts them.
  std::promise<void> aller;
  std::promise<struct stat> fait;
  std::thread autre([&] {
    aller.get_future().wait();
    EXPECT_EQ(creer(d / "a_root/du_fil"), 0);
    fait.set_value(etat(d / "a_root/du_fil"));
  });
  struct stat autre_fil {};
  {
    IdentiteFichiers identite(Proprietaire{marie, marie});
    EXPECT_TRUE(identite.active());
    EXPECT_EQ(creer(d / "a_marie/f"), 0);
    EXPECT_EQ(creer(d / "a_root/f"), EACCES);
    std::error_code e;
    fs::create_directories(d / "a_marie/x/y", e);
    EXPECT_FALSE(e) << e.message();
    aller.set_value();
    autre_fil = fait.get_future().get();
  }
  autre.join();
  EXPECT_EQ(autre_fil.st_uid, 0u);
  for (const char* rel : {"a_marie/f", "a_marie/x", "a_marie/x/y"}) {
    EXPECT_EQ(etat(d / rel).st_uid, marie) << rel;
    EXPECT_EQ(etat(d / rel).st_gid, marie) << rel;
  }
  EXPECT_EQ(creer(d / "a_root/f"), 0);
  EXPECT_EQ(etat(d / "a_root/f").st_uid, 0u);
  // Nothing to change without an owner.
  IdentiteFichiers sans(std::nullopt);
  EXPECT_FALSE(sans.active());
  EXPECT_EQ(creer(d / "a_root/g"), 0);
}

// A tree given to its owner: links are given themselves, never what they name, the top one included.
TEST(Proprietaire, ArbreDonneSansSuivreLesLiens) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour donner des fichiers";
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "arbre/a/b.txt", "b");
  kvt_test::ecrire_fichier(d / "dehors/secret", "s");
  fs::create_directory_symlink(d / "dehors", d / "arbre/a/lien");
  fs::create_directory_symlink(d / "dehors", d / "lien_arbre");
  donner_arbre_a(d / "arbre", Proprietaire{marie, marie});
  for (const char* rel : {"arbre", "arbre/a", "arbre/a/b.txt", "arbre/a/lien"}) EXPECT_EQ(etat(d / rel).st_uid, marie) << rel;
  donner_arbre_a(d / "lien_arbre", Proprietaire{marie, marie});
  EXPECT_EQ(etat(d / "lien_arbre").st_uid, marie);
  for (const char* rel : {"dehors", "dehors/secret"}) EXPECT_EQ(etat(d / rel).st_uid, 0u) << rel;
}
