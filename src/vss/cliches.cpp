#include "vss/cliches.h"

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/commandes.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t delai_powershell = 300;

// A PowerShell single-quoted text: quotes inside doubled.
std::string entre_apostrophes(std::string_view texte) {
  std::string r = "'";
  for (char c : texte) {
    if (c == '\'') r.push_back('\'');
    r.push_back(c);
  }
  r.push_back('\'');
  return r;
}

std::string_view sans_blancs(std::string_view t) {
  const char* blancs = " \t\r\n\v\f";
  const auto debut = t.find_first_not_of(blancs);
  if (debut == std::string_view::npos) return {};
  const auto fin = t.find_last_not_of(blancs);
  return t.substr(debut, fin - debut + 1);
}

char majuscule(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

fs::path chemin_depuis_texte(const std::string& texte) {
  return fs::path(std::u8string(texte.begin(), texte.end()));
}

ErreurEnvoi echec_cliche() { return echec_source(std::string(texte_fichier_ouvert)); }

}  // namespace

std::string script_creation_cliche(std::string_view volume) {
  const std::string racine = std::string(volume) + "\\";
  return "$r = ([WMIClass]'root\\cimv2:Win32_ShadowCopy').Create(" + entre_apostrophes(racine) +
         ", 'ClientAccessible')\r\n"
         "if ($r.ReturnValue -eq 0) { $s = Get-WmiObject Win32_ShadowCopy | Where-Object { $_.ID -eq "
         "$r.ShadowID }; Write-Output \"OK|$($s.ID)|$($s.DeviceObject)\" } else { Write-Output "
         "\"ERR|$($r.ReturnValue)\" }";
}

std::string script_suppression_cliche(std::string_view id) {
  return "Get-WmiObject Win32_ShadowCopy | Where-Object { $_.ID -eq " + entre_apostrophes(id) +
         " } | ForEach-Object { $_.Delete() }";
}

std::optional<Cliche> lire_reponse_cliche(std::string_view sortie) {
  std::size_t debut = 0;
  while (debut <= sortie.size()) {
    const std::size_t fin = sortie.find('\n', debut);
    std::string_view ligne = sortie.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    debut = fin == std::string_view::npos ? sortie.size() + 1 : fin + 1;
    if (ligne.size() < 3 || ligne.substr(0, 3) != "OK|") continue;
    ligne = sans_blancs(ligne);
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

ResultatEnvoi copie_par_cliche(const FichierAEnvoyer& fichier, Progression& progression, CacheCliches& cache,
                               DestinationCapture& destination) {
  if (!cache.avec_cliches) return echec_cliche();
  std::string texte = texte_chemin(fichier.chemin);
  if (texte.starts_with("\\\\?\\")) texte.erase(0, 4);
  auto volume = volume_du_chemin(texte);
  if (!volume) return echec_cliche();

  auto entree = cache.volumes.find(*volume);
  if (entree == cache.volumes.end()) {
    const SortieCommande sortie = lancer_powershell(script_creation_cliche(*volume), delai_powershell);
    entree = cache.volumes.emplace(*volume, lire_reponse_cliche(sortie.texte)).first;
  }
  if (!entree->second) return echec_cliche();

  const fs::path chemin_cliche = chemin_depuis_texte(entree->second->peripherique + texte.substr(2));
  auto ouverture = ouvrir_lecture_partagee(chemin_cliche);
  auto* source = std::get_if<std::unique_ptr<SourceOctets>>(&ouverture);
  if (!source) return echec_cliche();
  return destination.envoyer_fichier(fichier.rel, **source, fichier.taille, fichier.mtime, progression);
}

void supprimer_cliche(CacheCliches& cache) {
  auto volumes = std::move(cache.volumes);
  cache.volumes.clear();
  for (const auto& [volume, cliche] : volumes) {
    if (!cliche) continue;
    (void)lancer_powershell(script_suppression_cliche(cliche->id), delai_powershell);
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
