// Helpers of the capture tests: sources in memory that fail or cancel on cue, b3sum, file times.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "plateforme/flux_fichier.h"

namespace kvt_test {

// Serves `contenu` in reads of at most `max_bloc` bytes; read number `echec_a` (0-based) fails with
// `erreur`; `apres_lecture` runs after each read that returned bytes.
struct SourceMemoire final : SourceOctets {
  std::string contenu;
  std::size_t position = 0;
  std::size_t max_bloc = static_cast<std::size_t>(-1);
  std::optional<std::size_t> echec_a;
  ErreurSysteme erreur;
  std::function<void(std::size_t)> apres_lecture;
  std::size_t lectures = 0;
  std::vector<std::size_t> tailles_demandees;

  explicit SourceMemoire(std::string c) : contenu(std::move(c)) {}
  LectureBloc lire(std::span<unsigned char> tampon) override {
    tailles_demandees.push_back(tampon.size());
    const std::size_t numero = lectures++;
    if (echec_a && *echec_a == numero) return LectureBloc{0, erreur};
    std::size_t n = std::min({tampon.size(), max_bloc, contenu.size() - position});
    std::copy_n(contenu.data() + position, n, tampon.data());
    position += n;
    if (n > 0 && apres_lecture) apres_lecture(numero);
    return LectureBloc{n, std::nullopt};
  }
};

inline std::string octets_pseudo_aleatoires(std::size_t n, unsigned graine) {
  std::mt19937 g(graine);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

// The digest that the b3sum tool gives for a file.
inline std::string b3sum(const std::filesystem::path& fichier) {
  std::string commande = "b3sum --no-names '" + fichier.string() + "'";
  std::FILE* p = ::popen(commande.c_str(), "r");
  if (!p) return {};
  char tampon[128] = {};
  std::string sortie;
  while (std::fgets(tampon, sizeof tampon, p)) sortie += tampon;
  ::pclose(p);
  while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == ' ')) sortie.pop_back();
  return sortie;
}

}  // namespace kvt_test
