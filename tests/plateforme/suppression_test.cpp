/*
 * Tests the handle-based entry operations on a temporary tree. A folder is opened with
 * ouvrir_dossier_sans_lien, then listed, queried, opened into or emptied by names relative to that
 * handle. Each call's IssueEntree is compared with the expected failure kind and with what is left
 * on disk.
 */
#include "plateforme/suppression.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;

namespace {

// A failed open is recorded as non-fatal, and a default DossierOuvert is returned so the test
// keeps running and its later asserts report.
DossierOuvert ouvrir(const fs::path& chemin) {
  IssueEntree issue;
  auto dossier = ouvrir_dossier_sans_lien(chemin, &issue);
  EXPECT_TRUE(dossier && issue.ok()) << texte_chemin(chemin);
  return dossier ? std::move(*dossier) : DossierOuvert();
}

}  // namespace

// The listing and the attributes of each entry agree: type, size, volume and identity.
TEST(Suppression, ListeEtAttributsConcordent) {
  DossierTemporaire d;
  ecrire_fichier(d / "f/a.txt", "12345");
  // An empty file with a non-ASCII name: its size must be 0 and it must be found under its UTF-8
  // name.
  ecrire_fichier(d / "f/é.txt", "");
  fs::create_directories(d / "f/sous");
  DossierOuvert dossier = ouvrir(d / "f");
  auto haut = infos_dossier_ouvert(dossier);
  ASSERT_TRUE(haut);
  EXPECT_EQ(haut->type, TypeEntree::Dossier);
  auto entrees = lister_dossier(dossier);
  ASSERT_TRUE(entrees);
  std::map<std::string, InfosEntree> vus;
  // Entries are keyed by name. The size check below then shows the listing holds exactly three
  // entries, with no "." or "..".
  for (const auto& e : *entrees) {
    ASSERT_TRUE(e.infos) << e.nom;
    vus[e.nom] = *e.infos;
  }
  ASSERT_EQ(vus.size(), 3u);
  const std::map<std::string, std::pair<TypeEntree, std::uint64_t>> attendu = {
      {"a.txt", {TypeEntree::Fichier, 5}}, {"é.txt", {TypeEntree::Fichier, 0}}, {"sous", {TypeEntree::Dossier, 0}}};
  for (const auto& [nom, type_taille] : attendu) {
    ASSERT_TRUE(vus.contains(nom)) << nom;
    const InfosEntree& liste = vus[nom];
    EXPECT_EQ(liste.type, type_taille.first) << nom;
    // A folder's listed size is not compared, only a file's.
    if (liste.type == TypeEntree::Fichier) {
      EXPECT_EQ(liste.taille, type_taille.second) << nom;
    }
    // Every entry lies on the same mount as the folder that was listed.
    EXPECT_TRUE(sur_le_montage_de(*haut, liste)) << nom;
    // Querying an entry by name must agree with the listing on type, identity and volume.
    auto propre = infos_entree(dossier, nom);
    ASSERT_TRUE(propre) << nom;
    EXPECT_EQ(propre->type, liste.type) << nom;
    EXPECT_EQ(propre->identite, liste.identite) << nom;
    EXPECT_EQ(propre->volume, liste.volume) << nom;
  }
  // A second listing of the same open folder starts over.
  auto encore = lister_dossier(dossier);
  ASSERT_TRUE(encore);
  EXPECT_EQ(encore->size(), 3u);
  // The sub-folder opened through its parent is the one listed.
  auto sous = ouvrir_sous_dossier(dossier, "sous");
  ASSERT_TRUE(sous);
  auto infos_sous = infos_dossier_ouvert(*sous);
  ASSERT_TRUE(infos_sous);
  // Identity ties the handle opened by name to the listed entry, and an ordinary sub-folder is not
  // a mount root.
  EXPECT_EQ(infos_sous->identite, vus["sous"].identite);
  EXPECT_FALSE(infos_sous->racine_montage);
}

// What each removal or opening answers, and what it leaves behind.
TEST(Suppression, IssuesParCas) {
  // faire runs against the open folder c and returns its issue. attendu is the failure kind
  // expected, with Aucun meaning success.
  struct Cas {
    std::string nom;
    std::function<IssueEntree(const DossierOuvert&)> faire;
    EchecEntree attendu;
    std::string reste;     // entry that must still exist afterwards ("" for none)
    std::string disparu;   // entry that must be gone afterwards ("" for none)
  };
  // Builds a case action that opens a sub-folder and checks that a handle comes back exactly when
  // the issue reports success.
  auto ouvrir_sous = [](const std::string& nom) {
    return [nom](const DossierOuvert& d) {
      IssueEntree issue;
      auto sous = ouvrir_sous_dossier(d, nom, &issue);
      EXPECT_EQ(static_cast<bool>(sous), issue.ok());
      return issue;
    };
  };
  // A folder removed as a file gives Autre, while a file removed or opened as a folder gives Lien.
  // ".." and a name holding a path are refused as Autre.
  const std::vector<Cas> cas = {
      {"fichier", [](const DossierOuvert& d) { return supprimer_fichier_dans(d, "f.txt"); }, EchecEntree::Aucun, "",
       "f.txt"},
      {"fichier absent", [](const DossierOuvert& d) { return supprimer_fichier_dans(d, "absent"); },
       EchecEntree::Absent, "", ""},
      {"dossier pris pour un fichier", [](const DossierOuvert& d) { return supprimer_fichier_dans(d, "vide"); },
       EchecEntree::Autre, "vide", ""},
      {"dossier vide", [](const DossierOuvert& d) { return supprimer_dossier_vide_dans(d, "vide"); },
       EchecEntree::Aucun, "", "vide"},
      {"dossier plein", [](const DossierOuvert& d) { return supprimer_dossier_vide_dans(d, "plein"); },
       EchecEntree::Autre, "plein/g.txt", ""},
      {"fichier pris pour un dossier", [](const DossierOuvert& d) { return supprimer_dossier_vide_dans(d, "f.txt"); },
       EchecEntree::Lien, "f.txt", ""},
      {"dossier absent", [](const DossierOuvert& d) { return supprimer_dossier_vide_dans(d, "absent"); },
       EchecEntree::Absent, "", ""},
      {"parent refusé", [](const DossierOuvert& d) { return supprimer_dossier_vide_dans(d, ".."); },
       EchecEntree::Autre, "", ""},
      {"ouvrir un fichier", ouvrir_sous("f.txt"), EchecEntree::Lien, "f.txt", ""},
      {"ouvrir un absent", ouvrir_sous("absent"), EchecEntree::Absent, "", ""},
      {"ouvrir un chemin", ouvrir_sous("plein/../vide"), EchecEntree::Autre, "", ""},
  };
  // Each case gets a fresh tree c/{f.txt, plein/g.txt, vide}, so one case's removal never changes
  // the next case.
  for (const auto& k : cas) {
    DossierTemporaire d;
    ecrire_fichier(d / "c/f.txt", "f");
    ecrire_fichier(d / "c/plein/g.txt", "g");
    fs::create_directories(d / "c/vide");
    DossierOuvert dossier = ouvrir(d / "c");
    EXPECT_EQ(k.faire(dossier).echec, k.attendu) << k.nom;
    // An empty reste or disparu skips that check.
    if (!k.reste.empty()) {
      EXPECT_TRUE(fs::exists(d / ("c/" + k.reste))) << k.nom;
    }
    if (!k.disparu.empty()) {
      EXPECT_FALSE(fs::exists(d / ("c/" + k.disparu))) << k.nom;
    }
  }
}

TEST(Suppression, OuvrirUnFichierOuUnAbsentParSonChemin) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "f");
  IssueEntree issue;
  // Opening a file by its path gives Lien, the same kind as opening it by name through its parent.
  EXPECT_FALSE(ouvrir_dossier_sans_lien(d / "f.txt", &issue));
  EXPECT_EQ(issue.echec, EchecEntree::Lien);
  EXPECT_FALSE(ouvrir_dossier_sans_lien(d / "absent", &issue));
  EXPECT_EQ(issue.echec, EchecEntree::Absent);
  // A temporary folder is not the root of a volume.
  EXPECT_FALSE(racine_de_volume(d.chemin));
  auto infos = infos_chemin(d / "f.txt", false);
  ASSERT_TRUE(infos);
  EXPECT_EQ(infos->type, TypeEntree::Fichier);
  // One byte was written, so the size is 1.
  EXPECT_EQ(infos->taille, 1u);
  EXPECT_FALSE(infos_chemin(d / "absent", true));
}
