// A file written under its partial name (the target's name followed by ".kvtpart", beside it) and given
// its final name only once complete; removed when it goes out of scope unfinished.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "plateforme/flux_fichier.h"

inline constexpr std::string_view extension_partielle = ".kvtpart";

class FichierPartiel {
 public:
  // Creates the partial file of `cible` anew: a stale one, or whatever holds its name (a link
  // included), is removed first, and the file is never opened through a link. The folder exists.
  static std::variant<FichierPartiel, ErreurSysteme> creer(const std::filesystem::path& cible);
  FichierPartiel(FichierPartiel&& autre) noexcept;
  FichierPartiel& operator=(FichierPartiel&& autre) noexcept;
  FichierPartiel(const FichierPartiel&) = delete;
  FichierPartiel& operator=(const FichierPartiel&) = delete;
  // Unless renamed or left: closed and removed.
  ~FichierPartiel();

  const std::filesystem::path& chemin() const { return chemin_; }
  const std::filesystem::path& cible() const { return cible_; }
  // The open file, for the system's copy and for reading back what was written.
  FichierEcriture& fichier() { return fichier_; }
  std::optional<ErreurSysteme> ecrire(std::span<const unsigned char> octets) { return fichier_.ecrire(octets); }
  // Closes the file; the failure of the close itself (data not written) is reported.
  std::optional<ErreurSysteme> fermer() { return fichier_.fermer(); }
  // Closes the file, gives it the last-write time `mtime` (Unix seconds; 0 or less leaves it), then
  // moves it onto the target (replacing a file of that name). On a failure the partial file is still
  // this object's.
  std::optional<ErreurSysteme> renommer(double mtime);
  // The file stays on the disk under its partial name (closed when this object goes).
  void laisser();

 private:
  FichierPartiel(std::filesystem::path cible, std::filesystem::path chemin, FichierEcriture fichier);
  void supprimer();

  std::filesystem::path cible_;
  std::filesystem::path chemin_;
  FichierEcriture fichier_;
  bool fini_ = false;  // renamed or left: not removed
};
