// The sealed format against a second implementation written in Python (run by Debian's interpreter).
#include <gtest/gtest.h>

#include <cstdlib>

#include "secret/scelle.h"
#include "secret/scelle_cas.h"
#include "support/support.h"

using kvt_test::code;
using kvt_test::octets;
using kvt_test::secret;
using kvt_test::texte;

TEST(Scelle, FormatOuvertParUneAutreImplementation) {
  kvt_test::DossierTemporaire dossier;
  const std::string script = std::string(KVT_DOSSIER_TESTS) + "/secret/scelle_independant.py";
  // The four arguments are single-quoted into one shell command, and the std::system status comes
  // back as is, with zero meaning the script succeeded.
  auto lancer = [&](const std::string& mode, const std::string& code_tape, const std::string& entree,
                    const std::string& sortie) {
    std::string commande = "/usr/bin/python3 '" + script + "' " + mode + " '" + code_tape + "' '" +
                           (dossier / entree).string() + "' '" + (dossier / sortie).string() + "'";
    return std::system(commande.c_str());
  };
  // Ours to theirs.
  auto scelle = sceller(code, octets(secret));
  ASSERT_TRUE(scelle.ok());
  kvt_test::ecrire_fichier(dossier / "a.chiffre", texte(*scelle));
  // The lowercase typed code checks that the other side normalises codes the same way.
  ASSERT_EQ(lancer("ouvrir", "abcd-ef23", "a.chiffre", "a.txt"), 0);
  EXPECT_EQ(kvt_test::lire_fichier(dossier / "a.txt"), secret);
  // A wrong code fails over there too.
  EXPECT_NE(lancer("ouvrir", "ABCD-EF24", "a.chiffre", "a2.txt"), 0);
  // Theirs to ours.
  kvt_test::ecrire_fichier(dossier / "b.txt", secret);
  // The script seals with its own fresh salt and nonce, and the block is then opened here with a
  // code given as " abcd-EF23", which has a leading space and mixed case.
  ASSERT_EQ(lancer("sceller", code, "b.txt", "b.chiffre"), 0);
  std::string leur = kvt_test::lire_fichier(dossier / "b.chiffre");
  auto ouvert = ouvrir_scelle(" abcd-EF23", octets(leur));
  ASSERT_TRUE(ouvert.ok()) << ouvert.texte_erreur();
  EXPECT_EQ(texte(*ouvert), secret);
}
