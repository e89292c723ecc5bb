#include <winsock2.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plateforme/dossier_prive.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace {

// The user running the test, as an SDDL SID ("S-1-5-21-...").
std::string sid_du_test() {
  HANDLE jeton = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton));
  DWORD taille = 0;
  GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
  std::vector<unsigned char> infos(taille);
  EXPECT_TRUE(GetTokenInformation(jeton, TokenUser, infos.data(), taille, &taille));
  CloseHandle(jeton);
  wchar_t* texte = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(infos.data())->User.Sid, &texte));
  const std::wstring large(texte);
  LocalFree(texte);
  return std::string(large.begin(), large.end());  // ASCII
}

}  // namespace

// The folder is made with the user as owner and an access list that grants the user alone, protected from
// what the parent would pass down, and passed down to everything made inside.
TEST(DossierPriveWindows, ProprietaireEtListeDAcces) {
  const std::string sid = sid_du_test();
  EXPECT_EQ(regles_dossier_prive(), "O:" + sid + "D:P(A;OICI;FA;;;" + sid + ")");

  // Read back from the folder: the owner (Wine keeps no access list of its own for a folder, so the list
  // read back is not compared here).
  kvt_test::DossierTemporaire d;
  ASSERT_TRUE(creer_dossier_prive(d / "prive").ok());
  HANDLE h = CreateFileW((d / "prive").c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  PSID proprietaire = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &proprietaire, nullptr, nullptr, nullptr,
                            &sd),
            static_cast<DWORD>(ERROR_SUCCESS));
  wchar_t* texte = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(proprietaire, &texte));
  EXPECT_EQ(std::wstring(texte), std::wstring(sid.begin(), sid.end()));
  LocalFree(texte);
  LocalFree(sd);
  CloseHandle(h);
}
