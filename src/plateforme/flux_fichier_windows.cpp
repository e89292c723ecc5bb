#ifdef _WIN32

#include "plateforme/flux_fichier.h"

#include <algorithm>
#include <utility>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichiers.h"
#include "plateforme/interne.h"
#include "plateforme/plateforme.h"
#include "plateforme/win32.h"

namespace {

ErreurSysteme derniere_erreur() { return erreur_systeme_de(static_cast<int>(GetLastError())); }

class FichierLu final : public SourceOctets {
 public:
  explicit FichierLu(Poignee h) : h_(std::move(h)) { reguliere_ = GetFileType(h_.get()) == FILE_TYPE_DISK; }

  LectureBloc lire(std::span<unsigned char> tampon) override {
    const DWORD demande = static_cast<DWORD>(std::min<std::size_t>(tampon.size(), 1u << 30));
    DWORD n = 0;
    if (!ReadFile(h_.get(), tampon.data(), demande, &n, nullptr)) {
      // A pipe whose writer has gone has simply ended.
      if (GetLastError() == ERROR_BROKEN_PIPE) return LectureBloc{0, std::nullopt};
      return LectureBloc{0, derniere_erreur()};
    }
    return LectureBloc{n, std::nullopt};
  }

  std::optional<PoigneeSysteme> poignee_fichier() const override {
    if (!reguliere_) return std::nullopt;
    return vers_poignee_systeme(h_.get());
  }

 private:
  Poignee h_;
  bool reguliere_ = false;
};

// Writes or reads exactly `taille` bytes at `position` of a file open for synchronous use.
bool transferer_a(HANDLE h, bool ecrire, std::uint64_t position, unsigned char* octets, std::size_t taille,
                  DWORD& erreur) {
  // At most 256 KiB per call, as on Linux: larger writes fill the system's cache more slowly.
  constexpr std::size_t morceau_max = 256 * 1024;
  std::size_t fait = 0;
  while (fait < taille) {
    OVERLAPPED o{};
    const std::uint64_t ici = position + fait;
    o.Offset = static_cast<DWORD>(ici & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(ici >> 32);
    const DWORD demande = static_cast<DWORD>(std::min(taille - fait, morceau_max));
    DWORD n = 0;
    const BOOL ok = ecrire ? WriteFile(h, octets + fait, demande, &n, &o) : ReadFile(h, octets + fait, demande, &n, &o);
    if (!ok) {
      erreur = GetLastError();
      if (!ecrire && erreur == ERROR_HANDLE_EOF) erreur = ERROR_READ_FAULT;  // shorter than what was written
      return false;
    }
    if (n == 0) {
      erreur = ecrire ? ERROR_DISK_FULL : ERROR_READ_FAULT;
      return false;
    }
    fait += n;
  }
  return true;
}

}  // namespace

OuvertureLecture ouvrir_lecture_systeme(const std::filesystem::path& chemin) {
  // Every sharing mode: the files of a running user's session stay open in their programs.
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.valide()) return derniere_erreur();
  return std::unique_ptr<SourceOctets>(new FichierLu(std::move(h)));
}

OuvertureLecture ouvrir_lecture_systeme_dans(const DossierOuvert& dossier, const NomNatif& nom) {
  return ouvrir_lecture_systeme(dossier.chemin_de(nom));
}

std::variant<FichierEcriture, ErreurSysteme> FichierEcriture::creer(const std::filesystem::path& chemin) {
  const std::wstring nom = chemin_systeme(chemin);
  // The name itself is opened, never what a reparse point of that name leads to; such a name is refused.
  Poignee h(CreateFileW(nom.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valide()) return derniere_erreur();
  // A device of that name (a pipe, "NUL") would lose the bytes or hold the write.
  if (GetFileType(h.get()) != FILE_TYPE_DISK)
    return ErreurSysteme{ERROR_INVALID_FUNCTION, GenreErreur::Autre, texte_pas_un_fichier};
  BY_HANDLE_FILE_INFORMATION infos{};
  if (!GetFileInformationByHandle(h.get(), &infos)) return derniere_erreur();
  if (infos.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
    return erreur_systeme_de(ERROR_CANT_ACCESS_FILE);
  FILE_END_OF_FILE_INFO fin{};
  if (!SetFileInformationByHandle(h.get(), FileEndOfFileInfo, &fin, sizeof fin)) return derniere_erreur();
  return FichierEcriture(vers_poignee_systeme(h.lacher()));
}

FichierEcriture::FichierEcriture(FichierEcriture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, poignee_absente)) {}

FichierEcriture& FichierEcriture::operator=(FichierEcriture&& autre) noexcept {
  if (this != &autre) {
    (void)fermer();
    poignee_ = std::exchange(autre.poignee_, poignee_absente);
  }
  return *this;
}

FichierEcriture::~FichierEcriture() { (void)fermer(); }

std::optional<ErreurSysteme> FichierEcriture::ecrire(std::span<const unsigned char> octets) {
  if (poignee_ == poignee_absente) return erreur_systeme_de(ERROR_INVALID_HANDLE);
  // The file only grows (nobody else may write to it): each write says where it goes, its end, so that a
  // read-back on another thread, which moves the handle's position, never moves it.
  const HANDLE h = vers_handle(poignee_);
  LARGE_INTEGER fin{};
  if (!GetFileSizeEx(h, &fin)) return derniere_erreur();
  DWORD erreur = 0;
  if (!transferer_a(h, true, static_cast<std::uint64_t>(fin.QuadPart), const_cast<unsigned char*>(octets.data()),
                    octets.size(), erreur))
    return erreur_systeme_de(static_cast<int>(erreur));
  return std::nullopt;
}

CopieNoyau FichierEcriture::copier_depuis(SourceOctets&, std::size_t) {
  // Windows copies inside the system between paths only: the blocks go through the program.
  return CopieNoyau{CopieNoyau::Etat::indisponible, 0, std::nullopt};
}

std::optional<ErreurSysteme> FichierEcriture::relire(std::uint64_t position, std::span<unsigned char> tampon) const {
  if (poignee_ == poignee_absente) return erreur_systeme_de(ERROR_INVALID_HANDLE);
  DWORD erreur = 0;
  if (!transferer_a(vers_handle(poignee_), false, position, tampon.data(), tampon.size(), erreur))
    return erreur_systeme_de(static_cast<int>(erreur));
  return std::nullopt;
}

std::optional<ErreurSysteme> FichierEcriture::fermer() {
  if (poignee_ == poignee_absente) return std::nullopt;
  const HANDLE h = vers_handle(std::exchange(poignee_, poignee_absente));
  if (!CloseHandle(h)) return derniere_erreur();
  return std::nullopt;
}

std::optional<TailleEtDate> taille_et_date(const std::filesystem::path& chemin) {
  const auto infos = infos_fichier(chemin);
  if (!infos) return std::nullopt;
  TailleEtDate t;
  t.fichier = (infos->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  t.taille = (static_cast<std::uint64_t>(infos->nFileSizeHigh) << 32) | infos->nFileSizeLow;
  t.mtime = secondes_de_filetime(infos->ftLastWriteTime);
  return t;
}

#endif
