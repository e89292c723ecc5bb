#include "nettoyeur/garde.h"

#include <fmt/format.h>

#include <fstream>
#include <optional>

#include "commun/texte.h"
#include "plateforme/dossiers_connus.h"
#include "plateforme/environnement.h"
#include "plateforme/fichiers.h"
#include "plateforme/plateforme.h"
#include "plateforme/suppression.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variable_non_vide(std::string_view nom) {
  auto v = variable_environnement(nom);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

// "$HOME/Bureau" lines of the XDG user-dirs file.
std::vector<fs::path> dossiers_xdg(const fs::path& maison) {
  std::vector<fs::path> dossiers;
  std::ifstream f(maison / ".config" / "user-dirs.dirs");
  static const char* cles[] = {"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR",
                               "XDG_MUSIC_DIR",   "XDG_PICTURES_DIR",  "XDG_VIDEOS_DIR"};
  for (std::string ligne; std::getline(f, ligne);) {
    auto egal = ligne.find('=');
    if (egal == std::string::npos) continue;
    std::string cle = ligne.substr(0, egal);
    bool connue = false;
    for (auto* c : cles) connue = connue || cle == c;
    if (!connue) continue;
    std::string valeur = ligne.substr(egal + 1);
    if (valeur.size() >= 2 && valeur.front() == '"' && valeur.back() == '"') valeur = valeur.substr(1, valeur.size() - 2);
    if (valeur.rfind("$HOME", 0) == 0)
      dossiers.push_back(texte_natif_chemin(maison) + valeur.substr(5));
    else if (!valeur.empty() && valeur.front() == '/')
      dossiers.push_back(chemin_utf8(valeur));
  }
  return dossiers;
}

// Whether the text `interieur` lies strictly under the text `dossier` (both final paths).
bool strictement_sous(const std::string& interieur, const std::string& dossier) {
  if (interieur.size() <= dossier.size() || interieur.compare(0, dossier.size(), dossier) != 0) return false;
  char fin = dossier.back();
  if (fin == '/' || fin == '\\') return true;
  char suivant = interieur[dossier.size()];
  return suivant == '/' || suivant == '\\';
}

// The path without its trailing separators and "." components: "lien/" and "lien/." name the folder that the
// link leads to, never the link itself.
fs::path sans_fin_vide(fs::path chemin) {
  fs::path court = chemin;
  while (court.has_relative_path() && (court.filename().empty() || court.filename() == "."))
    court = court.parent_path();
  return court.empty() ? chemin : court;
}

}  // namespace

std::string chemin_final(const fs::path& chemin) {
  return minuscules(texte_natif_chemin(chemin_final_systeme(chemin).value_or(chemin)));
}

GardeNettoyage construire_garde(const std::vector<fs::path>& dossiers) {
  GardeNettoyage garde;
  for (const auto& d : dossiers) garde.proteges.insert(chemin_final(d));
  return garde;
}

std::vector<fs::path> dossiers_connus_utilisateur() {
  std::vector<fs::path> dossiers;
  for (auto d : {DossierSysteme::Bureau, DossierSysteme::Documents, DossierSysteme::Images, DossierSysteme::Musique,
                 DossierSysteme::Videos, DossierSysteme::Telechargements})
    if (auto chemin = chemin_dossier_systeme(d)) dossiers.push_back(*chemin);
  static const char* noms[] = {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"};
  for (const char* base : {"USERPROFILE", "HOME"}) {
    auto b = variable_non_vide(base);
    if (!b) continue;
    for (auto* n : noms) dossiers.push_back(chemin_utf8(*b) / n);
    if (std::string_view(base) == "HOME")
      for (auto& d : dossiers_xdg(*b)) dossiers.push_back(d);
  }
  for (const char* od : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"})
    if (auto v = variable_non_vide(od)) dossiers.push_back(chemin_utf8(*v));
  return dossiers;
}

std::vector<fs::path> dossiers_proteges_environnement() {
  std::vector<fs::path> dossiers;
  dossiers.push_back("C:\\");
  auto profil = variable_non_vide("USERPROFILE");
  dossiers.push_back(profil ? chemin_utf8(*profil) : fs::path("."));
  for (const char* v : {"SystemRoot", "ProgramFiles", "ProgramFiles(x86)", "USERPROFILE", "APPDATA", "LOCALAPPDATA",
                        "ProgramData"})
    if (auto valeur = variable_non_vide(v)) dossiers.push_back(chemin_utf8(*valeur));
  if (auto lecteur = variable_environnement("SystemDrive")) dossiers.push_back(chemin_utf8(fmt::format("{}\\", *lecteur)));
  if constexpr (sous_linux) {
    for (const char* d : {"/", "/home", "/usr", "/etc", "/var", "/opt", "/boot"}) dossiers.push_back(d);
    if (auto maison = variable_non_vide("HOME")) {
      const fs::path m = chemin_utf8(*maison);
      dossiers.push_back(m);
      dossiers.push_back(m / ".config");
      dossiers.push_back(m / ".local" / "share");
    }
  }
  for (auto& d : dossiers_connus_utilisateur()) dossiers.push_back(std::move(d));
  return dossiers;
}

const GardeNettoyage& dossiers_systeme() {
  static const GardeNettoyage garde = construire_garde(dossiers_proteges_environnement());
  return garde;
}

bool dossier_nettoyable(const fs::path& chemin, const GardeNettoyage& garde) {
  auto suivi = infos_chemin(chemin, true);
  if (!suivi || suivi->type != TypeEntree::Dossier) return false;
  auto propre = infos_chemin(sans_fin_vide(chemin), false);
  if (!propre || propre->type != TypeEntree::Dossier) return false;
  if (racine_de_volume(chemin)) return false;
  std::string final = chemin_final(chemin);
  if (garde.proteges.contains(final)) return false;
  for (const auto& p : garde.proteges)
    if (strictement_sous(p, final)) return false;
  return true;
}

bool dossier_nettoyable(const fs::path& chemin) { return dossier_nettoyable(chemin, dossiers_systeme()); }
