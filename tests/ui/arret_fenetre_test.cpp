// The program ended from outside (a logout, a shutdown: SIGTERM) while a capture started from the window has
// the Wi-Fi keys of the old PC exported in clear: the program erases them, bytes first, then ends by the signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "outils_ecrans.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Until the file exists; false after `secondes`.
bool attendre_fichier(const fs::path& chemin, int secondes) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(secondes);
  while (std::chrono::steady_clock::now() < fin) {
    if (fs::exists(chemin)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

TEST(ArretFenetre, SigtermPendantLExportDesClesWifi) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  const fs::path temporaire = env.d / "tmp";
  fs::create_directories(temporaire);
  kvt_test::VariableTemporaire tmpdir("TMPDIR", temporaire.string());
  const std::string cle = "<WLANProfile><keyMaterial>motdepasse-wifi-secret</keyMaterial></WLANProfile>";
  kvt_test::ecrire_fichier(env.d / "sorties/wifi/Wi-Fi-Maison.xml", cle);
  fs::create_directories(env.d / "sorties/wifi_liens");
  // The fake netsh waits, once it has exported, until this file goes.
  kvt_test::ecrire_fichier(env.d / "sorties/netsh_attente", "");
  fs::create_directories(env.d / "destination");

  // A capture started by the window itself from the destination step; the screenshot frame never comes (the
  // time-out only ends a run that went wrong).
  const std::string interieur =
      "env KVT_TAILLE=1240x800 KVT_CAPTURE=" + kvt_test::citer_shell((env.d / "jamais.png").string()) +
      " KVT_CAPTURE_IMAGE=100000000 KVT_CAPTURE_PAGE=destination KVT_AUTO=capture KVT_DEST=" +
      kvt_test::citer_shell((env.d / "destination").string()) + " timeout 300 \"$0\"; echo $? > " +
      kvt_test::citer_shell((env.d / "code").string());
  const std::string prefixe = kvt_test::sous_xvfb() + " sh -c " + kvt_test::citer_shell(interieur);
  std::thread programme([&] { kvt_test::executer_programme({}, prefixe); });

  const bool exporte = attendre_fichier(env.d / "sorties/netsh_parent", 120);
  if (exporte) {
    const pid_t pid = static_cast<pid_t>(std::stol(kvt_test::lire_fichier(env.d / "sorties/netsh_parent")));
    bool en_clair = false;
    for (const auto& e : fs::directory_iterator(temporaire))
      if (e.path().filename().string().starts_with("kvt_mig_"))
        en_clair = en_clair || kvt_test::lire_fichier(e.path() / "wifi/Wi-Fi-Maison.xml") == cle;
    EXPECT_TRUE(en_clair) << "the keys wait in clear in the capture's folder";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
  }
  fs::remove(env.d / "sorties/netsh_attente");
  programme.join();
  ASSERT_TRUE(exporte) << "the capture reached the Wi-Fi export";

  EXPECT_EQ(kvt_test::lire_fichier(env.d / "code"), "143\n") << "ended by the signal";
  for (const auto& e : fs::directory_iterator(temporaire))
    EXPECT_FALSE(e.path().filename().string().starts_with("kvt_mig_")) << e.path();
  EXPECT_EQ(kvt_test::lire_fichier(env.d / "sorties/wifi_liens/Wi-Fi-Maison.xml"), std::string(cle.size(), '\0'));
}
