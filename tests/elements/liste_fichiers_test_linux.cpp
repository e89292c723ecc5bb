#include <gtest/gtest.h>
#include <sys/stat.h>

#include "elements/liste_fichiers.h"
#include "elements/liste_fichiers_essai.h"
#include "support/disque_defaillant_linux.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::rels;

// Links to a file or a folder and a FIFO are neither listed nor counted; a file named like a cache folder
// beside that folder is, unless the name is left out.
TEST(ListeFichiers, LiensEtFichiersSpeciaux) {
  DossierTemporaire t;
  kvt_test::arbre(t.chemin);
  ecrire_fichier(t / "sous" / "Cache", "fichier nommé Cache");
  fs::create_directory_symlink(t / "sous", t / "lien_dossier");
  fs::create_symlink(t / "a.txt", t / "lien_fichier");
  ASSERT_EQ(::mkfifo((t / "tube").c_str(), 0600), 0);
  struct Cas {
    const char* nom;
    std::vector<std::string> exclusions;
    std::vector<std::string> attendus;
  };
  const std::vector<Cas> cas{
      {"sans exclusion", {},
       {"Cache/c0", "Default/Service Worker/CacheStorage/s2", "Service Worker/CacheStorage/s0",
        "Service Worker/ScriptCache/s1", "a.txt", "desktop.ini", "garde/Cache", "sous/CACHE/c1", "sous/Cache",
        "sous/garde.txt"}},
      {"nom de dossier ou de fichier partout", {"Cache", "DESKTOP.INI"},
       {"Default/Service Worker/CacheStorage/s2", "Service Worker/CacheStorage/s0", "Service Worker/ScriptCache/s1",
        "a.txt", "sous/garde.txt"}},
  };
  for (const auto& c : cas) {
    const auto liste = lister_fichiers(t.chemin, c.exclusions);
    EXPECT_EQ(rels(liste), c.attendus) << c.nom;
    std::uint64_t octets = 0;
    for (const auto& f : liste) octets += f.taille;
    const CompteFichiers compte = compter_fichiers(t.chemin, c.exclusions);
    EXPECT_EQ(compte.fichiers, liste.size()) << c.nom;
    EXPECT_EQ(compte.octets, octets) << c.nom;
  }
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


// A file kept out is kept out whatever the link it was named by.
TEST(ListeFichiers, FichiersEcartesParUnLien) {
  DossierTemporaire t;
  kvt_test::telechargements(t.chemin);
  fs::create_directory_symlink(t / "Downloads", t / "lien-dossier");
  fs::create_symlink(t / "Downloads/Mots de passe Chrome.csv", t / "lien-fichier.csv");
  const std::vector<kvt_test::CasEcartes> cas{
      {"par un lien vers son dossier", {t / "lien-dossier/Mots de passe Chrome.csv"},
       {"facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"par un lien vers lui", {t / "lien-fichier.csv"},
       {"facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
  };
  kvt_test::verifier_ecartes(t / "Downloads", cas);
}

// A folder of a dying disk whose listing fails part of the way: what the system gave before the failure
// (files and sub-folders) is still listed and counted; only what lay beyond the unreadable block is lost.
TEST(ListeFichiers, DossierIllisibleEnCoursDeRoute) {
  DossierTemporaire t;
  kvt_test::DisqueDefaillant disque;
  disque.documents_coupes();
  if (!disque.monter(t.chemin)) GTEST_SKIP() << "FUSE indisponible";
  const auto liste = lister_fichiers(t / "Documents", {});
  EXPECT_EQ(rels(liste), (std::vector<std::string>{"Photos/vacances.jpg", "facture.pdf", "lettre.txt"}));
  const CompteFichiers compte = compter_fichiers(t / "Documents", {});
  EXPECT_EQ(compte.fichiers, 3u);
  EXPECT_EQ(compte.octets, 4u + 13u + 4u);
}
