// Private folders on Windows: owned by the user, with a protected access list that grants the user alone
// (nothing inherited from the parent). The lock is a handle on the folder that refuses to share adding
// files: another run's lock, which asks for that access, fails, while listing the folder, working in it
// and removing it still work.
#ifdef _WIN32

#include "plateforme/dossier_prive.h"

#include <aclapi.h>
#include <sddl.h>

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plateforme/systeme.h"
#include "plateforme/win32.h"

namespace {

Erreur echec_creation(const std::filesystem::path& chemin, DWORD code) {
  return Erreur{fmt::format("Impossible de créer {} : {}", texte_chemin(chemin), erreur_systeme(static_cast<int>(code)))};
}

// The user's SID, from the process token.
std::optional<std::vector<unsigned char>> sid_utilisateur() {
  HANDLE h = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &h)) return std::nullopt;
  Poignee jeton(h);
  DWORD taille = 0;
  GetTokenInformation(jeton.get(), TokenUser, nullptr, 0, &taille);
  std::vector<unsigned char> infos(taille);
  if (taille == 0 || !GetTokenInformation(jeton.get(), TokenUser, infos.data(), taille, &taille)) return std::nullopt;
  const PSID sid = reinterpret_cast<TOKEN_USER*>(infos.data())->User.Sid;
  std::vector<unsigned char> copie(GetLengthSid(sid));
  if (!CopySid(static_cast<DWORD>(copie.size()), copie.data(), sid)) return std::nullopt;
  return copie;
}

// The access list of a private folder: full access for the user, inherited by what is made inside.
std::optional<std::vector<unsigned char>> liste_privee(PSID utilisateur) {
  const DWORD taille = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(utilisateur);
  std::vector<unsigned char> acl(taille);
  auto* liste = reinterpret_cast<PACL>(acl.data());
  if (!InitializeAcl(liste, taille, ACL_REVISION) ||
      !AddAccessAllowedAceEx(liste, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                             utilisateur))
    return std::nullopt;
  return acl;
}

// Fills `sd` for a private folder of the user (the two buffers outlive it).
bool descripteur_prive(SECURITY_DESCRIPTOR& sd, std::vector<unsigned char>& sid, std::vector<unsigned char>& acl) {
  auto utilisateur = sid_utilisateur();
  if (!utilisateur) return false;
  sid = std::move(*utilisateur);
  auto liste = liste_privee(sid.data());
  if (!liste) return false;
  acl = std::move(*liste);
  return InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorOwner(&sd, sid.data(), FALSE) &&
         SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE) &&
         SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

// Those whom an access list of a private folder may grant: the user, and the system itself and its
// administrators, who can take any file anyway.
bool sid_admis(PSID sid, PSID utilisateur) {
  if (EqualSid(sid, utilisateur)) return true;
  for (const WELL_KNOWN_SID_TYPE type : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
    unsigned char connu[SECURITY_MAX_SID_SIZE];
    DWORD taille = sizeof connu;
    if (CreateWellKnownSid(type, nullptr, connu, &taille) && EqualSid(sid, connu)) return true;
  }
  return false;
}

// The folder open behind `h` is the user's and its access list grants nobody else.
bool reserve_a_l_utilisateur(HANDLE h) {
  auto utilisateur = sid_utilisateur();
  if (!utilisateur) return false;
  PSID proprietaire = nullptr;
  PACL liste = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &proprietaire,
                      nullptr, &liste, nullptr, &sd) != ERROR_SUCCESS)
    return false;
  // No access list at all grants everyone.
  bool prive = proprietaire != nullptr && liste != nullptr && EqualSid(proprietaire, utilisateur->data());
  for (DWORD i = 0; prive && i < liste->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(liste, i, &ace)) {
      prive = false;
      break;
    }
    const auto* entete = static_cast<const ACE_HEADER*>(ace);
    if (entete->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    prive = entete->AceType == ACCESS_ALLOWED_ACE_TYPE &&
            sid_admis(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, utilisateur->data());
  }
  LocalFree(sd);
  return prive;
}

}  // namespace

Resultat<void> creer_dossier_prive(const std::filesystem::path& chemin) {
  SECURITY_DESCRIPTOR sd{};
  std::vector<unsigned char> sid, acl;
  if (!descripteur_prive(sd, sid, acl)) return echec_creation(chemin, GetLastError());
  SECURITY_ATTRIBUTES attributs{sizeof attributs, &sd, FALSE};
  // Never reuses an existing name, a reparse point included.
  if (!CreateDirectoryW(chemin_systeme(chemin).c_str(), &attributs)) return echec_creation(chemin, GetLastError());
  return succes();
}

std::string regles_dossier_prive() {
  SECURITY_DESCRIPTOR sd{};
  std::vector<unsigned char> sid, acl;
  wchar_t* texte = nullptr;
  if (!descripteur_prive(sd, sid, acl) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorW(
          &sd, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &texte, nullptr))
    return {};
  std::string resultat = texte_etroit(texte);
  LocalFree(texte);
  return resultat;
}

VerrouDossier::VerrouDossier(VerrouDossier&& autre) noexcept
    : poignee(std::exchange(autre.poignee, poignee_absente)) {}

VerrouDossier& VerrouDossier::operator=(VerrouDossier&& autre) noexcept {
  if (this != &autre) {
    if (poignee != poignee_absente) CloseHandle(vers_handle(poignee));
    poignee = std::exchange(autre.poignee, poignee_absente);
  }
  return *this;
}

VerrouDossier::~VerrouDossier() {
  if (poignee != poignee_absente) CloseHandle(vers_handle(poignee));
}

std::optional<VerrouDossier> verrouiller_dossier_prive(const std::filesystem::path& chemin) {
  // Asks to add files without sharing that access: a second lock fails with a sharing violation.
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE | READ_CONTROL,
                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valide()) return std::nullopt;
  FILE_ATTRIBUTE_TAG_INFO infos{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &infos, sizeof infos) ||
      !(infos.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (infos.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return std::nullopt;
  if (!reserve_a_l_utilisateur(h.get())) return std::nullopt;
  return VerrouDossier(vers_poignee_systeme(h.lacher()));
}

#endif
