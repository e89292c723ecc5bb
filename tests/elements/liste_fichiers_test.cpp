#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "elements/liste_fichiers.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;

namespace {

std::vector<std::string> rels(const std::vector<FichierListe>& liste) {
  std::vector<std::string> r;
  for (const auto& f : liste) r.push_back(f.rel);
  std::sort(r.begin(), r.end());
  return r;
}

// A small tree with cache folders at several depths, a link to a file and one to a folder, a FIFO.
void arbre(const fs::path& d) {
  ecrire_fichier(d / "a.txt", "aaa");
  ecrire_fichier(d / "desktop.ini", "x");
  ecrire_fichier(d / "Cache" / "c0", "x");
  ecrire_fichier(d / "sous" / "CACHE" / "c1", "x");
  ecrire_fichier(d / "sous" / "Cache", "fichier nommé Cache");
  ecrire_fichier(d / "sous" / "garde.txt", "gg");
  ecrire_fichier(d / "Service Worker" / "CacheStorage" / "s0", "x");
  ecrire_fichier(d / "Service Worker" / "ScriptCache" / "s1", "x");
  ecrire_fichier(d / "Default" / "Service Worker" / "CacheStorage" / "s2", "x");
  fs::create_directory_symlink(d / "sous", d / "lien_dossier");
  fs::create_symlink(d / "a.txt", d / "lien_fichier");
  ASSERT_EQ(::mkfifo((d / "tube").c_str(), 0600), 0);
}

}  // namespace

TEST(ListeFichiers, ExclusionsLiensEtFichiersSpeciaux) {
  DossierTemporaire t;
  arbre(t.chemin);
  struct Cas {
    const char* nom;
    std::vector<std::string> exclusions;
    std::vector<std::string> attendus;
  };
  const std::vector<Cas> cas{
      {"sans exclusion", {},
       {"Cache/c0", "Default/Service Worker/CacheStorage/s2", "Service Worker/CacheStorage/s0",
        "Service Worker/ScriptCache/s1", "a.txt", "desktop.ini", "sous/CACHE/c1", "sous/Cache", "sous/garde.txt"}},
      {"nom de dossier partout, nom de fichier, chemin relatif",
       {"Cache", "Service Worker/CacheStorage", "DESKTOP.INI"},
       {"Default/Service Worker/CacheStorage/s2", "Service Worker/ScriptCache/s1", "a.txt", "sous/garde.txt"}},
      {"le chemin relatif d'un fichier n'exclut pas", {"sous/garde.txt", "a.txt/"},
       {"Cache/c0", "Default/Service Worker/CacheStorage/s2", "Service Worker/CacheStorage/s0",
        "Service Worker/ScriptCache/s1", "a.txt", "desktop.ini", "sous/CACHE/c1", "sous/Cache", "sous/garde.txt"}},
  };
  for (const auto& c : cas) {
    const auto liste = lister_fichiers(t.chemin, c.exclusions);
    EXPECT_EQ(rels(liste), c.attendus) << c.nom;
    // The count without the list: the same files, the same bytes.
    std::uint64_t octets = 0;
    for (const auto& f : liste) octets += f.taille;
    const CompteFichiers compte = compter_fichiers(t.chemin, c.exclusions);
    EXPECT_EQ(compte.fichiers, liste.size()) << c.nom;
    EXPECT_EQ(compte.octets, octets) << c.nom;
  }
  const std::atomic<bool> arret{true};
  EXPECT_EQ(compter_fichiers(t.chemin, {}, &arret).fichiers, 0u) << "stopped before the first folder";
}

TEST(ListeFichiers, EntreesDecrites) {
  DossierTemporaire t;
  ecrire_fichier(t / "d/été.txt", "12345");
  const auto quand = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(t / "d/été.txt", quand);
  auto liste = lister_fichiers(t.chemin, {});
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].rel, "d/été.txt");
  EXPECT_EQ(liste[0].chemin, t.chemin / "d" / "été.txt");
  EXPECT_EQ(liste[0].taille, 5u);
  EXPECT_FALSE(liste[0].en_ligne);
  struct stat st {};
  ASSERT_EQ(::stat(liste[0].chemin.c_str(), &st), 0);
  const double attendu = static_cast<double>(st.st_mtim.tv_sec) + (st.st_mtim.tv_nsec / 100) * 100 / 1e9;
  EXPECT_DOUBLE_EQ(liste[0].mtime, attendu);
  EXPECT_GT(liste[0].mtime, 1e9);
}

TEST(ListeFichiers, DateAvant1970DonneZero) {
  DossierTemporaire t;
  ecrire_fichier(t / "vieux", "x");
  struct timespec temps[2] = {{0, UTIME_OMIT}, {-86400 * 365, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (t / "vieux").c_str(), temps, 0), 0);
  auto liste = lister_fichiers(t.chemin, {});
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].mtime, 0.0);
}

TEST(ListeFichiers, OrdreEnProfondeur) {
  DossierTemporaire t;
  ecrire_fichier(t / "x/1/a", "");
  ecrire_fichier(t / "x/1/b", "");
  ecrire_fichier(t / "x/2/c", "");
  ecrire_fichier(t / "x/f", "");
  ecrire_fichier(t / "racine", "");
  auto liste = lister_fichiers(t.chemin, {});
  std::vector<std::string> ordre;
  for (auto& f : liste) ordre.push_back(f.rel);
  ASSERT_EQ(ordre.size(), 5u);
  // A folder's own files come before those of its sub-folders; each sub-tree is contiguous.
  EXPECT_EQ(ordre[0], "racine");
  EXPECT_EQ(ordre[1], "x/f");
  auto pos = [&](const std::string& r) { return std::find(ordre.begin(), ordre.end(), r) - ordre.begin(); };
  EXPECT_EQ(std::abs(pos("x/1/a") - pos("x/1/b")), 1);
}

TEST(ListeFichiers, CheminAbsentFichierOuAnnule) {
  DossierTemporaire t;
  ecrire_fichier(t / "f", "x");
  ecrire_fichier(t / "d/g", "x");
  std::atomic<bool> leve{true}, baisse{false};
  struct Cas {
    const char* nom;
    fs::path dossier;
    const std::atomic<bool>* annuler;
    std::size_t attendus;
  };
  const std::vector<Cas> cas{
      {"absent", t / "absent", nullptr, 0},
      {"un fichier", t / "f", nullptr, 0},
      {"annulé d'avance", t.chemin, &leve, 0},
      {"drapeau baissé", t.chemin, &baisse, 2},
  };
  for (const auto& c : cas) EXPECT_EQ(lister_fichiers(c.dossier, {}, c.annuler).size(), c.attendus) << c.nom;
}

TEST(ListeFichiers, NomQuiNEstPasDuTexte) {
  DossierTemporaire t;
  const fs::path brut = t / "d" / "\xff\xfe.txt";
  ecrire_fichier(brut, "abc");
  auto liste = lister_fichiers(t.chemin, {});
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].rel, "d/\xEF\xBF\xBD\xEF\xBF\xBD.txt");
  EXPECT_EQ(liste[0].chemin, brut);  // the real name, so the file can still be read
  EXPECT_EQ(liste[0].taille, 3u);
}

// Files kept out by identity: whatever the path they were named by (a link, a folder link), they are neither
// listed nor counted; another file of the same size, or the same name elsewhere, is.
TEST(ListeFichiers, FichiersEcartesParIdentite) {
  DossierTemporaire t;
  ecrire_fichier(t / "Downloads/Mots de passe Chrome.csv", "name,url,username,password\n");
  ecrire_fichier(t / "Downloads/meme-taille.csv", std::string(27, 'm'));
  ecrire_fichier(t / "Downloads/sous/Mots de passe Chrome.csv", "une autre copie, autre fichier\n");
  ecrire_fichier(t / "Downloads/facture.pdf", "PDF");
  fs::create_directory_symlink(t / "Downloads", t / "lien-dossier");
  fs::create_symlink(t / "Downloads/Mots de passe Chrome.csv", t / "lien-fichier.csv");
  fs::create_hard_link(t / "Downloads/facture.pdf", t / "autre-nom.pdf");
  struct Cas {
    const char* nom;
    std::vector<fs::path> ecartes;
    std::vector<std::string> attendus;
  };
  const std::vector<Cas> cas{
      {"aucun", {}, {"Mots de passe Chrome.csv", "facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"par son chemin", {t / "Downloads/Mots de passe Chrome.csv"},
       {"facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"par un lien vers son dossier", {t / "lien-dossier/Mots de passe Chrome.csv"},
       {"facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"par un lien vers lui", {t / "lien-fichier.csv"},
       {"facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"par un autre nom du même fichier", {t / "autre-nom.pdf"},
       {"Mots de passe Chrome.csv", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"absent", {t / "absent.csv"},
       {"Mots de passe Chrome.csv", "facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
  };
  for (const auto& c : cas) {
    const FichiersEcartes ecartes = fichiers_ecartes(c.ecartes);
    const auto liste = lister_fichiers(t / "Downloads", {}, nullptr, &ecartes);
    EXPECT_EQ(rels(liste), c.attendus) << c.nom;
    std::uint64_t octets = 0;
    for (const auto& f : liste) octets += f.taille;
    const CompteFichiers compte = compter_fichiers(t / "Downloads", {}, nullptr, &ecartes);
    EXPECT_EQ(compte.fichiers, liste.size()) << c.nom;
    EXPECT_EQ(compte.octets, octets) << c.nom;
  }
}
