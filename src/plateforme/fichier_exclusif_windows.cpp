/*
 * Windows creation of an owner-only work file. descripteur_proprietaire reads the current user's
 * SID from the process token and builds a protected DACL granting that user alone full access.
 * creer_fichier_exclusif passes that DACL as the new file's security and creates the file with
 * CREATE_NEW and no sharing. It writes in chunks of up to 1 GiB, and on a write failure marks the
 * file for deletion through its handle.
 */
#ifdef _WIN32

#include "plateforme/fichier_exclusif.h"

#include "plateforme/win32.h"

#include <sddl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace {

Erreur echec_ecriture(const std::filesystem::path& chemin, DWORD code) {
  return Erreur{
      fmt::format("Écriture impossible ({}) : {}", texte_chemin(chemin), erreur_systeme(static_cast<int>(code)))};
}

// The security descriptor that gives the running user alone full access (no inherited entries).
struct DescripteurProprietaire {
  // Set by ConvertStringSecurityDescriptorToSecurityDescriptorW, which allocates it; the
  // destructor frees it with LocalFree, and copying is forbidden so that happens once.
  PSECURITY_DESCRIPTOR sd = nullptr;
  DescripteurProprietaire() = default;
  DescripteurProprietaire(const DescripteurProprietaire&) = delete;
  DescripteurProprietaire& operator=(const DescripteurProprietaire&) = delete;
  ~DescripteurProprietaire() {
    if (sd) LocalFree(sd);
  }
};

DWORD descripteur_proprietaire(DescripteurProprietaire& d) {
  HANDLE jeton = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton)) return GetLastError();
  Poignee garde(jeton);
  DWORD taille = 0;
  // This first call only learns the size needed; its failure is expected, and taille is what
  // counts.
  GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
  if (taille == 0) return GetLastError();
  std::vector<unsigned char> tampon(taille);
  if (!GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille)) return GetLastError();
  LPWSTR sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(tampon.data())->User.Sid, &sid)) return GetLastError();
  // D:P makes the DACL protected, so nothing is inherited; its single entry allows FA, all file
  // access, to the user's SID.
  const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
  // The string SID is freed once it has been copied into sddl.
  LocalFree(sid);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &d.sd, nullptr))
    return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

Resultat<void> creer_fichier_exclusif(const std::filesystem::path& chemin, std::string_view contenu) {
  DescripteurProprietaire descripteur;
  if (DWORD code = descripteur_proprietaire(descripteur); code != ERROR_SUCCESS) return echec_ecriture(chemin, code);
  SECURITY_ATTRIBUTES securite{sizeof(SECURITY_ATTRIBUTES), descripteur.sd, FALSE};
  // CREATE_NEW refuses any existing name, a link included; no sharing while it is written.
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), GENERIC_WRITE | DELETE, 0, &securite, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valide()) return echec_ecriture(chemin, GetLastError());
  DWORD code = ERROR_SUCCESS;
  std::size_t fait = 0;
  while (fait < contenu.size()) {
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(contenu.size() - fait, 1u << 30));
    DWORD ecrits = 0;
    if (!WriteFile(h.get(), contenu.data() + fait, morceau, &ecrits, nullptr)) {
      code = GetLastError();
      break;
    }
    fait += ecrits;
  }
  if (code != ERROR_SUCCESS) {
    // The partly written file is removed through its own handle: never another file put at its name.
    FILE_DISPOSITION_INFO suppression{TRUE};
    // DELETE access was asked at creation so this disposition can be set; the file is deleted once
    // its handle is closed.
    SetFileInformationByHandle(h.get(), FileDispositionInfo, &suppression, sizeof suppression);
    return echec_ecriture(chemin, code);
  }
  // The close is checked too, and its failure is reported as a write failure.
  if (!CloseHandle(h.lacher())) return echec_ecriture(chemin, GetLastError());
  return succes();
}

#endif
