// Files read and written in blocks with the system's error codes kept: a read that another program
// blocks (sharing or lock violation) is told apart from any other failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "plateforme/fournisseur.h"
#include "plateforme/plateforme.h"
#include "socle/resultat.h"

// A system failure: its code, its kind (FichierVerrouille when another program holds the file: Windows
// errors 32 and 33, never on Linux) and its text "<description> (os error <code>)".
struct ErreurSysteme {
  int code = 0;
  GenreErreur genre = GenreErreur::Autre;
  std::string texte;
};

// A system error code as a failure of kind Autre.
ErreurSysteme erreur_systeme_de(int code);

// The answer of one read: the bytes read (0 at the end of the data), or the failure.
struct LectureBloc {
  std::size_t lus = 0;
  std::optional<ErreurSysteme> erreur;
};

// An open readable byte stream, read from its current position.
class SourceOctets {
 public:
  virtual ~SourceOctets() = default;
  virtual LectureBloc lire(std::span<unsigned char> tampon) = 0;
  // The regular file behind the stream, read from its current position, for a copy inside the
  // system; absent for any other stream.
  virtual std::optional<PoigneeSysteme> poignee_fichier() const { return std::nullopt; }
};

// The answer of one copy inside the system: the bytes copied (0 at the end of the data), or why not.
struct CopieNoyau {
  enum class Etat { faite, indisponible, erreur_destination };
  Etat etat = Etat::faite;
  std::size_t copies = 0;
  std::optional<ErreurSysteme> erreur;  // erreur_destination
};

using OuvertureLecture = std::variant<std::unique_ptr<SourceOctets>, ErreurSysteme>;

// Opens a file for reading, sharing read, write and delete with other programs (links followed). Only a
// file is opened, never waited on: Linux refuses a pipe, a device or a folder at once ("pas un fichier
// ordinaire"); Windows opens none of them by such a path.
OuvertureLecture ouvrir_lecture_partagee(const std::filesystem::path& chemin);

// The system's opener itself, for a stand-in that changes only some paths.
OuvertureLecture ouvrir_lecture_systeme(const std::filesystem::path& chemin);
// Tests put their own opener in place until the returned guard goes out of scope.
using OuvreurLecture = std::function<OuvertureLecture(const std::filesystem::path&)>;
GardeFournisseur<OuvreurLecture> fixer_ouvreur_lecture(OuvreurLecture f);

// A file open for writing, created or truncated; closed by its destructor.
// Creates the file (never through a final link), writes every byte and closes it; the first failure, the
// file then removed (a cut file never stays under its name).
std::optional<ErreurSysteme> ecrire_fichier_entier(const std::filesystem::path& chemin,
                                                   std::span<const unsigned char> octets);

class FichierEcriture {
 public:
  // Never opened through a final link: a link of that name is a failure, and so is a pipe or a device
  // ("pas un fichier ordinaire"), which would lose the bytes or never take them.
  static std::variant<FichierEcriture, ErreurSysteme> creer(const std::filesystem::path& chemin);
  FichierEcriture(FichierEcriture&& autre) noexcept;
  FichierEcriture& operator=(FichierEcriture&& autre) noexcept;
  FichierEcriture(const FichierEcriture&) = delete;
  FichierEcriture& operator=(const FichierEcriture&) = delete;
  ~FichierEcriture();

  // Writes every byte; an interrupted write is retried, a write that accepts nothing is a failure.
  std::optional<ErreurSysteme> ecrire(std::span<const unsigned char> octets);
  // Copies up to `max` bytes from the source's position to the end written so far, without passing
  // them through this process ("indisponible" when the source or the file systems cannot, and for a
  // failure that may be either side's: plain reads and writes then tell it).
  CopieNoyau copier_depuis(SourceOctets& source, std::size_t max);
  // Reads back exactly the written bytes at `position`; may run on another thread than the writes.
  std::optional<ErreurSysteme> relire(std::uint64_t position, std::span<unsigned char> tampon) const;
  // Closes the file; the failure of the close itself (data not written) is reported.
  std::optional<ErreurSysteme> fermer();

 private:
  friend class FichierPartiel;
  explicit FichierEcriture(PoigneeSysteme poignee) : poignee_(poignee) {}
  PoigneeSysteme poignee_ = poignee_absente;
};

// Size and last-write time of what the path names, links followed; absent when it cannot be read.
struct TailleEtDate {
  std::uint64_t taille = 0;
  double mtime = 0;  // Unix seconds to 100 ns; 0 before 1970
  bool fichier = false;
};
std::optional<TailleEtDate> taille_et_date(const std::filesystem::path& chemin);
