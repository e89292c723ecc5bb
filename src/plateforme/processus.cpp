/*
 * Finds programs on PATH, builds Windows command lines, and asks running programs to end by name.
 * A presence search only checks PATH entries. A launch search hands the name to
 * chercher_pour_lancer with the program folders, which are a test's list while a guard from
 * fixer_dossiers_programmes lives, and otherwise the system's folders. The folder for sessions can
 * be replaced in the same way. terminer_programmes passes both the wanted names and the running
 * ones through nom_programme_compare before comparing them.
 */
#include "plateforme/processus.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "plateforme/environnement.h"
#include "plateforme/interne.h"
#include "socle/utf8.h"

// The source is left holding poignee_absente, so the handle never has two owners.
Tube::Tube(Tube&& autre) noexcept : poignee(std::exchange(autre.poignee, poignee_absente)) {}

Tube& Tube::operator=(Tube&& autre) noexcept {
  if (this != &autre) {
    // The handle held so far is closed before the other's is taken.
    fermer();
    poignee = std::exchange(autre.poignee, poignee_absente);
  }
  return *this;
}

Tube::~Tube() { fermer(); }

namespace {

constexpr char separateur_path = sous_linux ? ':' : ';';

// Folders of PATH for a presence test: cut at the separator outside double quotes, quotes removed.
std::vector<std::string> dossiers_path_presence(std::string_view path) {
  std::vector<std::string> dossiers;
  std::string courant;
  bool entre_guillemets = false;
  for (char c : path) {
    // Quotes only toggle the state and are dropped: on Windows `"C:\a;b";D:` gives C:\a;b and D:.
    if (c == '"') {
      entre_guillemets = !entre_guillemets;
    } else if (c == separateur_path && !entre_guillemets) {
      // Empty pieces are skipped, so a;;b gives two folders.
      if (!courant.empty()) dossiers.push_back(std::move(courant));
      courant.clear();
    } else {
      courant.push_back(c);
    }
  }
  if (!courant.empty()) dossiers.push_back(std::move(courant));
  return dossiers;
}

// Returns the first PATH folder holding an entry of that name that exists and is not a folder;
// links are followed, and an error skips that candidate.
std::optional<std::filesystem::path> chercher_presence(std::string_view nom) {
  auto path = variable_environnement("PATH");
  if (!path) return std::nullopt;
  for (const auto& dossier : dossiers_path_presence(*path)) {
    const std::filesystem::path candidat = chemin_utf8(dossier) / chemin_utf8(nom);
    std::error_code e;
    const auto etat = std::filesystem::status(candidat, e);
    if (!e && std::filesystem::exists(etat) && !std::filesystem::is_directory(etat)) return candidat;
  }
  return std::nullopt;
}

Fournisseur<DossiersProgrammes>& fournisseur_dossiers_programmes() {
  // Built on first use; the default value tests false in dossiers_programmes, so the system's
  // folders are used until a test sets a list.
  static Fournisseur<DossiersProgrammes> f{DossiersProgrammes{}};
  return f;
}

// Appends one argument, quoted when it must be: 2n backslashes and a quote for n backslashes before a
// quote or the closing quote, a backslash before each quote. For cmd, which reads its own line, also an
// argument holding one of its separators ('&', '|', '<', '>', '^').
void ajouter_argument_windows(std::string& ligne, std::string_view argument, bool pour_cmd = false) {
  // For cmd, a&b is quoted as "a&b" so that cmd does not split it.
  const bool separateur_cmd = pour_cmd && argument.find_first_of("&|<>^") != std::string_view::npos;
  // An empty argument is still written, as "", so it stays an argument.
  if (!argument.empty() && !separateur_cmd && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    ligne.append(argument);
    return;
  }
  ligne.push_back('"');
  std::size_t barres = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++barres;
      continue;
    }
    if (c == '"') {
      // n backslashes before a quote become 2n+1: x\"y is written "x\\\"y".
      ligne.append(2 * barres + 1, '\\');
    } else {
      ligne.append(barres, '\\');
    }
    barres = 0;
    ligne.push_back(c);
  }
  // Trailing backslashes are doubled so the closing quote is not escaped: `a b\` is written "a
  // b\\".
  ligne.append(2 * barres, '\\');
  ligne.push_back('"');
}

}  // namespace

// Unlike the presence search, this splits at every separator and keeps quotes and empty pieces:
// a::b gives a, an empty path and b. An absent PATH gives nothing, while an empty one gives one
// empty path.
std::optional<std::vector<std::filesystem::path>> dossiers_path() {
  auto path = variable_environnement("PATH");
  if (!path) return std::nullopt;
  std::vector<std::filesystem::path> dossiers;
  std::size_t debut = 0;
  for (;;) {
    std::size_t fin = path->find(separateur_path, debut);
    dossiers.push_back(
        chemin_utf8(std::string_view(*path).substr(debut, fin == std::string::npos ? std::string::npos : fin - debut)));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return dossiers;
}

GardeFournisseur<DossiersProgrammes> fixer_dossiers_programmes(std::vector<std::filesystem::path> dossiers) {
  return GardeFournisseur<DossiersProgrammes>(fournisseur_dossiers_programmes(), std::move(dossiers));
}

namespace {

Fournisseur<std::filesystem::path>& fournisseur_dossier_sessions() {
  // Defaults to /run/user; fixer_dossier_sessions replaces it while its guard lives.
  static Fournisseur<std::filesystem::path> f{std::filesystem::path("/run/user")};
  return f;
}

}  // namespace

GardeFournisseur<std::filesystem::path> fixer_dossier_sessions(std::filesystem::path dossier) {
  return GardeFournisseur<std::filesystem::path>(fournisseur_dossier_sessions(), std::move(dossier));
}

std::filesystem::path dossier_sessions() { return fournisseur_dossier_sessions().actuel(); }

std::vector<std::filesystem::path> dossiers_programmes() {
  auto dossiers = fournisseur_dossiers_programmes().actuel();
  if (dossiers) return *dossiers;
  return dossiers_programmes_systeme();
}

std::optional<std::filesystem::path> chercher_programme(std::string_view nom, RecherchePath recherche) {
  // An empty name finds nothing, without any search.
  if (nom.empty()) return std::nullopt;
  if (recherche == RecherchePath::Presence) return chercher_presence(nom);
  return chercher_pour_lancer(nom, dossiers_programmes());
}

// Only ASCII A–Z is lowered, before the suffix test, so Foo.EXE gives foo; a name that is just
// ".exe" stays as it is, since it must be longer than 4.
std::string nom_programme_compare(std::string_view nom) {
  std::string r(nom);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (r.size() > 4 && r.ends_with(".exe")) r.resize(r.size() - 4);
  return r;
}

bool chercher_dans_path(std::string_view nom) { return chercher_programme(nom, RecherchePath::Presence).has_value(); }

std::string ligne_de_commande_windows(std::span<const std::string> commande) {
  std::string ligne;
  bool pour_cmd = false;
  if (!commande.empty()) {
    const std::string& programme = commande.front();
    // cmd is detected from the last component of the first word: C:\Windows\System32\CMD.EXE
    // counts as cmd.
    const auto barre = programme.find_last_of("\\/");
    pour_cmd = nom_programme_compare(barre == std::string::npos ? programme : programme.substr(barre + 1)) == "cmd";
  }
  for (std::size_t i = 0; i < commande.size(); ++i) {
    if (i > 0) ligne.push_back(' ');
    const std::string& texte = commande[i];
    if (i == 0) {
      // The parser takes the program's name up to the next quote, without escapes.
      const bool blanc = texte.empty() || texte.find_first_of(" \t") != std::string::npos;
      ligne.append(blanc ? "\"" + texte + "\"" : texte);
    } else {
      ajouter_argument_windows(ligne, texte, pour_cmd);
    }
  }
  return ligne;
}

std::vector<std::string> programmes_en_cours() {
  std::vector<std::string> noms;
  parcourir_programmes([&](long, std::string nom) { noms.push_back(std::move(nom)); });
  return noms;
}

// Counts the end requests the system accepted, not the programs that ended; the program's own
// process is never asked.
std::size_t terminer_programmes(std::span<const std::string> noms) {
  std::vector<std::string> cherches;
  for (const auto& n : noms) cherches.push_back(nom_programme_compare(n));
  const long moi = static_cast<long>(identifiant_processus());
  std::size_t demandes = 0;
  parcourir_programmes([&](long pid, const std::string& nom) {
    if (pid == moi || std::find(cherches.begin(), cherches.end(), nom_programme_compare(nom)) == cherches.end())
      return;
    if (demander_fin_programme(pid)) ++demandes;
  });
  return demandes;
}
