// Renders a page in headless Chromium into artefacts/<nom>.png; false when the picture did not come out.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// True when the POSIX shell finds a chromium command on PATH.
inline bool chromium_present() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

// Clears any old PNG first so a stale picture cannot pass, runs a headless screenshot with a
// 120-second limit, ignores its exit status, and succeeds only if the picture exists and exceeds
// 10000 bytes.
inline bool rendre_chromium(const std::string& page, const std::string& nom) {
  auto dossier = std::filesystem::absolute("artefacts");
  std::filesystem::create_directories(dossier);
  auto html = dossier / (nom + ".html"), image = dossier / (nom + ".png");
  std::ofstream(html, std::ios::binary) << page;
  std::filesystem::remove(image);
  std::string commande = "timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
                         "--window-size=1000,1700 --screenshot='" + image.string() + "' 'file://" + html.string() +
                         "' >/dev/null 2>&1";
  std::system(commande.c_str());
  return std::filesystem::is_regular_file(image) && std::filesystem::file_size(image) > 10000;
}
