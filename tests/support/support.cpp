#include "support/support.h"
#include <algorithm>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <iostream>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <stdexcept>

namespace kvt_test {

namespace {

// The system's error texts follow the messages locale: every test program, and the programs it starts, runs
// in English whatever the desktop's language (the French texts are tested apart).
[[maybe_unused]] const bool messages_en_anglais = [] {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  return true;
}();

}  // namespace

DossierTemporaire::DossierTemporaire() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    chemin = base / ("kvt_test_" + std::to_string(rd()) + std::to_string(rd()));
    if (std::filesystem::create_directory(chemin)) break;
  }
}

DossierTemporaire::~DossierTemporaire() {
  std::error_code e;
  // Make everything writable first: a test may have removed permissions.
  for (auto it = std::filesystem::recursive_directory_iterator(
           chemin, std::filesystem::directory_options::skip_permission_denied, e);
       !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e)) {
    if (it->is_directory(e) && !it->is_symlink(e))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, e);
  }
  std::filesystem::remove_all(chemin, e);
}

PetitDisque::PetitDisque(std::filesystem::path d, std::uint64_t octets) : dossier(std::move(d)) {
  // Once per process: the mounts made here stay out of every other process's view.
  static const bool isole = [] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      std::cerr << "espace de montage privé impossible : " << std::strerror(errno) << "\n";
      return false;
    }
    return true;
  }();
  if (!isole) return;
  const std::string options = "size=" + std::to_string(octets) + ",mode=0755";
  if (::mount("tmpfs", dossier.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    std::cerr << "montage de " << dossier << " impossible : " << std::strerror(errno) << "\n";
    return;
  }
  pret = true;
}

PetitDisque::~PetitDisque() {
  if (pret) ::umount2(dossier.c_str(), MNT_DETACH);
}

VariableTemporaire::VariableTemporaire(std::string n, std::optional<std::string> valeur) : nom(std::move(n)) {
  if (const char* v = std::getenv(nom.c_str())) ancienne = v;
  if (valeur)
    ::setenv(nom.c_str(), valeur->c_str(), 1);
  else
    ::unsetenv(nom.c_str());
}

VariableTemporaire::~VariableTemporaire() {
  if (ancienne)
    ::setenv(nom.c_str(), ancienne->c_str(), 1);
  else
    ::unsetenv(nom.c_str());
}

static std::string path_avec_faux() {
  const char* p = std::getenv("PATH");
  return std::string(KVT_DOSSIER_FAUX) + ":" + (p ? p : "/usr/bin:/bin");
}

FauxProgrammes::FauxProgrammes()
    : path("PATH", path_avec_faux()), journal("KVT_FAUX_JOURNAL", (dossier.chemin / "appels.log").string()) {}

ProgrammeRetenu::ProgrammeRetenu(const std::string& programme)
    : path("PATH", dossier.chemin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")) {
  const std::string d = citer_shell(dossier.chemin.string());
  const std::string faux = citer_shell((std::filesystem::path(KVT_DOSSIER_FAUX) / programme).string());
  ecrire_fichier(dossier / programme, "#!/bin/sh\n"
                                      "if [ ! -e " + d + "/libre ]; then\n"
                                      "  : > " + d + "/appele\n"
                                      "  while [ ! -e " + d + "/libre ]; do sleep 0.01; done\n"
                                      "fi\n"
                                      "exec " + faux + " \"$@\"\n");
  std::filesystem::permissions(dossier / programme, std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec);
}

bool ProgrammeRetenu::attendre_appel(std::chrono::seconds delai) const {
  const auto fin = std::chrono::steady_clock::now() + delai;
  while (!std::filesystem::exists(dossier / "appele")) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void ProgrammeRetenu::liberer() const { ecrire_fichier(dossier / "libre", ""); }

std::thread ProgrammeRetenu::lever_a_l_appel(std::atomic<bool>& drapeau) const {
  return std::thread([this, &drapeau] {
    if (attendre_appel(std::chrono::seconds(120))) drapeau = true;
    liberer();
  });
}

std::filesystem::path FauxProgrammes::fichier_journal() const { return dossier.chemin / "appels.log"; }

std::vector<std::string> FauxProgrammes::appels() const {
  std::vector<std::string> lignes;
  std::ifstream f(fichier_journal());
  for (std::string l; std::getline(f, l);) lignes.push_back(l);
  return lignes;
}

std::string lire_fichier(const std::filesystem::path& chemin) {
  // Read in one go into a string of the file's size: large files are read often, under sanitizers too.
  std::ifstream f(chemin, std::ios::binary | std::ios::ate);
  if (!f) return {};
  const std::streamoff taille = f.tellg();
  if (taille <= 0) {
    // Not a plain file whose size is known: read to the end.
    f.clear();
    f.seekg(0);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string contenu(static_cast<std::size_t>(taille), '\0');
  f.seekg(0);
  f.read(contenu.data(), taille);
  contenu.resize(static_cast<std::size_t>(f.gcount()));
  if (f && f.peek() != std::ifstream::traits_type::eof()) {
    // Grown since its size was read.
    std::ostringstream reste;
    reste << f.rdbuf();
    contenu += reste.str();
  }
  return contenu;
}

void ecrire_fichier(const std::filesystem::path& chemin, const std::string& contenu) {
  if (chemin.has_parent_path()) std::filesystem::create_directories(chemin.parent_path());
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f << contenu;
}

std::string citer_shell(const std::string& texte) {
  std::string r = "'";
  for (char c : texte) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

std::vector<std::string> Execution::lignes() const {
  std::vector<std::string> r;
  for (std::size_t debut = 0; debut < sortie.size();) {
    auto fin = sortie.find('\n', debut);
    if (fin == std::string::npos) fin = sortie.size();
    r.push_back(sortie.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return r;
}

Execution executer_programme(const std::vector<std::string>& arguments, const std::string& prefixe,
                             const std::filesystem::path& courant) {
  DossierTemporaire d;
  std::string commande;
  if (!courant.empty()) commande = "cd " + citer_shell(courant.string()) + " && ";
  if (!prefixe.empty()) commande += prefixe + " ";
  commande += citer_shell(executable().string());
  for (const auto& a : arguments) commande += " " + citer_shell(a);
  commande += " >" + citer_shell((d / "sortie").string()) + " 2>" + citer_shell((d / "erreurs").string()) +
              " </dev/null";
  const int statut = std::system(commande.c_str());
  Execution e;
  e.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  e.sortie = lire_fichier(d / "sortie");
  e.erreurs = lire_fichier(d / "erreurs");
  return e;
}

std::filesystem::path executable() { return KVT_EXECUTABLE; }
std::filesystem::path dossier_faux() { return KVT_DOSSIER_FAUX; }

std::string sous_xvfb(const std::string& arguments_serveur) {
  std::string commande = citer_shell(std::string(KVT_DOSSIER_TESTS) + "/support/xvfb-essai");
  if (!arguments_serveur.empty()) commande += " -s " + citer_shell(arguments_serveur);
  return commande;
}

bool attendre_que(const std::function<bool()>& condition, int secondes) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(secondes);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool dans_xvfb() { return std::getenv("KVT_ESSAI_DANS_XVFB") != nullptr; }

int relancer_sous_xvfb(const std::string& test) {
  const std::string soi = std::filesystem::read_symlink("/proc/self/exe").string();
  DossierTemporaire d;
  const std::string sortie = (d / "sortie").string();
  // Stopped a little before the test's own limit, so that its output is still shown.
  const std::string commande = sous_xvfb() + " env KVT_ESSAI_DANS_XVFB=1 LSAN_OPTIONS=detect_leaks=0 timeout " +
                               std::to_string(delai_genereux) + " " + citer_shell(soi) +
                               " --gtest_filter=" + citer_shell(test) + " >" + citer_shell(sortie) + " 2>&1";
  const int statut = std::system(commande.c_str());
  const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  if (code != 0) std::cerr << lire_fichier(sortie);  // shows why
  return code;
}

std::uint64_t octets_lus() {
  std::ifstream io("/proc/self/io");
  std::string cle;
  std::uint64_t valeur = 0;
  while (io >> cle >> valeur)
    if (cle == "rchar:") return valeur;
  throw std::runtime_error("/proc/self/io sans rchar");
}

void garder_capture(const std::filesystem::path& png) {
  const char* garder = std::getenv("KVT_GARDER_CAPTURES");
  if (!garder) return;
  std::error_code e;
  std::filesystem::create_directories(garder, e);
  std::filesystem::copy_file(png, std::filesystem::path(garder) / png.filename(),
                             std::filesystem::copy_options::overwrite_existing, e);
}

}  // namespace kvt_test

namespace kvt_test {

std::vector<unsigned char> octets(std::string_view texte) { return {texte.begin(), texte.end()}; }

bool contient(const std::string& texte, std::string_view morceau) { return texte.find(morceau) != std::string::npos; }

bool contient(const std::vector<std::string>& valeurs, const std::string& valeur) {
  return std::find(valeurs.begin(), valeurs.end(), valeur) != valeurs.end();
}

std::string lire_ligne(FILE* flux) {
  char tampon[4096];
  if (!std::fgets(tampon, sizeof tampon, flux)) return {};
  return tampon;
}

}  // namespace kvt_test
