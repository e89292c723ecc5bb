/*
 * Checks dechiffrer_mots_de_passe on a test migration holding two password exports sealed with the
 * same code. Each case chooses the names to decrypt, an optional code, and whether the system
 * temporary folder is usable. It then checks the number of decrypted files, whether a pending task
 * is reported, and how many journal lines were written.
 */
#include <gtest/gtest.h>

#include "restauration/mots_de_passe.h"
#include "socle/utf8.h"
#include "support/migration_essai.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string code = "ABCD-2345";

}  // namespace

TEST(MotsDePasse, Dechiffrement) {
  struct Cas {
    const char* nom;
    std::vector<std::string> cles;
    std::optional<std::string> code;
    bool temporaire_utilisable;
    std::size_t fichiers;
    bool a_faire;
    std::size_t journal;
  };
  // Reading the cases: without a code nothing is decrypted but a task is left to do. A wrong code
  // or a name with no sealed file each log one journal line and leave no task. A private folder
  // that cannot be made leaves a task with no journal line.
  const std::vector<Cas> cas = {
      {"rien à faire", {}, std::nullopt, true, 0, false, 0},
      {"sans code", {"firefox"}, std::nullopt, true, 0, true, 0},
      {"bon code", {"firefox", "chrome"}, code, true, 2, false, 0},
      {"mauvais code", {"firefox"}, std::string("ZZZZ-2222"), true, 0, false, 1},
      {"fichier absent", {"edge"}, code, true, 0, false, 1},
      {"dossier privé impossible", {"firefox"}, code, false, 0, true, 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    kvt_test::MigrationEssai m;
    m.scelle("secrets/motsdepasse/firefox.csv.chiffre", code, "url,username,password\n");
    m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code, "name,url,username,password\n");
    kvt_test::DossierTemporaire tmp;
    // Pointing the system temporary folder at a path under missing folders makes creating the
    // private folder fail.
    kvt_test::DossierTemporaireSysteme var(c.temporaire_utilisable ? tmp.chemin : tmp / "absent/plus/loin");
    Progression p;
    auto r = dechiffrer_mots_de_passe(m.dossier.chemin, c.cles, c.code, p);
    EXPECT_EQ(r.fichiers.size(), c.fichiers);
    EXPECT_EQ(r.a_faire.has_value(), c.a_faire);
    EXPECT_EQ(p.journal.lire().size(), c.journal);
    for (const auto& f : r.fichiers) EXPECT_TRUE(fs::is_regular_file(f.chemin)) << f.chemin;
    // Nothing decrypted leaves no folder behind.
    if (r.fichiers.empty() && c.temporaire_utilisable) {
      EXPECT_TRUE(fs::is_empty(tmp.chemin));
    }
  }
}

