// Files of outside input on Windows: a reparse point (symbolic link, junction, mount point) is refused
// as a link, anything that is not a disk file as not a regular file.
#ifdef _WIN32

#include "plateforme/fichier_entrant.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"
#include "plateforme/systeme.h"
#include "plateforme/win32.h"
#include "socle/utf8.h"

namespace {

// A missing file, a missing folder on the way and a malformed name all count as Absent. Every
// other code is a system failure, given with the system's text.
RefusEntree refus_systeme(DWORD code) {
  const ErreurSysteme e = erreur_systeme_de(static_cast<int>(code));
  const bool absent = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME;
  return RefusEntree{absent ? MotifRefusEntree::Absent : MotifRefusEntree::Systeme, e.texte, 0};
}

// The bytes found are kept beside the text, so a caller can report the size.
RefusEntree trop_grand(std::uint64_t taille, std::uint64_t taille_max) {
  return RefusEntree{MotifRefusEntree::TropGrand, texte_trop_grand(taille, taille_max), taille};
}

// Byte source over a handle it takes over by move. Each read asks for at most 1 GiB, so the count
// fits ReadFile's DWORD.
class FichierEntrant final : public SourceOctets {
 public:
  explicit FichierEntrant(Poignee h) : h_(std::move(h)) {}

  LectureBloc lire(std::span<unsigned char> tampon) override {
    const DWORD demande = static_cast<DWORD>(std::min<std::size_t>(tampon.size(), 1u << 30));
    DWORD n = 0;
    if (!ReadFile(h_.get(), tampon.data(), demande, &n, nullptr))
      return LectureBloc{0, erreur_systeme_de(static_cast<int>(GetLastError()))};
    // A successful read of zero bytes tells the caller the file has ended.
    return LectureBloc{n, std::nullopt};
  }
  std::optional<PoigneeSysteme> poignee_fichier() const override { return vers_poignee_systeme(h_.get()); }

 private:
  Poignee h_;
};

}  // namespace

OuvertureLecture ouvrir_lecture_entrante(const std::filesystem::path& chemin) {
  // The name itself, never what a reparse point leads to; a pipe or a device is refused without waiting.
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr));
  // The backup-semantics flag lets a folder open too, so it reaches the folder check below instead
  // of failing here. A failed open gives the system's error, not a refusal.
  if (!h.valide()) return erreur_systeme_de(static_cast<int>(GetLastError()));
  // Pipes, consoles and character devices are not disk files; they are refused before any read
  // could wait on them.
  if (GetFileType(h.get()) != FILE_TYPE_DISK)
    return ErreurSysteme{ERROR_INVALID_FUNCTION, GenreErreur::EntreeRefusee, texte_pas_un_fichier};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return erreur_systeme_de(static_cast<int>(GetLastError()));
  // The handle is on the name itself, so any kind of reparse point shows here and is refused as a
  // link.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return ErreurSysteme{ERROR_CANT_ACCESS_FILE, GenreErreur::EntreeRefusee, "lien symbolique refusé"};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return ErreurSysteme{ERROR_DIRECTORY, GenreErreur::EntreeRefusee, erreur_systeme(ERROR_DIRECTORY)};
  return std::unique_ptr<SourceOctets>(new FichierEntrant(std::move(h)));
}

// Opened by the full path that chemin_de builds: the checks apply to the final name, and the
// folders on the way are resolved again.
OuvertureLecture ouvrir_lecture_entrante_dans(const DossierOuvert& dossier, const NomNatif& nom) {
  return ouvrir_lecture_entrante(dossier.chemin_de(nom));
}

bool lecture_refusee(const ErreurSysteme& erreur) { return erreur.genre == GenreErreur::EntreeRefusee; }

std::variant<std::string, RefusEntree> lire_entree_bornee(const std::filesystem::path& chemin,
                                                          std::uint64_t taille_max) {
  // The name itself, never what a reparse point leads to; no wait on a pipe.
  Poignee f(CreateFileW(chemin_systeme(chemin).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // Same opening as ouvrir_lecture_entrante, without the sequential-scan hint. Here each refusal
  // maps straight to its MotifRefusEntree instead of an ErreurSysteme.
  if (!f.valide()) return refus_systeme(GetLastError());
  if (GetFileType(f.get()) != FILE_TYPE_DISK)
    return RefusEntree{MotifRefusEntree::PasUnFichier, texte_pas_un_fichier, 0};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(f.get(), &info)) return refus_systeme(GetLastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return RefusEntree{MotifRefusEntree::Lien, "lien symbolique refusé", 0};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    const ErreurSysteme e = erreur_systeme_de(ERROR_DIRECTORY);
    return RefusEntree{MotifRefusEntree::Dossier, e.texte, 0};
  }
  // The size is joined from two 32-bit halves: high 1 and low 16 give 4294967312 bytes.
  const std::uint64_t taille = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (taille > taille_max) return trop_grand(taille, taille_max);

  // One byte over the size is kept to see the end. Example: 100 bytes with a limit of 1000 start
  // at 101, grow to 202 if they fill, and stop at 1001, where the file is refused as too big.
  std::string octets(static_cast<std::size_t>(taille) + 1, '\0');
  std::size_t lus = 0;
  for (;;) {
    if (lus == octets.size()) {
      if (lus > taille_max) return trop_grand(lus, taille_max);
      octets.resize(static_cast<std::size_t>(std::min<std::uint64_t>(2 * octets.size(), taille_max + 1)));
    }
    // Each request is at most 1 GiB, so it fits ReadFile's DWORD count.
    const DWORD demande = static_cast<DWORD>(std::min<std::size_t>(octets.size() - lus, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(f.get(), octets.data() + lus, demande, &n, nullptr)) return refus_systeme(GetLastError());
    if (n == 0) break;
    lus += n;
  }
  if (lus > taille_max) return trop_grand(lus, taille_max);
  octets.resize(lus);
  return octets;
}

// Only the open handle is asked, so a file renamed or replaced since it was opened does not change
// the answer.
std::optional<std::uint64_t> taille_fichier_ouvert(PoigneeSysteme poignee) {
  LARGE_INTEGER taille{};
  if (!GetFileSizeEx(vers_handle(poignee), &taille)) return std::nullopt;
  return static_cast<std::uint64_t>(taille.QuadPart);
}

#endif
