// "--essai-envoyer" to "--essai-recevoir", both run as programs inside the namespace, against
// "--essai-capture" of the same profile into a folder.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "commun/empreinte.h"
#include "commun/machine.h"
#include "elements/controle.h"
#include "reseau/espace_isole.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Outside the namespace this reruns the binary in a fresh network namespace with only the
// EssaiEnvoyerIsole tests selected, and passes only if that whole run exits 0; inside the
// namespace it skips, so the rerun does not start another one.
TEST(EssaiEnvoyer, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("EssaiEnvoyerIsole.*"), 0);
}

// Every line up to the end of the program's output, and its exit code.
std::pair<std::vector<std::string>, int> tout_lire(FILE* programme) {
  // The expected texts below end with their newline, so a blank line still arrives as "\n";
  // lire_ligne's empty string marks the end of the output.
  std::vector<std::string> lignes;
  for (std::string l = kvt_test::lire_ligne(programme); !l.empty(); l = kvt_test::lire_ligne(programme))
    lignes.push_back(l);
  // pclose waits for the child and returns its wait status; a child ended by a signal gives -1,
  // which no expected exit code can match.
  const int etat = pclose(programme);
  return {lignes, WIFEXITED(etat) ? WEXITSTATUS(etat) : -1};
}

// The 2>&1 sends error output through the same pipe, so failure lines such as "Échec : …" are read
// as lines too; popen gives null when it cannot start the shell.
FILE* lancer(const std::string& arguments) {
  return popen((kvt_test::executable().string() + " " + arguments + " 2>&1").c_str(), "r");
}

// A Windows-like profile: a few known folders, one file larger than a frame.
void profil_essai(const fs::path& p) {
  kvt_test::ecrire_fichier(p / "Desktop/note.txt", "note du bureau");
  kvt_test::ecrire_fichier(p / "Documents/lettre.txt", "Bonjour");
  // The extra 17 bytes keep the size off a round number of mebibytes.
  std::string gros(3 * 1024 * 1024 + 17, '\0');
  // A byte pattern that varies with the index, so a piece of the file landing at the wrong offset
  // changes the content compared at the end.
  for (std::size_t i = 0; i < gros.size(); ++i) gros[i] = static_cast<char>((i * 2654435761u) >> 13);
  kvt_test::ecrire_fichier(p / "Documents/Gros/video.bin", gros);
  kvt_test::ecrire_fichier(p / "Pictures/photo.jpg", std::string(300000, 'p'));
  // An empty file checks that zero-length content comes through; the loop below makes another one,
  // f0.txt, since 0 * 37 % 5000 is 0.
  kvt_test::ecrire_fichier(p / "Pictures/vide.txt", "");
  // Many small files, read ahead of their turn on the old PC and written side by side on the new one.
  for (int i = 0; i < 150; ++i)
    kvt_test::ecrire_fichier(p / "Documents/Petits" / ("p" + std::to_string(i % 9)) / ("f" + std::to_string(i) + ".txt"),
                             std::string(static_cast<std::size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26)));
}

// Regular files only, as relative paths with '/' separators, so two trees compare as sets whatever
// the traversal order; empty folders are not compared.
std::set<std::string> fichiers(const fs::path& dossier) {
  std::set<std::string> rels;
  for (auto& e : fs::recursive_directory_iterator(dossier))
    if (e.is_regular_file()) rels.insert(fs::relative(e.path(), dossier).generic_string());
  return rels;
}

TEST(EssaiEnvoyerIsole, MemesFichiersQuUneCaptureDansUnDossier) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::DossierTemporaire tmp;
  const fs::path profil = tmp / "profil";
  profil_essai(profil);

  // The same profile is first captured into a folder; rfind(…, 0) == 0 checks that the last line
  // starts with the success text.
  auto [capture, code_capture] = tout_lire(lancer("--essai-capture '" + profil.string() + "' '" + (tmp / "dossier").string() + "' 123456"));
  ASSERT_EQ(code_capture, 0);
  ASSERT_FALSE(capture.empty());
  ASSERT_EQ(capture.back().rfind("Capture terminée : ", 0), 0u) << capture.back();

  // The receiver keeps running: its first line, "CODE " and six characters, gives the pairing code
  // the sender needs, and the rest of its output is read only after the sender ends.
  FILE* recepteur = lancer("--essai-recevoir '" + (tmp / "recu").string() + "'");
  ASSERT_NE(recepteur, nullptr);
  const std::string premiere = kvt_test::lire_ligne(recepteur);
  ASSERT_EQ(premiere.substr(0, 5), "CODE ") << premiere;
  const std::string code = premiere.substr(5, 6);

  auto [envoi, code_envoi] = tout_lire(lancer("--essai-envoyer '" + profil.string() + "' 127.0.0.1 " + code));
  EXPECT_EQ(code_envoi, 0);
  ASSERT_FALSE(envoi.empty());
  EXPECT_EQ(envoi.back().rfind("Envoi terminé : ", 0), 0u) << envoi.back();
  // A count of 0 damaged files means every file passed its digest check on the receiving side.
  EXPECT_NE(envoi.back().find(" élément(s), 0 abîmé(s)"), std::string::npos) << envoi.back();

  auto [reception, code_reception] = tout_lire(recepteur);
  EXPECT_EQ(code_reception, 0);
  // One outcome line, where None means no failure, and one summary line.
  ASSERT_EQ(reception.size(), 2u);
  EXPECT_EQ(reception[0], "Réception terminée : None — reçu de Some(\"" + nom_machine() + " (127.0.0.1)\")\n");

  const fs::path recu = tmp / "recu";
  // The network transfer must produce exactly the files the folder capture produced.
  EXPECT_EQ(fichiers(recu), fichiers(tmp / "dossier"));
  // The control list written alongside the files must exist and hold entries, and each recorded
  // digest must match the digest of the received file.
  auto controle = lire_controle(recu);
  ASSERT_TRUE(controle);
  EXPECT_FALSE(controle->empty());
  for (const auto& [rel, empreinte] : *controle) EXPECT_EQ(empreinte, empreinte_fichier(recu / rel).valeur()) << rel;
  // The file larger than a frame arrived whole.
  bool trouve = false;
  // The file is found by its suffix, so the test does not depend on the prefix the capture puts
  // before "Documents".
  for (const auto& rel : fichiers(recu)) {
    if (!rel.ends_with("Gros/video.bin")) continue;
    trouve = true;
    EXPECT_TRUE(kvt_test::lire_fichier(recu / rel) == kvt_test::lire_fichier(profil / "Documents/Gros/video.bin"));
  }
  EXPECT_TRUE(trouve);
}

// Nothing listens inside the namespace, so the connection is refused: the sender still exits 0 and
// reports the failure on its second line.
TEST(EssaiEnvoyerIsole, PersonneNEcoute) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::DossierTemporaire tmp;
  profil_essai(tmp / "profil");
  auto [envoi, code] = tout_lire(lancer("--essai-envoyer '" + (tmp / "profil").string() + "' 127.0.0.1 123456"));
  EXPECT_EQ(code, 0);
  ASSERT_EQ(envoi.size(), 2u);
  EXPECT_EQ(envoi[1],
            "Échec : Impossible de joindre le nouveau PC (127.0.0.1:47290) : Connection refused (os error 111)\n");
}

}  // namespace
