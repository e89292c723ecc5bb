#ifdef _WIN32

#include <windows.h>

#include "plateforme/modules_systeme.h"

void garder_modules_manettes() {
  // The names the window system tries, newest first.
  for (const wchar_t* nom :
       {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll", L"xinput1_2.dll", L"xinput1_1.dll"}) {
    HMODULE module = nullptr;
    (void)GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, nom, &module);  // absent: nothing to keep
  }
}

#endif
