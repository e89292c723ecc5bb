// Helpers of the capture tests: sources in memory that fail or cancel on cue, b3sum, file times.
#pragma once

#include <atomic>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <blake3.h>

#include "capture/destination.h"
#include "capture/destination_dossier.h"
#include "plateforme/flux_fichier.h"
#include "support/support.h"

namespace kvt_test {

constexpr std::size_t Mio = 1024 * 1024;

// The partial files (".kvtpart") left anywhere under the folder.
inline std::vector<std::filesystem::path> chemins_partiels(const std::filesystem::path& dossier) {
  std::vector<std::filesystem::path> r;
  for (auto& e : std::filesystem::recursive_directory_iterator(dossier))
    if (e.path().extension() == ".kvtpart") r.push_back(e.path());
  return r;
}

// The digest of a file sent, or its failure.
// The folder destination seen from outside: one file at a time (no other thread writes with it), taking
// small files read ahead when `lus_d_avance`, as the network does.
struct DestinationDossierSeule final : DestinationCapture {
  DestinationDossier dossier;
  bool lus_d_avance = false;
  explicit DestinationDossierSeule(std::filesystem::path d, bool lus_d_avance_ = false)
      : dossier(std::move(d)), lus_d_avance(lus_d_avance_) {}
  ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille, double mtime,
                                Progression& p) override {
    return dossier.envoyer_fichier(rel, source, taille, mtime, p);
  }
  bool prend_fichiers_lus() const override { return lus_d_avance; }
  Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) override {
    return dossier.envoyer_octets(rel, octets);
  }
  Resultat<std::vector<std::string>> terminer_envoi() override { return dossier.terminer_envoi(); }
  std::optional<std::string> empreinte_existante(std::string_view rel, std::uint64_t taille, double mtime,
                                                 const std::atomic<bool>* annuler = nullptr) override {
    return dossier.empreinte_existante(rel, taille, mtime, annuler);
  }
};

inline const std::string* empreinte(const ResultatEnvoi& r) { return std::get_if<std::string>(&r); }
inline const ErreurEnvoi* echec(const ResultatEnvoi& r) { return std::get_if<ErreurEnvoi>(&r); }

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

// The BLAKE3 digest of a file's bytes, in hexadecimal, computed here apart from the program's own reading.
inline std::string b3sum(const std::filesystem::path& fichier) {
  std::ifstream f(fichier, std::ios::binary);
  if (!f) return {};
  blake3_hasher h;
  blake3_hasher_init(&h);
  std::vector<char> tampon(1 << 16);
  while (f.read(tampon.data(), static_cast<std::streamsize>(tampon.size())) || f.gcount() > 0)
    blake3_hasher_update(&h, tampon.data(), static_cast<std::size_t>(f.gcount()));
  unsigned char octets[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&h, octets, BLAKE3_OUT_LEN);
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char o : octets) {
    hex.push_back(chiffres[o >> 4]);
    hex.push_back(chiffres[o & 15]);
  }
  return hex;
}

}  // namespace kvt_test
