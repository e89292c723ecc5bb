/*
 * Reads the Windows registry for the provider. A key text is split by decouper_cle_registre and
 * opened in the chosen view; then either its sub-keys are listed, or one value is fetched as raw
 * bytes with its type. The text reader chains that raw read with valeur_en_texte. Each opened key
 * is held by a CleOuverte, so it is closed on every return path.
 */
#ifdef _WIN32

#include "plateforme/registre.h"

#include "plateforme/win32.h"

#include <cstring>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"
#include "plateforme/systeme.h"

namespace {

// An open registry key, closed when the object goes.
class CleOuverte {
 public:
  // Takes a handle that was already opened with success. Copying is deleted, so the handle is
  // closed once.
  explicit CleOuverte(HKEY h) : h_(h) {}
  CleOuverte(const CleOuverte&) = delete;
  CleOuverte& operator=(const CleOuverte&) = delete;
  ~CleOuverte() { RegCloseKey(h_); }
  HKEY get() const { return h_; }

 private:
  HKEY h_;
};

HKEY racine_systeme(RacineRegistre r) {
  switch (r) {
    case RacineRegistre::UtilisateurCourant:
      return HKEY_CURRENT_USER;
    case RacineRegistre::Machine:
      return HKEY_LOCAL_MACHINE;
    case RacineRegistre::Utilisateurs:
      return HKEY_USERS;
    case RacineRegistre::Classes:
      return HKEY_CLASSES_ROOT;
    case RacineRegistre::Configuration:
      return HKEY_CURRENT_CONFIG;
  }
  return HKEY_CURRENT_USER;
}

Erreur erreur_cle(std::string_view cle, LSTATUS s) {
  return Erreur{fmt::format("clé {} : {}", cle, erreur_systeme(static_cast<int>(s)))};
}

Resultat<std::unique_ptr<CleOuverte>> ouvrir_cle(std::string_view cle, VueRegistre vue, REGSAM acces) {
  auto decoupee = decouper_cle_registre(cle);
  if (!decoupee) return Erreur{fmt::format("clé {} : racine du registre inconnue", cle)};
  // The view flag is always added, so the 64-bit view is asked for explicitly as well.
  acces |= vue == VueRegistre::Bits32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  HKEY h = nullptr;
  // An empty path under the root opens the root key itself.
  const LSTATUS s = RegOpenKeyExW(racine_systeme(decoupee->racine), texte_large(decoupee->chemin).c_str(), 0, acces, &h);
  if (s != ERROR_SUCCESS) return erreur_cle(cle, s);
  return std::make_unique<CleOuverte>(h);
}

// UTF-16 bytes of a string value up to its first NUL (the registry does not promise one).
std::wstring texte_des_octets(const std::vector<unsigned char>& octets) {
  // Only whole wchar_t units are kept: 7 bytes give 3 characters and the odd byte is dropped.
  // Fewer than 2 bytes give an empty text.
  std::wstring t(octets.size() / sizeof(wchar_t), L'\0');
  if (!t.empty()) std::memcpy(t.data(), octets.data(), t.size() * sizeof(wchar_t));
  return t;
}

Resultat<std::string> valeur_en_texte(std::string_view cle, std::string_view nom, const ValeurRegistre& v) {
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      std::wstring t = texte_des_octets(v.octets);
      // Cuts at the first NUL. A std::wstring always has a terminator after its content, so a
      // value written without one ends at its last character.
      t.resize(std::wcslen(t.c_str()));
      return texte_etroit(t);
    }
    case REG_MULTI_SZ: {
      const std::wstring t = texte_des_octets(v.octets);
      std::string r;
      std::size_t debut = 0;
      // Example: the bytes of L"a\0bc\0\0" give "a\nbc". If the last string has no NUL, it is
      // still taken, because the search then stops at the text's size.
      while (debut < t.size()) {
        std::size_t fin = t.find(L'\0', debut);
        if (fin == std::wstring::npos) fin = t.size();
        if (fin == debut) break;  // the empty string that ends the list
        if (!r.empty()) r.push_back('\n');
        r += texte_etroit(std::wstring_view(t).substr(debut, fin - debut));
        debut = fin + 1;
      }
      return r;
    }
    case REG_DWORD:
      if (v.octets.size() >= 4) {
        std::uint32_t n = 0;
        // Read in the machine's byte order, and bytes past the fourth are ignored. Shorter data
        // falls through to the "not a text" error.
        std::memcpy(&n, v.octets.data(), 4);
        return std::to_string(n);
      }
      break;
    case REG_QWORD:
      if (v.octets.size() >= 8) {
        std::uint64_t n = 0;
        std::memcpy(&n, v.octets.data(), 8);
        return std::to_string(n);
      }
      break;
    default:
      break;
  }
  // Reached by every other type, and by number values too short for their type. The type is shown
  // as its number.
  return Erreur{fmt::format("clé {} : la valeur « {} » n'est pas un texte (type {})", cle, nom, v.type)};
}

Resultat<std::vector<std::string>> lister_sous_cles(std::string_view cle, VueRegistre vue) {
  auto ouverte = ouvrir_cle(cle, vue, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
  if (!ouverte) return ouverte.erreur();
  const HKEY h = (*ouverte)->get();
  DWORD longueur_max = 0;
  if (RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, &longueur_max, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    longueur_max = 255;
  // The measured length leaves out the terminating NUL, hence the one extra character. When
  // measuring fails, 255 characters are assumed.
  std::wstring tampon(longueur_max + 1, L'\0');
  std::vector<std::string> noms;
  for (DWORD index = 0;;) {
    DWORD longueur = static_cast<DWORD>(tampon.size());
    const LSTATUS s = RegEnumKeyExW(h, index, tampon.data(), &longueur, nullptr, nullptr, nullptr, nullptr);
    if (s == ERROR_NO_MORE_ITEMS) break;
    // Retries the same index with twice the room, up to 32768 characters. Past that size, a name
    // still too long is left out and the loop moves to the next index.
    if (s == ERROR_MORE_DATA && tampon.size() < 32768) {
      // A sub-key added since the key was measured: a name is at most 255 characters, but grow anyway.
      tampon.resize(tampon.size() * 2);
      continue;
    }
    if (s == ERROR_SUCCESS) noms.push_back(texte_etroit(std::wstring_view(tampon.data(), longueur)));
    else if (s != ERROR_MORE_DATA) return erreur_cle(cle, s);
    ++index;
  }
  return noms;
}

}  // namespace

Resultat<ValeurRegistre> lire_valeur_registre_systeme(std::string_view cle, std::string_view nom, VueRegistre vue) {
  auto ouverte = ouvrir_cle(cle, vue, KEY_QUERY_VALUE);
  if (!ouverte) return ouverte.erreur();
  const std::wstring nom_large = texte_large(nom);
  ValeurRegistre v;
  DWORD taille = 0;
  DWORD type = 0;
  // This first call passes no buffer, so it only reports the value's size and type. It fails when
  // the value is missing, for example, and then the loop is skipped.
  LSTATUS s = RegQueryValueExW((*ouverte)->get(), nom_large.c_str(), nullptr, &type, nullptr, &taille);
  // The value may grow between the calls: ask again with the size given until it fits.
  while (s == ERROR_SUCCESS || s == ERROR_MORE_DATA) {
    v.octets.resize(taille);
    taille = static_cast<DWORD>(v.octets.size());
    s = RegQueryValueExW((*ouverte)->get(), nom_large.c_str(), nullptr, &type, v.octets.data(), &taille);
    if (s == ERROR_SUCCESS) {
      // The value may have shrunk between the calls, so the bytes are trimmed to the size actually
      // written.
      v.octets.resize(taille);
      v.type = type;
      return v;
    }
    // When more room is asked for without a larger size, the buffer is doubled plus two: a size of
    // 0 becomes 2, and 10 becomes 22. Any other status ends the loop.
    if (s == ERROR_MORE_DATA && taille <= v.octets.size()) taille = static_cast<DWORD>(v.octets.size() * 2 + 2);
  }
  return Erreur{fmt::format("clé {}, valeur « {} » : {}", cle, nom, erreur_systeme(static_cast<int>(s)))};
}

FournisseurRegistre registre_systeme() {
  return FournisseurRegistre{
      lister_sous_cles,
      [](std::string_view cle, std::string_view nom, VueRegistre vue) -> Resultat<std::string> {
        auto v = lire_valeur_registre_systeme(cle, nom, vue);
        if (!v) return v.erreur();
        return valeur_en_texte(cle, nom, *v);
      },
  };
}

#endif
