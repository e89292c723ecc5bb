#include "plateforme/modules_systeme.h"

#include <windows.h>

#include <gtest/gtest.h>

// The window system loads XInput and frees it when it stops; the module must stay, since Wine's XInput runs
// a thread in it.
TEST(ModulesSysteme, ManettesGardeesApresLeurLiberation) {
  HMODULE charge = LoadLibraryW(L"xinput1_4.dll");
  ASSERT_NE(charge, nullptr) << GetLastError();
  garder_modules_manettes();
  EXPECT_TRUE(FreeLibrary(charge));
  EXPECT_NE(GetModuleHandleW(L"xinput1_4.dll"), nullptr);
  garder_modules_manettes();  // a second call keeps it as well
  EXPECT_NE(GetModuleHandleW(L"xinput1_4.dll"), nullptr);
}

// Modules that were never loaded are not loaded by it.
TEST(ModulesSysteme, RienNEstChargeDeSoi) {
  ASSERT_EQ(GetModuleHandleW(L"xinput1_1.dll"), nullptr);
  garder_modules_manettes();
  EXPECT_EQ(GetModuleHandleW(L"xinput1_1.dll"), nullptr);
}
