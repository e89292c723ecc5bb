#include "plateforme/dossier_prive.h"

#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

std::optional<DossierSecretTenu> tenir_dossier_secret(const std::filesystem::path& chemin) {
  auto verrou = verrouiller_dossier_prive(chemin);
  if (!verrou) return std::nullopt;
  return DossierSecretTenu{std::move(*verrou), inscrire_dossier_secret(chemin)};
}

GardeDossierSecret garder_dossier_secret(const std::filesystem::path& chemin) {
  GardeDossierSecret garde{tenir_dossier_secret(chemin), {}};
  if (!garde.tenu) garde.inscription = inscrire_dossier_secret(chemin);
  return garde;
}

void pour_dossiers_prives_abandonnes(const std::filesystem::path& dossier, std::string_view prefixe,
                                     std::size_t chiffres,
                                     const std::function<void(const std::filesystem::path&)>& effacer) {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidats;
  std::error_code e;
  for (auto it = fs::directory_iterator(dossier, e); !e && it != fs::directory_iterator(); it.increment(e)) {
    std::u8string nom_u8;
    try {
      nom_u8 = it->path().filename().u8string();
    } catch (const std::exception&) {
      continue;  // a name that is not text is none of ours
    }
    const std::string_view nom(reinterpret_cast<const char*>(nom_u8.data()), nom_u8.size());
    if (!nom.starts_with(prefixe) || nom.size() != prefixe.size() + chiffres) continue;
    if (nom.find_first_not_of("0123456789abcdef", prefixe.size()) != std::string_view::npos) continue;
    candidats.push_back(it->path());
  }
  for (const auto& c : candidats)
    if (auto verrou = verrouiller_dossier_prive(c)) effacer(c);
}
