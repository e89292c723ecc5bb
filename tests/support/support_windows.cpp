#include "support/support.h"

#include <windows.h>

#include "plateforme/environnement.h"
#include "socle/utf8.h"

namespace kvt_test {

namespace {

void fixer_variable(const std::string& nom, const std::optional<std::string>& valeur) {
  const std::u16string n = utf8_vers_utf16(nom);
  if (!valeur) {
    SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(n.c_str()), nullptr);
    return;
  }
  const std::u16string v = utf8_vers_utf16(*valeur);
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(n.c_str()), reinterpret_cast<const wchar_t*>(v.c_str()));
}

std::string path_avec_faux() {
  const auto p = variable_environnement("PATH");
  return texte_natif_chemin(dossier_faux()) + ";" + p.value_or("");
}

}  // namespace

// Mounting a small disk is Linux's: never ready here.
PetitDisque::PetitDisque(std::filesystem::path d, std::uint64_t) : dossier(std::move(d)) {}

PetitDisque::~PetitDisque() = default;

VariableTemporaire::VariableTemporaire(std::string n, std::optional<std::string> valeur) : nom(std::move(n)) {
  ancienne = variable_environnement(nom);
  fixer_variable(nom, valeur);
}

VariableTemporaire::~VariableTemporaire() { fixer_variable(nom, ancienne); }

FauxProgrammes::FauxProgrammes()
    : path("PATH", path_avec_faux()),
      journal("KVT_FAUX_JOURNAL", texte_natif_chemin(dossier.chemin / "appels.log")),
      programmes(garde_programmes_faux()) {}

bool processus_termine(long pid) {
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process any more
  const bool fini = WaitForSingleObject(h, 60'000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return fini;
}

}  // namespace kvt_test
