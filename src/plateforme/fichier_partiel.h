// A file written under its partial name (the target's name followed by ".kvtpart", beside it) and given
// its final name only once complete; removed when it goes out of scope unfinished.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/flux_fichier.h"

inline constexpr std::string_view extension_partielle = ".kvtpart";

// The partial file's name of the target `nom`: the name followed by ".kvtpart"; for a name too long for
// that (a name holds 255 units at most: bytes on Linux, UTF-16 units on Windows), its beginning, cut
// between characters, then "~" and 16 hexadecimal digits drawn from the whole name, then ".kvtpart".
NomNatif nom_partiel_de(const NomNatif& nom);

class FichierPartiel {
 public:
  // Creates the partial file of `cible` anew: a stale one, or whatever holds its name (a link
  // included), is removed first, and the file is never opened through a link. The folder exists.
  static std::variant<FichierPartiel, ErreurSysteme> creer(const std::filesystem::path& cible);
  // The same for the target `nom` of an open folder, which the file keeps open until it is done.
  static std::variant<FichierPartiel, ErreurSysteme> creer_dans(const DossierOuvert& dossier, NomNatif nom);
  FichierPartiel(FichierPartiel&& autre) noexcept;
  FichierPartiel& operator=(FichierPartiel&& autre) noexcept;
  FichierPartiel(const FichierPartiel&) = delete;
  FichierPartiel& operator=(const FichierPartiel&) = delete;
  // Unless renamed or left: closed and removed.
  ~FichierPartiel();

  std::filesystem::path chemin() const { return dossier_.chemin_de(nom_partiel_); }
  std::filesystem::path cible() const { return dossier_.chemin_de(nom_); }
  // The open file, for the system's copy and for reading back what was written.
  FichierEcriture& fichier() { return fichier_; }
  std::optional<ErreurSysteme> ecrire(std::span<const unsigned char> octets) { return fichier_.ecrire(octets); }
  // Closes the file; the failure of the close itself (data not written) is reported.
  std::optional<ErreurSysteme> fermer() { return fichier_.fermer(); }
  // Closes the file and gives it the last-write time `mtime` now, under its partial name (for a file
  // renamed later, with no time, in its turn); the failure of the close is reported.
  std::optional<ErreurSysteme> fermer_et_dater(double mtime) {
    if (auto erreur = fichier_.fermer()) return erreur;
    fixer_date_ecriture_dans(dossier_, nom_partiel_, mtime);
    return std::nullopt;
  }
  // Closes the file, gives it the last-write time `mtime` (Unix seconds; 0 or less leaves it), then
  // moves it onto the target (replacing a file of that name). On a failure the partial file is still
  // this object's.
  std::optional<ErreurSysteme> renommer(double mtime);
  // The same onto `nom` in the same folder, never over anything already there: a name taken is the
  // failure EEXIST, and another name may be tried.
  std::optional<ErreurSysteme> renommer_sans_remplacer(double mtime, const NomNatif& nom);
  static bool nom_pris(const ErreurSysteme& erreur);
  // The file stays on the disk under its partial name (closed when this object goes).
  void laisser();

 private:
  FichierPartiel(DossierOuvert dossier, NomNatif nom, NomNatif nom_partiel, FichierEcriture fichier);
  void supprimer();

  DossierOuvert dossier_;
  NomNatif nom_;
  NomNatif nom_partiel_;
  FichierEcriture fichier_;
  bool fini_ = false;  // renamed or left: not removed
  // Linux: the file this object made (device, inode); a name that another run has taken since is neither
  // renamed nor removed.
  std::uint64_t appareil_ = 0;
  std::uint64_t inode_ = 0;
  bool nom_a_nous() const;
};
