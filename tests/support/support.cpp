#include "support/support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <stdexcept>

#include <fmt/chrono.h>

#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace kvt_test {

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

std::filesystem::path DossierTemporaire::operator/(const std::string& rel) const { return chemin / chemin_utf8(rel); }

struct FauxProgrammes::GardeProgrammes {
  GardeFournisseur<DossiersProgrammes> garde;
};

FauxProgrammes::~FauxProgrammes() = default;

FauxProgrammes::FauxProgrammes()
    : path("PATH", path_avec_faux()),
      journal("KVT_FAUX_JOURNAL", texte_natif_chemin(dossier.chemin / "appels.log")),
      racine("SystemRoot", racine_systeme_avec_faux()),
      // The fakes' folder looked in before the system's own folders.
      programmes(new GardeProgrammes{fixer_dossiers_programmes({dossier_faux()})}) {}

std::filesystem::path FauxProgrammes::fichier_journal() const { return dossier.chemin / "appels.log"; }

std::vector<std::string> FauxProgrammes::appels() const {
  std::vector<std::string> lignes;
  std::ifstream f(fichier_journal());
  for (std::string l; std::getline(f, l);) lignes.push_back(l);
  return lignes;
}

ProgrammeRetenu::ProgrammeRetenu(const std::string& programme) : path("PATH", path_devant(dossier.chemin)) {
  std::vector<std::filesystem::path> dossiers{dossier.chemin};
  for (auto& d : dossiers_programmes()) dossiers.push_back(std::move(d));
  programmes.reset(new FauxProgrammes::GardeProgrammes{fixer_dossiers_programmes(std::move(dossiers))});
  if (auto r = preparer_programme_retenu(dossier.chemin, programme))
    racine = std::make_unique<VariableTemporaire>("SystemRoot", std::move(r));
}

DossierTemporaireSysteme::DossierTemporaireSysteme(const std::filesystem::path& dossier)
    : tmpdir("TMPDIR", texte_natif_chemin(dossier)),
      tmp("TMP", texte_natif_chemin(dossier)),
      temp("TEMP", texte_natif_chemin(dossier)) {}

ProgrammeRetenu::~ProgrammeRetenu() = default;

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

std::string octets_pseudo_aleatoires(std::size_t n, unsigned graine) {
  std::mt19937 g(graine);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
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

void bloquer_mise_de_cote(const std::filesystem::path& dossier) {
  const auto maintenant = std::chrono::system_clock::now();
  for (const auto instant : {maintenant, maintenant + std::chrono::minutes(1)}) {
    std::filesystem::path cote = dossier;
    cote += fmt::format(".avant-migration-{:%Y%m%d-%H%M}", fmt::localtime(std::chrono::system_clock::to_time_t(instant)));
    ecrire_fichier(cote / "occupe", "déjà là");
  }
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

std::filesystem::path dossier_faux() { return chemin_utf8(KVT_DOSSIER_FAUX); }

bool attendre_que(const std::function<bool()>& condition, int secondes) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(secondes);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool dans_xvfb() { return std::getenv("KVT_ESSAI_DANS_XVFB") != nullptr; }

void garder_capture(const std::filesystem::path& png) {
  const char* garder = std::getenv("KVT_GARDER_CAPTURES");
  if (!garder) return;
  std::error_code e;
  std::filesystem::create_directories(garder, e);
  std::filesystem::copy_file(png, std::filesystem::path(garder) / png.filename(),
                             std::filesystem::copy_options::overwrite_existing, e);
}



EntreesRepetees entrees_repetees(std::string_view debut, std::string (*entree)(std::size_t),
                                 std::string_view fin, std::size_t taille) {
  EntreesRepetees r{std::string(debut)};
  while (r.texte.size() < taille) r.texte += entree(r.n++);
  r.texte += fin;
  return r;
}

long lire_nombre_attendu(const std::filesystem::path& fichier) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    std::ifstream f(fichier);
    long n = 0;
    if (f >> n && n > 0) return n;
    if (std::chrono::steady_clock::now() >= limite) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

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
