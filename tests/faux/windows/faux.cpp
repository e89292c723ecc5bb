// A stand-in for the system tools of the Windows tests, and the child program of the process tests: one
// program copied under each tool's name. Its role is its own name (without ".exe"), or KVT_FAUX_ROLE.
//
// Every role appends one line to the file named by KVT_FAUX_JOURNAL: the role, then each argument, all
// separated by '|', in UTF-8. A tool then answers from the folder named by KVT_FAUX_SORTIES: ROLE.txt on
// standard output, ROLE.err on standard error, the number in ROLE.code as exit code (0 without it).
//
// The role "kvt-enfant" does what its first argument says instead:
//   arguments           prints each further argument as UTF-8 in hexadecimal, one per line
//   sorties N M CODE    writes N bytes on standard output and M on standard error, interleaved, then
//                       ends with CODE
//   dormir S            waits S seconds, then ends with 0
//   petit-enfant F      starts itself as "kvt-enfant dormir 600", writes that child's process id to F,
//                       then waits for ever
//   laisser F           the same, but the child inherits the standard output and error, and this one ends
//                       at once with 0
//   code C              ends with C (a decimal number, read as unsigned 32 bits)
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string utf8(const std::wstring& texte) {
  if (texte.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), r.data(), n, nullptr, nullptr);
  return r;
}

std::wstring variable(const wchar_t* nom) {
  wchar_t tampon[32768];
  const DWORD n = GetEnvironmentVariableW(nom, tampon, 32768);
  return n > 0 && n < 32768 ? std::wstring(tampon, n) : std::wstring();
}

std::wstring role(const std::wstring& programme) {
  std::wstring r = variable(L"KVT_FAUX_ROLE");
  if (!r.empty()) return r;
  const auto barre = programme.find_last_of(L"\\/");
  r = barre == std::wstring::npos ? programme : programme.substr(barre + 1);
  if (r.size() > 4 && _wcsicmp(r.c_str() + r.size() - 4, L".exe") == 0) r.resize(r.size() - 4);
  return r;
}

void ecrire(HANDLE sortie, const std::string& octets) {
  std::size_t fait = 0;
  while (fait < octets.size()) {
    DWORD n = 0;
    if (!WriteFile(sortie, octets.data() + fait, static_cast<DWORD>(octets.size() - fait), &n, nullptr)) return;
    fait += n;
  }
}

std::string contenu(const std::wstring& chemin) {
  std::ifstream f(std::filesystem::path(chemin), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

int enfant(const std::vector<std::wstring>& a, const std::wstring& programme) {
  const HANDLE sortie = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE erreur = GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring verbe = a.size() > 1 ? a[1] : L"";
  if (verbe == L"arguments") {
    for (std::size_t i = 2; i < a.size(); ++i) {
      std::string ligne;
      for (unsigned char c : utf8(a[i])) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", c);
        ligne += h;
      }
      ecrire(sortie, ligne + "\n");
    }
    return 0;
  }
  if (verbe == L"sorties" && a.size() > 4) {
    std::size_t n = std::wcstoull(a[2].c_str(), nullptr, 10);
    std::size_t m = std::wcstoull(a[3].c_str(), nullptr, 10);
    const std::string bloc_sortie(4096, 'o'), bloc_erreur(4096, 'e');
    while (n > 0 || m > 0) {
      const std::size_t x = n < bloc_sortie.size() ? n : bloc_sortie.size();
      ecrire(sortie, bloc_sortie.substr(0, x));
      n -= x;
      const std::size_t y = m < bloc_erreur.size() ? m : bloc_erreur.size();
      ecrire(erreur, bloc_erreur.substr(0, y));
      m -= y;
    }
    return static_cast<int>(std::wcstoul(a[4].c_str(), nullptr, 10));
  }
  if (verbe == L"dormir" && a.size() > 2) {
    Sleep(static_cast<DWORD>(std::wcstoul(a[2].c_str(), nullptr, 10) * 1000));
    return 0;
  }
  if ((verbe == L"petit-enfant" || verbe == L"laisser") && a.size() > 2) {
    const bool heritier = verbe == L"laisser";
    std::wstring ligne = L"\"" + programme + L"\" dormir 600";
    STARTUPINFOW demarrage{};
    demarrage.cb = sizeof demarrage;
    if (heritier) {
      demarrage.dwFlags = STARTF_USESTDHANDLES;
      demarrage.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      demarrage.hStdOutput = sortie;
      demarrage.hStdError = erreur;
      SetHandleInformation(sortie, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
      SetHandleInformation(erreur, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION infos{};
    if (!CreateProcessW(programme.c_str(), ligne.data(), nullptr, nullptr, heritier, CREATE_NO_WINDOW, nullptr,
                        nullptr, &demarrage, &infos))
      return 3;
    std::ofstream(std::filesystem::path(a[2])) << infos.dwProcessId;
    CloseHandle(infos.hThread);
    CloseHandle(infos.hProcess);
    if (heritier) {
      ecrire(sortie, "fini\n");
      return 0;
    }
    Sleep(INFINITE);
    return 0;
  }
  if (verbe == L"code" && a.size() > 2) return static_cast<int>(std::wcstoul(a[2].c_str(), nullptr, 10));
  ecrire(erreur, "kvt-enfant : verbe inconnu\n");
  return 2;
}

}  // namespace

int main() {
  int n = 0;
  LPWSTR* liste = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::wstring> arguments(liste, liste + n);
  LocalFree(liste);
  wchar_t module[MAX_PATH];
  const DWORD longueur = GetModuleFileNameW(nullptr, module, MAX_PATH);
  const std::wstring programme(module, longueur);
  const std::wstring nom = role(programme);

  const std::wstring journal = variable(L"KVT_FAUX_JOURNAL");
  if (!journal.empty()) {
    std::string ligne = utf8(nom);
    for (std::size_t i = 1; i < arguments.size(); ++i) ligne += "|" + utf8(arguments[i]);
    std::ofstream(std::filesystem::path(journal), std::ios::app | std::ios::binary) << ligne << "\n";
  }
  if (nom == L"kvt-enfant") return enfant(arguments, programme);

  const std::wstring sorties = variable(L"KVT_FAUX_SORTIES");
  if (sorties.empty()) return 0;
  const std::wstring base = sorties + L"\\" + nom;
  ecrire(GetStdHandle(STD_OUTPUT_HANDLE), contenu(base + L".txt"));
  ecrire(GetStdHandle(STD_ERROR_HANDLE), contenu(base + L".err"));
  const std::string code = contenu(base + L".code");
  return code.empty() ? 0 : static_cast<int>(std::strtoul(code.c_str(), nullptr, 10));
}
