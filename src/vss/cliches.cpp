#include "vss/cliches.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/texte_powershell.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t delai_powershell = 300;

char majuscule(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The shadow copies made and not deleted yet, whatever capture made them, and the creations and deletions
// under way.
struct Vivants {
  std::mutex verrou;
  std::condition_variable change;
  std::multiset<std::string> ids;
  std::size_t en_creation = 0;
  std::size_t en_suppression = 0;
};

// Never destroyed: a capture may still run when the program ends.
Vivants& vivants() {
  static Vivants* v = new Vivants;
  return *v;
}

// True when the shadow copy is still to be deleted, by the caller (through `supprimer`), counted as under way.
bool prendre(const std::string& id) {
  Vivants& v = vivants();
  std::lock_guard<std::mutex> g(v.verrou);
  auto it = v.ids.find(id);
  if (it == v.ids.end()) return false;
  v.ids.erase(it);
  ++v.en_suppression;
  return true;
}

struct SuppressionEnCours {
  SuppressionEnCours() = default;
  SuppressionEnCours(const SuppressionEnCours&) = delete;
  SuppressionEnCours& operator=(const SuppressionEnCours&) = delete;
  ~SuppressionEnCours() {
    Vivants& v = vivants();
    std::lock_guard<std::mutex> g(v.verrou);
    --v.en_suppression;
    v.change.notify_all();
  }
};

// Runs the creation script for the volume; the shadow copy made is known to the way out before the creation
// ends.
std::optional<Cliche> creer_cliche(const std::string& volume) {
  Vivants& v = vivants();
  {
    std::lock_guard<std::mutex> g(v.verrou);
    ++v.en_creation;
  }
  struct Fin {
    Vivants& v;
    const std::optional<Cliche>& cliche;
    ~Fin() {
      std::lock_guard<std::mutex> g(v.verrou);
      if (cliche) v.ids.insert(cliche->id);
      --v.en_creation;
      v.change.notify_all();
    }
  };
  std::optional<Cliche> cliche;
  {
    const Fin fin{v, cliche};
    const SortieCommande sortie = lancer_powershell(script_creation_cliche(volume), delai_powershell);
    cliche = lire_reponse_cliche(sortie.texte);
  }
  return cliche;
}

void supprimer(const std::string& id) {
  SuppressionEnCours fin;
  (void)lancer_powershell(script_suppression_cliche(id), delai_powershell);
}

}  // namespace

std::string script_creation_cliche(std::string_view volume) {
  const std::string racine = std::string(volume) + "\\";
  return "$r = ([WMIClass]'root\\cimv2:Win32_ShadowCopy').Create(" + texte_powershell(racine) +
         ", 'ClientAccessible')\r\n"
         "if ($r.ReturnValue -eq 0) { $s = Get-WmiObject Win32_ShadowCopy | Where-Object { $_.ID -eq "
         "$r.ShadowID }; Write-Output \"OK|$($s.ID)|$($s.DeviceObject)\" } else { Write-Output "
         "\"ERR|$($r.ReturnValue)\" }";
}

std::string script_suppression_cliche(std::string_view id) {
  return "Get-WmiObject Win32_ShadowCopy | Where-Object { $_.ID -eq " + texte_powershell(id) +
         " } | ForEach-Object { $_.Delete() }";
}

std::optional<Cliche> lire_reponse_cliche(std::string_view sortie) {
  std::size_t debut = 0;
  while (debut <= sortie.size()) {
    const std::size_t fin = sortie.find('\n', debut);
    std::string_view ligne = sortie.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    debut = fin == std::string_view::npos ? sortie.size() + 1 : fin + 1;
    if (ligne.size() < 3 || ligne.substr(0, 3) != "OK|") continue;
    ligne = rogner(ligne);
    // At most three fields: a '|' inside the device path stays in it.
    const std::size_t a = ligne.find('|');
    const std::size_t b = ligne.find('|', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    Cliche c{std::string(ligne.substr(a + 1, b - a - 1)), std::string(ligne.substr(b + 1))};
    if (c.peripherique.empty()) return std::nullopt;
    return c;
  }
  return std::nullopt;
}

std::optional<std::string> volume_du_chemin(std::string_view chemin) {
  if (chemin.starts_with("\\\\?\\")) chemin.remove_prefix(4);
  if (chemin.size() < 3 || chemin[1] != ':' || chemin[2] != '\\') return std::nullopt;
  return std::string{majuscule(chemin[0]), ':'};
}

std::optional<fs::path> chemin_par_cliche(const fs::path& chemin, CacheCliches& cache) {
  if (!cache.avec_cliches) return std::nullopt;
  std::string texte = texte_chemin(chemin);
  if (texte.starts_with("\\\\?\\")) texte.erase(0, 4);
  auto volume = volume_du_chemin(texte);
  if (!volume) return std::nullopt;

  auto entree = cache.volumes.find(*volume);
  if (entree == cache.volumes.end()) {
    entree = cache.volumes.emplace(*volume, creer_cliche(*volume)).first;
  }
  if (!entree->second) return std::nullopt;
  return chemin_utf8(entree->second->peripherique + texte.substr(2));
}

void supprimer_cliche(CacheCliches& cache) {
  auto volumes = std::move(cache.volumes);
  cache.volumes.clear();
  for (const auto& [volume, cliche] : volumes) {
    if (cliche && prendre(cliche->id)) supprimer(cliche->id);
  }
}

void supprimer_cliches_restants() {
  Vivants& v = vivants();
  std::unique_lock<std::mutex> g(v.verrou);
  for (;;) {
    if (!v.ids.empty()) {
      const std::multiset<std::string> ids = std::exchange(v.ids, {});
      v.en_suppression += ids.size();
      g.unlock();
      for (const auto& id : ids) supprimer(id);
      g.lock();
      continue;
    }
    if (v.en_creation == 0 && v.en_suppression == 0) return;
    v.change.wait(g);
  }
}

std::uint64_t nombre_cliches(const CacheCliches& cache) {
  std::uint64_t n = 0;
  for (const auto& [volume, cliche] : cache.volumes)
    if (cliche) ++n;
  return n;
}

CacheCliches::~CacheCliches() {
  try {
    supprimer_cliche(*this);
  } catch (...) {
    // Nothing can be reported from a destructor: a shadow copy not deleted stays on the PC.
  }
}
