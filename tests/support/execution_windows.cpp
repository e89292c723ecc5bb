// The program's executable run from a Windows test: started by CreateProcess, its two outputs read through
// pipes while it runs.
#include "support/support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <thread>

#include "socle/utf8.h"

namespace kvt_test {

namespace {

// One argument quoted as the system splits a command line (CommandLineToArgvW): backslashes doubled before a
// quote and at the end, quotes escaped.
std::wstring citer_argument(const std::string& argument) {
  const std::u16string u = utf8_vers_utf16(argument);
  const std::wstring a(u.begin(), u.end());
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
  std::wstring r = L"\"";
  std::size_t barres = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++barres;
      continue;
    }
    if (c == L'"') {
      r.append(barres * 2 + 1, L'\\');
    } else {
      r.append(barres, L'\\');
    }
    barres = 0;
    r += c;
  }
  r.append(barres * 2, L'\\');
  r += L'"';
  return r;
}

// The program writes its lines in text mode, "\r\n" on Windows: read back as "\n", as on Linux.
void fins_de_ligne_unix(std::string& texte) {
  std::string r;
  r.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i)
    if (!(texte[i] == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n')) r += texte[i];
  texte = std::move(r);
}

// Reads the pipe into `texte` until the program has ended and the pipe is empty, then closes it. Another
// process may hold the pipe's other end long after the program: under Wine, the desktop process that the
// first window program of a new session starts inherits its outputs.
void lire_jusqu_a_la_fin(HANDLE lecture, HANDLE processus, std::string& texte) {
  char tampon[4096];
  for (;;) {
    DWORD disponibles = 0;
    if (!PeekNamedPipe(lecture, nullptr, 0, nullptr, &disponibles, nullptr)) break;  // every writer gone
    if (disponibles > 0) {
      DWORD lus = 0;
      if (!ReadFile(lecture, tampon, std::min<DWORD>(disponibles, sizeof tampon), &lus, nullptr)) break;
      texte.append(tampon, lus);
      continue;
    }
    // Ended (or never started): all it wrote is in the pipe already.
    if (WaitForSingleObject(processus, 10) != WAIT_TIMEOUT) {
      if (PeekNamedPipe(lecture, nullptr, 0, nullptr, &disponibles, nullptr) && disponibles > 0) continue;
      break;
    }
  }
  CloseHandle(lecture);
}

}  // namespace

Execution executer_programme(const std::vector<std::string>& arguments, const std::string& prefixe,
                             const std::filesystem::path& courant) {
  Execution e;
  if (!prefixe.empty()) {
    ADD_FAILURE() << "préfixe de commande sans objet sous Windows : " << prefixe;
    return e;
  }
  SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE sortie_l = nullptr, sortie_e = nullptr, erreurs_l = nullptr, erreurs_e = nullptr;
  if (!CreatePipe(&sortie_l, &sortie_e, &heritable, 0) || !CreatePipe(&erreurs_l, &erreurs_e, &heritable, 0)) {
    ADD_FAILURE() << "tubes impossibles";
    return e;
  }
  SetHandleInformation(sortie_l, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(erreurs_l, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &heritable, OPEN_EXISTING, 0,
                           nullptr);

  std::wstring ligne = citer_argument(texte_natif_chemin(executable()));
  for (const auto& a : arguments) ligne += L" " + citer_argument(a);
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  demarrage.hStdInput = nul;
  demarrage.hStdOutput = sortie_e;
  demarrage.hStdError = erreurs_e;
  PROCESS_INFORMATION processus{};
  const std::wstring dossier = courant.empty() ? std::wstring() : courant.wstring();
  const BOOL lance = CreateProcessW(executable().c_str(), ligne.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    dossier.empty() ? nullptr : dossier.c_str(), &demarrage, &processus);
  const DWORD erreur_lancement = lance ? 0 : GetLastError();
  // The child holds its own copies.
  CloseHandle(sortie_e);
  CloseHandle(erreurs_e);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!lance) {
    ADD_FAILURE() << "le programme n'a pas démarré (erreur " << erreur_lancement << ")";
    CloseHandle(sortie_l);
    CloseHandle(erreurs_l);
    return e;
  }
  std::thread lecteur_sortie(lire_jusqu_a_la_fin, sortie_l, processus.hProcess, std::ref(e.sortie));
  std::thread lecteur_erreurs(lire_jusqu_a_la_fin, erreurs_l, processus.hProcess, std::ref(e.erreurs));
  if (WaitForSingleObject(processus.hProcess, delai_genereux * 1000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "le programme ne s'est pas arrêté";
    TerminateProcess(processus.hProcess, 255);
    WaitForSingleObject(processus.hProcess, INFINITE);
  }
  lecteur_sortie.join();
  lecteur_erreurs.join();
  DWORD code = 0;
  if (GetExitCodeProcess(processus.hProcess, &code)) e.code = static_cast<int>(code);
  CloseHandle(processus.hThread);
  CloseHandle(processus.hProcess);
  fins_de_ligne_unix(e.sortie);
  fins_de_ligne_unix(e.erreurs);
  return e;
}

std::filesystem::path executable() { return chemin_utf8(KVT_EXECUTABLE); }

}  // namespace kvt_test
