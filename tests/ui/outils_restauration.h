// What the restore screen tests share: the environment of a start (a data folder, a home, the fake package
// tools with their canned answers) and a small migration folder with a software list, a witness and a
// sealed site-password file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "logiciels/inventaire_logiciels.h"
#include "support/migration_essai.h"
#include "support/support.h"
#include "outils_ecrans.h"
#include "ui/banc_essai.h"

namespace kvt_test {

inline constexpr const char* code_essai = "ABCD-EFGH";

// A plain start's environment, the fakes first on PATH with the answers of a Debian system where VLC can be
// installed, GIMP is installed, Spotify is only on Flathub.
struct EnvironnementRestauration {
  DossierTemporaire d;
  FauxProgrammes faux;
  VariableTemporaire xdg{"XDG_CONFIG_HOME", (d / "conf").string()};
  VariableTemporaire maison{"HOME", (d / "maison").string()};
  VariableTemporaire sorties{"KVT_FAUX_SORTIES", (d / "sorties").string()};
  VariableTemporaire theme{"KVT_THEME", std::nullopt};
  VariableTemporaire capture{"KVT_CAPTURE", std::nullopt};
  VariableTemporaire page{"KVT_CAPTURE_PAGE", std::nullopt};
  VariableTemporaire paquet{"KVT_PAQUET", std::nullopt};
  VariableTemporaire image{"KVT_CAPTURE_IMAGE", std::nullopt};
  VariableTemporaire apropos{"KVT_CAPTURE_APROPOS", std::nullopt};
  VariableTemporaire automatique{"KVT_AUTO", std::nullopt};
  VariableTemporaire cible{"KVT_CIBLE", std::nullopt};
  VariableTemporaire sans_logiciels{"KVT_SANS_LOGICIELS", std::nullopt};
  EnvironnementRestauration() {
    std::filesystem::create_directories(d / "maison");
    ecrire_fichier(d / "sorties" / "apt-cache.vlc.txt", "vlc:\n  Installed: (none)\n  Candidate: 3.0.20-0+deb12u1\n");
    ecrire_fichier(d / "sorties" / "dpkg-query.gimp.txt", "install ok installed");
    ecrire_fichier(d / "sorties" / "apt-cache.spotify-client.txt", "");
  }
};

// The old PC's side, for a capture started from the window: the temporary folder under `d`, the running
// user's profile at `profil`, and none of the AppData or OneDrive folders of the machine running the tests.
struct EnvironnementCapture {
  VariableTemporaire temporaire;
  VariableTemporaire utilisateur;
  VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
  VariableTemporaire roaming{"APPDATA", std::nullopt};
  VariableTemporaire onedrive{"OneDrive", std::nullopt};
  EnvironnementCapture(const std::filesystem::path& d, const std::filesystem::path& profil)
      : temporaire("TMPDIR", (d / "tmp").string()), utilisateur("USERPROFILE", profil.string()) {
    std::filesystem::create_directories(d / "tmp");
  }
};

// The programs of the old PC, as the capture lists them.
inline InventaireLogiciels inventaire_essai() {
  InventaireLogiciels i;
  for (const char* nom : {"VLC media player", "GIMP 2.10.34", "Spotify", "Microsoft Teams"}) {
    LogicielRegistre l;
    l.nom = nom;
    i.registre.push_back(l);
  }
  i.manuels = i.registre;
  return i;
}

// A migration folder: documents, a Firefox profile, Windows-only settings, Wi-Fi; the software list, the
// witness of `code_essai` and Chrome's sealed site passwords.
inline void remplir_migration(MigrationEssai& m) {
  m.fichier("Documents/lettre.txt", "Bonjour");
  m.fichier("Documents/Factures/2026.pdf", std::string(2048, 'f'));
  auto& docs = m.element("docs.documents", "Documents", {"Documents"});
  docs.cat = "Fichiers";
  docs.taille = 2055;
  docs.fichiers = 2;
  m.fichier("Navigateurs/firefox/profiles.ini", "[Profile0]\nPath=abc.default\n");
  auto& ff = m.element("nav.firefox", "Firefox — profil", {"Navigateurs/firefox"});
  ff.cat = "Navigateurs";
  auto& zoom = m.element("appdata.zoom", "Zoom", {"AppData/Zoom"});
  zoom.cat = "Réglages des logiciels (AppData)";
  zoom.note = "Réglages de Zoom";
  auto& wifi = m.element("reglages.wifi", "Réseaux Wi-Fi", {});
  wifi.cat = "Réglages Windows";
  m.temoin(code_essai);
  m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code_essai, "name,url,username,password\nsite,https://a,b,c\n");
  m.manifeste.mots_de_passe = {"chrome"};
  auto texte = texte_logiciels(inventaire_essai());
  ASSERT_TRUE(texte.ok());
  m.fichier("reglages/logiciels.json", texte.valeur());
}

// The records of a reception as the window holds them, with nothing behind them (no thread, nothing listens):
// the code in force, the counts of wrong codes and of dropped connections.
inline ReceptionReseau reception_factice(const std::filesystem::path& dossier, const std::string& code,
                                         std::uint32_t faux = 0, std::uint32_t ecartees = 0) {
  ReceptionReseau r;
  r.dossier = dossier;
  r.code_courant = std::make_shared<Partage<std::string>>();
  r.code_courant->ecrire(code);
  r.codes_faux = std::make_shared<std::atomic<std::uint32_t>>(faux);
  r.connexions_ecartees = std::make_shared<std::atomic<std::uint32_t>>(ecartees);
  r.expediteur = std::make_shared<Expediteur>();
  r.arret = std::make_shared<std::atomic<bool>>(false);
  return r;
}

}  // namespace kvt_test
