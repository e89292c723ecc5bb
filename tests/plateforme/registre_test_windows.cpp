/*
 * Exercises the registry readers against real keys. Each test creates a key with a random name
 * under Software through CleEssai, fills it with raw Win32 calls or with the system's reg tool,
 * then reads it back with valeur_texte_registre, valeur_brute_registre and sous_cles_registre. The
 * random suffix keeps concurrent runs from sharing a key. CleEssai's destructor removes the whole
 * tree however the test ended.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plateforme/aleatoire.h"
#include "plateforme/processus.h"
#include "plateforme/registre.h"
#include "plateforme/registre_brut.h"
#include "socle/utf8.h"

namespace {

// Turns UTF-8 into a wide string by copying each UTF-16 unit into a wchar_t, which holds UTF-16
// units on Windows.
std::wstring large(std::string_view t) {
  const std::u16string u = utf8_vers_utf16(t);
  return std::wstring(u.begin(), u.end());
}

// Twelve lowercase hex digits, two per random byte; for example, bytes 0x0a and 0xff begin the
// text with "0aff".
std::string suffixe_aleatoire() {
  std::array<unsigned char, 6> o{};
  octets_aleatoires_ou_arret(o);
  std::string r;
  for (unsigned char c : o) r += fmt::format("{:02x}", c);
  return r;
}

// Inverse of large: the wide units are reinterpreted as char16_t and converted back to UTF-8, to
// build the expected text of a value that was written wide.
std::string etroit(const std::wstring& t) {
  return utf16_vers_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(t.data()), t.size()));
}

// Any view other than Bits32 gives the 64-bit flag, so every key opened here names its view
// instead of taking the process's default.
REGSAM drapeau_vue(VueRegistre vue) { return vue == VueRegistre::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

// A key of the test under `racine`\Software, made in one view and deleted with all it holds at the end.
class CleEssai {
 public:
  // The creation is checked with EXPECT because a constructor cannot return from the test. If it
  // fails, later writes report their own failures.
  CleEssai(HKEY racine, std::string nom, VueRegistre vue) : racine_(racine), nom_(std::move(nom)), vue_(vue) {
    const std::wstring chemin = L"Software\\" + large(nom_);
    EXPECT_EQ(RegCreateKeyExW(racine_, chemin.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | drapeau_vue(vue_), nullptr,
                              &h_, nullptr),
              ERROR_SUCCESS);
  }
  CleEssai(const CleEssai&) = delete;
  CleEssai& operator=(const CleEssai&) = delete;
  // The key's handle is closed before its tree is deleted. Software is reopened in the same view,
  // because the two views of HKLM\Software are distinct keys. If that open fails, the key stays
  // behind without any report.
  ~CleEssai() {
    if (h_) RegCloseKey(h_);
    HKEY logiciels = nullptr;
    if (RegOpenKeyExW(racine_, L"Software", 0, KEY_ALL_ACCESS | drapeau_vue(vue_), &logiciels) == ERROR_SUCCESS) {
      RegDeleteTreeW(logiciels, large(nom_).c_str());
      RegCloseKey(logiciels);
    }
  }

  void ecrire(std::string_view nom, DWORD type, const void* octets, std::size_t taille) {
    ASSERT_EQ(RegSetValueExW(h_, large(nom).c_str(), 0, type, static_cast<const BYTE*>(octets),
                             static_cast<DWORD>(taille)),
              ERROR_SUCCESS);
  }
  // A string value written with its terminating NUL (or NULs, for a list), as the system writes them.
  void ecrire_texte(std::string_view nom, DWORD type, const std::wstring& texte) {
    // Length is size plus one wide unit, the NUL from c_str(). For the list in the first test, 10
    // units ending in a NUL plus this one make 22 bytes ending in two NULs.
    ecrire(nom, type, texte.c_str(), (texte.size() + 1) * sizeof(wchar_t));
  }
  void sous_cle(std::string_view nom) {
    HKEY h = nullptr;
    // The handle is closed at once: the tests only need the subkey to exist.
    ASSERT_EQ(RegCreateKeyExW(h_, large(nom).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | drapeau_vue(vue_), nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }

 private:
  HKEY racine_;
  std::string nom_;
  VueRegistre vue_;
  // Stays null unless the constructor's creation set it; the destructor closes it only when set.
  HKEY h_ = nullptr;
};

TEST(RegistreWindows, ValeursDeChaqueType) {
  const std::string nom = "KorvanetEssai-" + suffixe_aleatoire();
  const std::string cle = "HKCU\\Software\\" + nom;
  CleEssai essai(HKEY_CURRENT_USER, nom, VueRegistre::Bits64);
  essai.ecrire_texte("Texte", REG_SZ, L"C:\\Users\\Zoé\\fond \U0001F600.jpg");
  essai.ecrire_texte("Étendu", REG_EXPAND_SZ, L"%USERPROFILE%\\Images");
  // The explicit length of 10 keeps the embedded NUL between the items, which a wide literal alone
  // would cut at.
  essai.ecrire_texte("Liste", REG_MULTI_SZ, std::wstring(L"un\0deux é\0", 10));
  // 4000000000 is above the largest signed 32-bit value, so reading back "4000000000" shows the
  // value is taken as unsigned.
  const std::uint32_t mot = 4000000000u;
  essai.ecrire("Mot", REG_DWORD, &mot, sizeof(mot));
  // 2^40 + 7 = 1099511627783, which needs more than 32 bits; a reader keeping only the low word
  // would give "7".
  const std::uint64_t grand = (std::uint64_t{1} << 40) + 7;
  essai.ecrire("Grand", REG_QWORD, &grand, sizeof(grand));
  const std::wstring compte = L"jean@exemple.fr";
  // Binary data is refused by the text reader but returned whole by the raw reader, as checked
  // further down.
  essai.ecrire("Binaire", REG_BINARY, compte.data(), compte.size() * sizeof(wchar_t));
  // Without its NUL, as some programs write it.
  const std::wstring sans_fin = L"sans fin";
  essai.ecrire("SansFin", REG_SZ, sans_fin.data(), sans_fin.size() * sizeof(wchar_t));
  essai.ecrire_texte("Vide", REG_SZ, std::wstring());
  std::wstring long_texte;
  // 20000 repetitions of five units give 100000 wide units, or 200002 bytes with the NUL.
  for (int i = 0; i < 20000; ++i) long_texte += L"abcdé";
  essai.ecrire_texte("Long", REG_SZ, long_texte);
  // An empty name addresses the key's default value.
  essai.ecrire_texte("", REG_SZ, L"par défaut");

  struct Cas {
    const char* nom;
    bool ok;
    std::string attendu;
  };
  // The expected texts show the reader's conversions: list items joined by newlines, numbers in
  // decimal, a value without its final NUL still read, and the default value reached by an empty
  // name. Binary and absent values fail.
  const std::vector<Cas> cas = {
      {"Texte", true, "C:\\Users\\Zoé\\fond \U0001F600.jpg"},
      {"étendu", true, "%USERPROFILE%\\Images"},  // names without regard to case, not expanded
      {"Liste", true, "un\ndeux é"},
      {"Mot", true, "4000000000"},
      {"Grand", true, "1099511627783"},
      {"SansFin", true, "sans fin"},
      {"Vide", true, ""},
      {"Long", true, etroit(long_texte)},
      {"", true, "par défaut"},
      {"Binaire", false, ""},
      {"Absente", false, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto v = valeur_texte_registre(cle, c.nom);
    // On a mismatch, the message shows either the value read or the error text, whichever exists.
    ASSERT_EQ(v.ok(), c.ok) << (v.ok() ? *v : v.texte_erreur());
    if (c.ok) {
      EXPECT_EQ(*v, c.attendu);
    }
  }
  // The error for an absent value names the key, which is checked by finding the random name in
  // its text.
  EXPECT_NE(valeur_texte_registre(cle, "Absente").texte_erreur().find(nom), std::string::npos);

  // Raw bytes whatever the type.
  const auto brut = valeur_brute_registre(cle, "Binaire");
  ASSERT_TRUE(brut.ok()) << brut.texte_erreur();
  EXPECT_EQ(brut->size(), compte.size() * sizeof(wchar_t));
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(brut->data()), brut->size() / sizeof(wchar_t)), compte);
  const auto brut_long = valeur_brute_registre(cle, "Long");
  ASSERT_TRUE(brut_long.ok());
  // The raw bytes keep the stored terminating NUL: 100001 units, or 200002 bytes.
  EXPECT_EQ(brut_long->size(), (long_texte.size() + 1) * sizeof(wchar_t));
  EXPECT_FALSE(valeur_brute_registre(cle, "Absente").ok());
  // A key that does not exist also fails the raw read, not only an absent value in an existing
  // key.
  EXPECT_FALSE(valeur_brute_registre(cle + "\\Absente", "Texte").ok());
}

TEST(RegistreWindows, SousClesEtClesAbsentes) {
  const std::string nom = "KorvanetEssai-" + suffixe_aleatoire();
  const std::string cle = "HKEY_CURRENT_USER\\Software\\" + nom;
  CleEssai essai(HKEY_CURRENT_USER, nom, VueRegistre::Bits64);
  // Together with the non-BMP emoji below, the 200-character name checks that listed names come
  // back whole and in UTF-8.
  const std::string long_nom(200, 'n');
  for (const auto& s : {std::string("Alpha"), std::string("Zoé \U0001F600"), long_nom}) essai.sous_cle(s);

  auto s = sous_cles_registre(cle);
  ASSERT_TRUE(s.ok()) << s.texte_erreur();
  // Enumeration order is not relied on. In byte order, "A" and "Z" sort before the lowercase "n",
  // which matches the expected vector.
  std::sort(s->begin(), s->end());
  EXPECT_EQ(*s, (std::vector<std::string>{"Alpha", "Zoé \U0001F600", long_nom}));
  // A key with no subkeys gives success with an empty list, not a failure.
  auto vide = sous_cles_registre(cle + "\\Alpha");
  ASSERT_TRUE(vide.ok());
  EXPECT_TRUE(vide->empty());

  // Three kinds of refused key: a missing key under a real root, an unknown root, and a text with
  // no root. Both readers fail on each one.
  for (const std::string& absente : {cle + "\\Absente", std::string("HKXX\\Software"), std::string("Software")}) {
    SCOPED_TRACE(absente);
    EXPECT_FALSE(sous_cles_registre(absente).ok());
    EXPECT_FALSE(valeur_texte_registre(absente, "Texte").ok());
  }
  // The key the program lists is there (other test programs add and remove keys beside the test's own
  // meanwhile, which may shift a listing by index: only a key that stays is looked for).
  auto logiciels = sous_cles_registre("HKCU\\Software");
  ASSERT_TRUE(logiciels.ok()) << logiciels.texte_erreur();
  EXPECT_NE(std::find(logiciels->begin(), logiciels->end(), "Microsoft"), logiciels->end());
}

// A value written by the system's own tool, as the restore declares fonts, reads back the same.
TEST(RegistreWindows, ValeurEcriteParReg) {
  const std::string nom = "KorvanetEssai-" + suffixe_aleatoire();
  const std::string cle = "HKCU\\Software\\" + nom;
  CleEssai essai(HKEY_CURRENT_USER, nom, VueRegistre::Bits64);
  const std::vector<std::string> commande = {"reg", "add", cle, "/v", "Police é (TrueType)", "/t", "REG_SZ", "/d",
                                             "C:\\Users\\Zoé\\Polices\\été.ttf", "/f"};
  // With /f, reg add overwrites without asking, so it does not wait for input. Its exit code must
  // be 0 before the value is read.
  auto d = demarrer_processus(commande, false);
  ASSERT_TRUE(d.processus.has_value()) << d.echec.texte;
  const EtatProcessus fin = attendre_processus(*d.processus);
  ASSERT_EQ(fin.etat, Etat::Termine);
  ASSERT_EQ(fin.code, 0) << "reg add";
  const auto v = valeur_texte_registre(cle, "Police é (TrueType)");
  ASSERT_TRUE(v.ok()) << v.texte_erreur();
  EXPECT_EQ(*v, "C:\\Users\\Zoé\\Polices\\été.ttf");
}

// The machine's software keys differ between the two views: each view reads its own copy.
TEST(RegistreWindows, VuesDeLaMachine) {
  const std::string nom = "KorvanetEssai-" + suffixe_aleatoire();
  const std::string cle = "HKLM\\SOFTWARE\\" + nom;
  // Both objects use the same name under HKLM\SOFTWARE, but the view flags make them two separate
  // keys. v32 is destroyed first, each in its own view.
  CleEssai v64(HKEY_LOCAL_MACHINE, nom, VueRegistre::Bits64);
  CleEssai v32(HKEY_LOCAL_MACHINE, nom, VueRegistre::Bits32);
  v64.ecrire_texte("DisplayName", REG_SZ, L"Programme 64 bits");
  v32.ecrire_texte("DisplayName", REG_SZ, L"Programme 32 bits");
  v32.sous_cle("Seulement32");

  const auto a = valeur_texte_registre(cle, "DisplayName", VueRegistre::Bits64);
  const auto b = valeur_texte_registre(cle, "DisplayName", VueRegistre::Bits32);
  ASSERT_TRUE(a.ok()) << a.texte_erreur();
  ASSERT_TRUE(b.ok()) << b.texte_erreur();
  EXPECT_EQ(*a, "Programme 64 bits");
  EXPECT_EQ(*b, "Programme 32 bits");
  EXPECT_EQ(*valeur_texte_registre(cle, "DisplayName"), "Programme 64 bits");  // the 64-bit view by default
  // The WOW6432Node path read through the default 64-bit view reaches the 32-bit copy directly.
  EXPECT_EQ(*valeur_texte_registre("HKLM\\SOFTWARE\\WOW6432Node\\" + nom, "DisplayName"), "Programme 32 bits");

  const auto s64 = sous_cles_registre(cle, VueRegistre::Bits64);
  const auto s32 = sous_cles_registre(cle, VueRegistre::Bits32);
  ASSERT_TRUE(s64.ok());
  ASSERT_TRUE(s32.ok());
  // The subkey created in the 32-bit view does not appear in the 64-bit view.
  EXPECT_TRUE(s64->empty());
  EXPECT_EQ(*s32, std::vector<std::string>{"Seulement32"});
}

}  // namespace
