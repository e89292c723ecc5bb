// Windows side of the end-of-program guard: the console's control events (a test run's Ctrl+C, its console
// closed, the session ending) and, for the window, the end of the session told to every top-level window.
#ifdef _WIN32

#include <windows.h>

#include <system_error>
#include <thread>

#include "plateforme/arret_programme.h"
#include "plateforme/systeme.h"

namespace {

// Runs on a thread the system starts for the event; the program ends when it returns TRUE for a close,
// log-off or shutdown, and at once for Ctrl+C or Ctrl+Break, so it ends the program itself after erasing.
BOOL WINAPI controle_console(DWORD evenement) {
  switch (evenement) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      marquer_fin_programme(true);
      effacer_secrets_inscrits();
      ExitProcess(evenement == CTRL_C_EVENT || evenement == CTRL_BREAK_EVENT ? STATUS_CONTROL_C_EXIT : 1);
    default:
      return FALSE;
  }
}

LRESULT CALLBACK procedure_fin_session(HWND fenetre, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (w) {
        marquer_fin_programme(true);
        effacer_secrets_inscrits();
        ExitProcess(1);
      }
      return 0;
    default:
      return DefWindowProcW(fenetre, message, w, l);
  }
}

constexpr const wchar_t* classe_fin_session = L"KorvanetMigrationFinSession";

// Registered by the caller's thread before any other starts: the first registration loads the window system's
// driver, and under Wine two threads doing their first one side by side can hang each other.
bool enregistrer_classe_fin_session() {
  WNDCLASSW classe{};
  classe.lpfnWndProc = procedure_fin_session;
  classe.hInstance = GetModuleHandleW(nullptr);
  classe.lpszClassName = classe_fin_session;
  return RegisterClassW(&classe) != 0;
}

// A hidden top-level window of its own thread: the system tells every top-level window that the session ends
// (a message-only window would not be told).
void ecouter_fin_session() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND fenetre = CreateWindowExW(WS_EX_TOOLWINDOW, classe_fin_session, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
  if (!fenetre) return;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

Resultat<void> installer_garde_arret() {
  if (!SetConsoleCtrlHandler(controle_console, TRUE)) return Erreur{texte_derniere_erreur()};
  if (!enregistrer_classe_fin_session()) return Erreur{texte_derniere_erreur()};
  try {
    std::thread(ecouter_fin_session).detach();
  } catch (const std::system_error& e) {
    return Erreur{erreur_systeme(e.code())};
  }
  return succes();
}

#endif
