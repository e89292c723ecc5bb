#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "capture/capture.h"
#include "capture/outils_capture.h"
#include "commun/chemins.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "plateforme/verrou_ecriture.h"
#include "secret/scelle.h"
#include "support/support.h"

extern char** environ;

namespace fs = std::filesystem;
using kvt_test::b3sum;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

// A running "--essai-capture", its output sent to a file.
struct Processus {
  pid_t pid = -1;
  fs::path sortie;
  Processus(const std::vector<std::string>& arguments, fs::path fichier_sortie) : sortie(std::move(fichier_sortie)) {
    std::vector<std::string> tout{kvt_test::executable().string()};
    tout.insert(tout.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : tout) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  int attendre() {
    int statut = 0;
    waitpid(pid, &statut, 0);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  }
};

// A Windows-like profile: three known folders with a large file in the middle, and a wallpaper.
void profil_essai(const fs::path& p) {
  ecrire_fichier(p / "Desktop/note.txt", "note du bureau");
  ecrire_fichier(p / "Documents/lettre.txt", "Bonjour");
  ecrire_fichier(p / "Documents/Gros/video.bin", kvt_test::octets_pseudo_aleatoires(96 * 1024 * 1024, 5));
  ecrire_fichier(p / "Documents/Gros/zz-apres.txt", "après la vidéo");
  ecrire_fichier(p / "Pictures/photo.jpg", kvt_test::octets_pseudo_aleatoires(300000, 6));
  ecrire_fichier(p / "AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper", "image");
}

ino_t inode(const fs::path& f) {
  struct stat st {};
  return ::stat(f.c_str(), &st) == 0 ? st.st_ino : 0;
}

void verifier_dossier(const fs::path& dossier, std::size_t nb_fichiers) {
  auto manifeste = lire_manifeste(dossier);
  ASSERT_TRUE(manifeste.ok()) << manifeste.texte_erreur();
  ASSERT_TRUE(manifeste->temoin);
  EXPECT_TRUE(verifier_code("ABCD-EFGH", *manifeste->temoin));
  auto controle = lire_controle(dossier);
  ASSERT_TRUE(controle);
  EXPECT_EQ(controle->size(), nb_fichiers);
  for (const auto& [rel, empreinte] : *controle) EXPECT_EQ(empreinte, b3sum(dossier / rel)) << rel;
  for (auto& e : fs::recursive_directory_iterator(dossier))
    EXPECT_FALSE(e.path().string().ends_with(".kvtpart")) << e.path();
}

// Every entry under the folder with the content of each file.
std::map<std::string, std::string> contenu_arbre(const fs::path& dossier) {
  std::map<std::string, std::string> r;
  for (auto& e : fs::recursive_directory_iterator(dossier))
    r[e.path().lexically_relative(dossier).string()] = e.is_regular_file() ? lire_fichier(e.path()) : "<dossier>";
  return r;
}

}  // namespace

TEST(EssaiCapture, DossierCompletEtVerifiable) {
  DossierTemporaire t;
  profil_essai(t / "Marie");
  Processus p({"--essai-capture", (t / "Marie").string(), (t / "dest").string(), "ABCD-EFGH"}, t / "sortie.txt");
  EXPECT_EQ(p.attendre(), 0);
  const std::string sortie = lire_fichier(t / "sortie.txt");
  EXPECT_NE(sortie.find("  [Fichiers] Bureau — 14 o\n"), std::string::npos) << sortie;
  EXPECT_NE(sortie.find("  [Fichiers] Documents — 96,0 Mo\n"), std::string::npos) << sortie;
  EXPECT_NE(sortie.find(" — 0 erreur(s)\nCapture terminée : 4 élément(s)\n"), std::string::npos) << sortie;
  verifier_dossier(t / "dest", 6);
}

TEST(EssaiCapture, RepriseApresInterruption) {
  DossierTemporaire t;
  // The killed run cannot remove its temporary folder: it goes with the test's.
  fs::create_directories(t / "tmp");
  kvt_test::VariableTemporaire tmpdir("TMPDIR", (t / "tmp").string());
  profil_essai(t / "Marie");
  const std::vector<std::string> arguments{"--essai-capture", (t / "Marie").string(), (t / "dest").string(),
                                           "ABCD-EFGH"};
  {
    // Killed as soon as the desktop file is complete, most likely while the large file is being copied.
    Processus p(arguments, t / "sortie1.txt");
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(t / "dest/fichiers/Bureau/note.txt") && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::kill(p.pid, SIGKILL);
    p.attendre();
  }
  ASSERT_TRUE(fs::exists(t / "dest/fichiers/Bureau/note.txt"));
  // Most runs stop inside the large file; a loaded machine may let the first run go further, which
  // makes the second one check less but never makes it wrong.
  if (fs::exists(t / "dest/fichiers/Documents/Gros/zz-apres.txt"))
    std::fprintf(stderr, "première capture interrompue après le gros fichier\n");
  const ino_t avant = inode(t / "dest/fichiers/Bureau/note.txt");
  Processus p(arguments, t / "sortie2.txt");
  EXPECT_EQ(p.attendre(), 0);
  EXPECT_NE(lire_fichier(t / "sortie2.txt").find("Capture terminée : 4 élément(s)"), std::string::npos);
  verifier_dossier(t / "dest", 6);
  EXPECT_EQ(inode(t / "dest/fichiers/Bureau/note.txt"), avant);  // complete before: not copied again
  EXPECT_EQ(lire_fichier(t / "dest/fichiers/Documents/Gros/video.bin"),
            lire_fichier(t / "Marie/Documents/Gros/video.bin"));
}

TEST(EssaiCapture, DossierImpossible) {
  DossierTemporaire t;
  ecrire_fichier(t / "fichier", "x");
  Processus p({"--essai-capture", (t / "Marie").string(), (t / "fichier/dest").string()}, t / "sortie.txt");
  EXPECT_EQ(p.attendre(), 1);
}

TEST(EssaiCapture, DestinationDansLeProfilRefuseeSansRienEcrire) {
  DossierTemporaire t;
  const auto profil_leger = [](const fs::path& p) {
    ecrire_fichier(p / "Desktop/note.txt", "note du bureau");
    ecrire_fichier(p / "Documents/lettre.txt", "Bonjour");
  };
  profil_leger(t / "Marie");
  fs::create_directories(t / "ailleurs");
  fs::create_directory_symlink(t / "Marie", t / "lien");
  const auto contenu = [&] {
    std::vector<std::string> chemins;
    for (auto& e : fs::recursive_directory_iterator(t / "Marie")) chemins.push_back(e.path().string());
    std::sort(chemins.begin(), chemins.end());
    return chemins;
  };
  const auto avant = contenu();
  struct Cas {
    std::string profil, destination;
  };
  const std::vector<Cas> cas{
      {"Marie", "Marie"},
      {"Marie", "Marie/"},
      {"Marie", "Marie/Documents/Migration"},
      {"Marie", "Marie/AppData/Migration"},
      {"Marie", "ailleurs/../Marie/Documents/Migration"},
      {"Marie", "lien/Desktop/Migration"},
      {"lien", "Marie/Documents/Migration"},
      {"Marie/", "Marie/Documents/Migration"},
  };
  for (const auto& c : cas) {
    Processus p({"--essai-capture", (t / c.profil).string(), (t / c.destination).string(), "ABCD-EFGH"},
                t / "sortie.txt");
    EXPECT_EQ(p.attendre(), 0) << c.destination;
    const std::string sortie = lire_fichier(t / "sortie.txt");
    EXPECT_TRUE(sortie.ends_with("Échec : La destination ne peut pas être dans un dossier qu'on copie.\n"))
        << c.profil << " " << c.destination << "\n" << sortie;
    EXPECT_EQ(contenu(), avant) << c.profil << " " << c.destination;
  }
  // A folder beside the profile whose name begins with the profile's is not in it.
  Processus p({"--essai-capture", (t / "Marie").string(), (t / "Marie2/dest").string(), "ABCD-EFGH"}, t / "sortie.txt");
  EXPECT_EQ(p.attendre(), 0);
  EXPECT_NE(lire_fichier(t / "sortie.txt").find("Capture terminée : 2 élément(s)"), std::string::npos);
  verifier_dossier(t / "Marie2/dest", 2);
}

TEST(EssaiCapture, DeuxCapturesDansLeMemeDossier) {
  DossierTemporaire t;
  // Two old disks whose profile folders have the same name, captured from one PC the same day: the same
  // migration folder. Their files have the same names and sizes, other contents and other times (a file of
  // the same size and time is taken as the one already copied).
  const auto profil = [](const fs::path& p, const std::string& qui, unsigned graine) {
    std::vector<fs::path> fichiers{p / "Desktop/note.txt", p / "Documents/lettre.txt"};
    ecrire_fichier(fichiers[0], "note de " + qui);
    ecrire_fichier(fichiers[1], "lettre de " + qui);
    for (int i = 0; i < 8; ++i) {
      fichiers.push_back(p / "Documents/Gros" / ("v" + std::to_string(i) + ".bin"));
      ecrire_fichier(fichiers.back(),
                     kvt_test::octets_pseudo_aleatoires(4 * 1024 * 1024, graine + static_cast<unsigned>(i)));
    }
    for (const auto& f : fichiers) fixer_date_modif(f, 1'600'000'000.0 + 1000.0 * graine);
  };
  profil(t / "a/Marie", "a", 10);
  profil(t / "b/Marie", "b", 20);
  const fs::path dest = t / "Migration_PC_Marie";
  const auto capture = [&](const std::string& qui, const std::string& sortie) {
    return Processus({"--essai-capture", (t / qui / "Marie").string(), dest.string(), "ABCD-EFGH"}, t / sortie);
  };
  const std::string refus = "Échec : " + texte_capture_en_cours(dest) + "\n";
  const auto fichiers_de = [&](const std::string& qui) {
    const auto m = lire_manifeste(dest);
    EXPECT_EQ(m->profil, (t / qui / "Marie").string());
    for (const auto& [rel, source] : std::vector<std::pair<std::string, std::string>>{
             {"fichiers/Bureau/note.txt", "Desktop/note.txt"},
             {"fichiers/Documents/lettre.txt", "Documents/lettre.txt"},
             {"fichiers/Documents/Gros/v7.bin", "Documents/Gros/v7.bin"}})
      EXPECT_EQ(lire_fichier(dest / rel), lire_fichier(t / qui / "Marie" / source)) << qui << " " << rel;
  };

  // Both at once: one is refused at its start, or they follow each other; the folder is one whole capture.
  {
    Processus pa = capture("a", "sortie_a.txt");
    Processus pb = capture("b", "sortie_b.txt");
    EXPECT_EQ(pa.attendre(), 0);
    EXPECT_EQ(pb.attendre(), 0);
    const std::string sa = lire_fichier(t / "sortie_a.txt"), sb = lire_fichier(t / "sortie_b.txt");
    for (const auto* s : {&sa, &sb})
      EXPECT_TRUE(s->ends_with("Capture terminée : 2 élément(s)\n") || s->ends_with(refus)) << *s;
    ASSERT_FALSE(sa.ends_with(refus) && sb.ends_with(refus)) << sa << sb;
    verifier_dossier(dest, 10);
    fichiers_de(lire_manifeste(dest)->profil == (t / "a/Marie").string() ? "a" : "b");
  }

  // While a capture holds the folder, another one writes nothing there and says why.
  {
    Processus pa = capture("a", "sortie_a.txt");
    ASSERT_EQ(pa.attendre(), 0);
    fichiers_de("a");
    const auto tenu = verrouiller_ecriture(dest);
    ASSERT_TRUE(tenu.verrou.tenu());
    const auto avant = contenu_arbre(dest);
    Processus pb = capture("b", "sortie_b.txt");
    EXPECT_EQ(pb.attendre(), 0);
    EXPECT_TRUE(lire_fichier(t / "sortie_b.txt").ends_with(refus)) << lire_fichier(t / "sortie_b.txt");
    EXPECT_EQ(contenu_arbre(dest), avant);
    verifier_dossier(dest, 10);
    fichiers_de("a");
  }
}
