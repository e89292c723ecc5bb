/*
 * Windows versions of the same test helpers. They set environment variables in UTF-16, build PATH
 * with ';', and copy held fake programs, with PowerShell also placed under a fake system root.
 * They wait for a process through its handle, and convert file times between FILETIME and seconds
 * with nanoseconds since 1970. They also return the file index as identity and create directory
 * junctions by writing a raw mount-point reparse buffer. PetitDisque does nothing on this platform
 * and is never ready.
 */
#include "support/support.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "plateforme/environnement.h"
#include "socle/utf8.h"

namespace kvt_test {

namespace {

// The name and value are converted from UTF-8 to UTF-16. An absent value deletes the variable, and
// the API's result is ignored.
void fixer_variable(const std::string& nom, const std::optional<std::string>& valeur) {
  const std::u16string n = utf8_vers_utf16(nom);
  if (!valeur) {
    SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(n.c_str()), nullptr);
    return;
  }
  const std::u16string v = utf8_vers_utf16(*valeur);
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(n.c_str()), reinterpret_cast<const wchar_t*>(v.c_str()));
}

}  // namespace

// Windows separates PATH entries with ';'. An unset PATH leaves a single entry followed by an
// empty one.
std::string path_avec_faux() {
  const auto p = variable_environnement("PATH");
  return texte_natif_chemin(dossier_faux()) + ";" + p.value_or("");
}

std::string path_devant(const std::filesystem::path& dossier) {
  return texte_natif_chemin(dossier) + ";" + variable_environnement("PATH").value_or("");
}

namespace {

// Where the program looks for PowerShell under a system root.
const char* const chemin_powershell = "System32/WindowsPowerShell/v1.0/powershell.exe";

}  // namespace

// The fake system root is the `racine` folder inside the fake programs' folder.
std::optional<std::string> racine_systeme_avec_faux() { return texte_natif_chemin(dossier_faux() / "racine"); }

// Copies the fake program into `dossier` and writes an empty `retenu` mark beside it. copy_file
// throws if the copy already exists, so this is called once per folder. For PowerShell a second
// copy goes under dossier/racine, its `retenu` holding `dossier`, and that root is returned for
// the caller to use as the system root.
std::optional<std::string> preparer_programme_retenu(const std::filesystem::path& dossier,
                                                     const std::string& programme) {
  std::string nom = programme;
  // ".exe" is added unless it is already there in any case: "powershell" becomes "powershell.exe",
  // while "OUTIL.EXE" stays as it is.
  if (nom.size() < 4 || _stricmp(nom.c_str() + nom.size() - 4, ".exe") != 0) nom += ".exe";
  std::filesystem::copy_file(dossier_faux() / chemin_utf8(nom), dossier / chemin_utf8(nom));
  ecrire_fichier(dossier / "retenu", "");
  if (_stricmp(nom.c_str(), "powershell.exe") != 0) return std::nullopt;
  // PowerShell is looked for under SystemRoot first: a held copy there too, its marks in `dossier`.
  const auto copie = dossier / "racine" / chemin_utf8(chemin_powershell);
  std::filesystem::create_directories(copie.parent_path());
  std::filesystem::copy_file(dossier_faux() / chemin_utf8(nom), copie);
  ecrire_fichier(copie.parent_path() / "retenu", texte_natif_chemin(dossier));
  return texte_natif_chemin(dossier / "racine");
}

// Mounting a small disk is Linux's: never ready here.
PetitDisque::PetitDisque(std::filesystem::path d, std::uint64_t) : dossier(std::move(d)) {}

PetitDisque::~PetitDisque() = default;

// The previous value is read through the shared helper; the destructor rewrites it, or deletes the
// variable when it was absent.
VariableTemporaire::VariableTemporaire(std::string n, std::optional<std::string> valeur) : nom(std::move(n)) {
  ancienne = variable_environnement(nom);
  fixer_variable(nom, valeur);
}

VariableTemporaire::~VariableTemporaire() { fixer_variable(nom, ancienne); }

// SYNCHRONIZE is the only right needed to wait. ERROR_INVALID_PARAMETER means no process has that
// id. Other failures, such as access denied, return false, as does a process still alive after 60
// s.
bool processus_termine(long pid) {
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process any more
  const bool fini = WaitForSingleObject(h, 60'000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return fini;
}

namespace {

// The number of 100 ns ticks from 1601, where FILETIME starts, to 1970.
constexpr std::int64_t de_1601_a_1970 = 116444736000000000LL;  // in 100 ns units

// FILE_FLAG_BACKUP_SEMANTICS lets folders open too, and full sharing avoids clashing with handles
// other programs hold. The creation time is not read.
std::optional<DateSysteme> date_de(const std::filesystem::path& chemin, bool ecriture) {
  const HANDLE h = CreateFileW(chemin.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  FILETIME acces{}, derniere{};
  const BOOL lu = GetFileTime(h, nullptr, &acces, &derniere);
  CloseHandle(h);
  if (!lu) return std::nullopt;
  const FILETIME& ft = ecriture ? derniere : acces;
  // The two 32-bit halves are joined into ticks since 1601, then shifted to 1970. The remainder
  // fix floors times before 1970: t = -5 gives -1 s and 9999995 ticks, that is 999999500 ns.
  const std::int64_t t =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
      de_1601_a_1970;
  std::int64_t secondes = t / 10000000, reste = t % 10000000;
  if (reste < 0) {
    reste += 10000000;
    --secondes;
  }
  return DateSysteme{secondes, static_cast<long>(reste * 100)};
}

// The reverse conversion truncates to 100 ns: 1 s and 150 ns give 10000001 ticks plus the offset.
FILETIME filetime_de(DateSysteme d) {
  const auto t = static_cast<std::uint64_t>(d.secondes * 10000000 + d.nanosecondes / 100 + de_1601_a_1970);
  return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

}  // namespace

// The 64-bit file index is built from its two halves. The volume's serial is not included, so
// indexes compare only on one volume.
std::optional<std::uint64_t> identite_fichier(const std::filesystem::path& chemin) {
  const HANDLE h = CreateFileW(chemin.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION infos{};
  const BOOL lu = GetFileInformationByHandle(h, &infos);
  CloseHandle(h);
  if (!lu) return std::nullopt;
  return (static_cast<std::uint64_t>(infos.nFileIndexHigh) << 32) | infos.nFileIndexLow;
}

std::optional<DateSysteme> date_ecriture(const std::filesystem::path& chemin) { return date_de(chemin, true); }

std::optional<DateSysteme> date_acces(const std::filesystem::path& chemin) { return date_de(chemin, false); }

// A null access pointer leaves the access time unchanged; the creation time is never touched.
bool fixer_dates(const std::filesystem::path& chemin, std::optional<DateSysteme> acces, DateSysteme ecriture) {
  const HANDLE h = CreateFileW(chemin.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const FILETIME e = filetime_de(ecriture);
  FILETIME a{};
  if (acces) a = filetime_de(*acces);
  const BOOL fait = SetFileTime(h, nullptr, acces ? &a : nullptr, &e);
  CloseHandle(h);
  return fait != 0;
}

// The junction starts as a new empty folder, which fails if anything already has that name. It is
// reopened as a reparse point, and the mount-point data is written with FSCTL_SET_REPARSE_POINT.
bool creer_jonction(const std::filesystem::path& cible, const std::filesystem::path& jonction) {
  if (!CreateDirectoryW(jonction.c_str(), nullptr)) return false;
  const HANDLE h = CreateFileW(jonction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A mount point's data: the target as the system names it ("\??\C:\..."), then as shown, each ended by
  // a null character.
  const std::wstring substitut = L"\\??\\" + cible.lexically_normal().make_preferred().wstring();
  const std::wstring affiche = cible.lexically_normal().make_preferred().wstring();
  const std::size_t octets_noms = (substitut.size() + 1 + affiche.size() + 1) * sizeof(wchar_t);
  // The reparse data: tag, length of what follows the 8-byte header, a reserved word; then the names'
  // offsets and lengths in bytes (substitute, then shown), and the names.
  std::vector<unsigned char> tampon(8 + 8 + octets_noms);
  auto ecrire = [&](std::size_t position, auto valeur) { std::memcpy(tampon.data() + position, &valeur, sizeof valeur); };
  ecrire(0, static_cast<DWORD>(IO_REPARSE_TAG_MOUNT_POINT));
  ecrire(4, static_cast<WORD>(8 + octets_noms));
  // The substitute's offset is 0 and its length leaves out its null. The shown name starts just
  // after that null.
  ecrire(8, static_cast<WORD>(0));
  ecrire(10, static_cast<WORD>(substitut.size() * sizeof(wchar_t)));
  ecrire(12, static_cast<WORD>((substitut.size() + 1) * sizeof(wchar_t)));
  ecrire(14, static_cast<WORD>(affiche.size() * sizeof(wchar_t)));
  std::memcpy(tampon.data() + 16, substitut.c_str(), (substitut.size() + 1) * sizeof(wchar_t));
  std::memcpy(tampon.data() + 16 + (substitut.size() + 1) * sizeof(wchar_t), affiche.c_str(),
              (affiche.size() + 1) * sizeof(wchar_t));
  DWORD rendu = 0;
  const BOOL fait = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, tampon.data(), static_cast<DWORD>(tampon.size()), nullptr, 0,
                                    &rendu, nullptr);
  CloseHandle(h);
  // The empty folder is removed when the reparse data could not be written.
  if (!fait) RemoveDirectoryW(jonction.c_str());
  return fait != 0;
}

}  // namespace kvt_test
