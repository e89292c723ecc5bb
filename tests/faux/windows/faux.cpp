// A stand-in for the system tools of the Windows tests, and the child program of the process tests: one
// program copied under each tool's name, answering as the shell fake of that name in tests/faux does, so
// that one test text serves both systems. Its role is its own name (without ".exe"), or KVT_FAUX_ROLE.
//
// Every role appends one line to the file named by KVT_FAUX_JOURNAL: the shell fake's name ("winget.exe",
// "reg"), then each argument, all separated by '|', in UTF-8. The canned answers come from the folder named
// by KVT_FAUX_SORTIES, chosen as the shell fake chooses them (the comment of each role below).
// A tool without a role of its own answers ROLE.txt on standard output, ROLE.err on standard error and the
// number in ROLE.code as exit code (0 without it).
//
// Where a shell fake runs an `.effet` file through sh, this one copies instead: when the PowerShell answer
// <word>.sortie is chosen, every file of the folder powershell/<word>.fichiers/ is copied into
// KVT_FAUX_SORTIES (the shell fake does the same).
//
// Held call (ProgrammeRetenu): when the file "retenu" lies beside the program, its first call creates
// "appele" in the folder that file names (empty: its own) and waits until "libre" appears there; later
// calls, and every call once "libre" exists, answer at once.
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
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::wstring>;  // without the program's own name

std::string utf8(const std::wstring& texte) {
  if (texte.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), r.data(), n, nullptr, nullptr);
  return r;
}

std::wstring utf16(const std::string& texte) {
  if (texte.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring r(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), r.data(), n);
  return r;
}

std::wstring variable(const wchar_t* nom) {
  std::wstring tampon(32768, L'\0');
  const DWORD n = GetEnvironmentVariableW(nom, tampon.data(), 32768);
  return n > 0 && n < 32768 ? tampon.substr(0, n) : std::wstring();
}

bool fin_sans_casse(const std::wstring& texte, const wchar_t* fin) {
  const std::size_t n = wcslen(fin);
  return texte.size() >= n && _wcsicmp(texte.c_str() + texte.size() - n, fin) == 0;
}

std::wstring sans_exe(std::wstring nom) {
  if (nom.size() > 4 && fin_sans_casse(nom, L".exe")) nom.resize(nom.size() - 4);
  return nom;
}

// The last part of a path, cut at '\' or '/'.
std::wstring nom_de(const std::wstring& chemin) {
  const auto barre = chemin.find_last_of(L"\\/");
  return barre == std::wstring::npos ? chemin : chemin.substr(barre + 1);
}

std::wstring sans_suffixe(const std::wstring& nom, const std::wstring& suffixe) {
  return nom.size() >= suffixe.size() && nom.compare(nom.size() - suffixe.size(), suffixe.size(), suffixe) == 0
             ? nom.substr(0, nom.size() - suffixe.size())
             : nom;
}

void ecrire(HANDLE sortie, const std::string& octets) {
  std::size_t fait = 0;
  while (fait < octets.size()) {
    DWORD n = 0;
    if (!WriteFile(sortie, octets.data() + fait, static_cast<DWORD>(octets.size() - fait), &n, nullptr)) return;
    fait += n;
  }
}

void sortie(const std::string& octets) { ecrire(GetStdHandle(STD_OUTPUT_HANDLE), octets); }
void erreur(const std::string& octets) { ecrire(GetStdHandle(STD_ERROR_HANDLE), octets); }

bool fichier(const fs::path& p) {
  std::error_code e;
  return fs::is_regular_file(p, e);
}
bool dossier(const fs::path& p) {
  std::error_code e;
  return fs::is_directory(p, e);
}

std::optional<std::string> contenu(const fs::path& chemin) {
  if (!fichier(chemin)) return std::nullopt;
  std::ifstream f(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Prints the file when it exists; true then.
bool afficher(const fs::path& chemin, bool vers_erreur = false) {
  const auto c = contenu(chemin);
  if (!c) return false;
  vers_erreur ? erreur(*c) : sortie(*c);
  return true;
}

// An exit code as a file holds it: decimal, negative or "0x" hexadecimal, kept as 32 bits.
int code_de(const std::string& texte) {
  const char* debut = texte.c_str();
  while (*debut == ' ' || *debut == '\t') ++debut;
  const bool hexa = debut[0] == '0' && (debut[1] == 'x' || debut[1] == 'X');
  const long long v = std::strtoll(debut, nullptr, hexa ? 16 : 10);
  return static_cast<int>(static_cast<unsigned int>(v));
}

// The exit code in the file, `defaut` without it.
int code_fichier(const fs::path& chemin, int defaut = 0) {
  const auto c = contenu(chemin);
  return c ? code_de(*c) : defaut;
}

// Appends the bytes to the file under a lock: several fakes may write the same log at once.
void ajouter(const fs::path& chemin, const std::string& octets) {
  const HANDLE h = CreateFileW(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  OVERLAPPED zone{};
  zone.OffsetHigh = 0x7FFFFFFF;  // a byte far past any end: the lock guards the file, never its data
  LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &zone);
  SetFilePointer(h, 0, nullptr, FILE_END);
  ecrire(h, octets);
  UnlockFileEx(h, 0, 1, 0, &zone);
  CloseHandle(h);
}

void copier(const fs::path& source, const fs::path& cible) {
  std::error_code e;
  fs::copy_file(source, cible, fs::copy_options::overwrite_existing, e);
}

// The files of a folder in the order of their UTF-8 names' bytes (the shell's glob in the C locale).
std::vector<fs::path> fichiers_de(const fs::path& d) {
  std::vector<fs::path> r;
  std::error_code e;
  for (fs::directory_iterator it(d, e), fin; !e && it != fin; it.increment(e)) r.push_back(it->path());
  std::sort(r.begin(), r.end(),
            [](const fs::path& a, const fs::path& b) { return utf8(a.filename().wstring()) < utf8(b.filename().wstring()); });
  return r;
}

// The value of the first argument "prefixe<valeur>", empty without one.
std::wstring valeur_de(const Arguments& a, const std::wstring& prefixe) {
  std::wstring v;
  for (const auto& x : a)
    if (x.rfind(prefixe, 0) == 0) v = x.substr(prefixe.size());
  return v;
}

// The argument after the last `option`, empty without one.
std::wstring apres(const Arguments& a, const std::wstring& option) {
  std::wstring v;
  for (std::size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == option) v = a[i + 1];
  return v;
}

bool commence_par(const Arguments& a, std::initializer_list<const wchar_t*> mots) {
  std::size_t i = 0;
  for (const wchar_t* m : mots) {
    if (i >= a.size() || a[i] != m) return false;
    ++i;
  }
  return true;
}

// What every role sees: its arguments and the folder of canned answers (empty when unset).
struct Appel {
  std::wstring nom;  // the shell fake's name
  Arguments arguments;
  fs::path sorties;
  bool a_sorties() const { return !sorties.empty(); }
  fs::path f(const std::string& rel) const { return sorties / utf16(rel); }
};

// Runs the program of that name found on PATH (".exe" added) with those arguments, its outputs this one's;
// its exit code, -1 when it cannot start.
int lancer_depuis_path(const std::wstring& nom, const std::wstring& arguments) {
  const std::wstring path = variable(L"PATH");
  std::wstring trouve(MAX_PATH, L'\0');
  const DWORD n = SearchPathW(path.c_str(), nom.c_str(), L".exe", MAX_PATH, trouve.data(), nullptr);
  if (n == 0 || n >= MAX_PATH) return -1;
  trouve.resize(n);
  std::wstring ligne = L"\"" + trouve + L"\" " + arguments;
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  demarrage.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  demarrage.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  demarrage.hStdError = GetStdHandle(STD_OUTPUT_HANDLE);  // 2>&1
  PROCESS_INFORMATION infos{};
  if (!CreateProcessW(trouve.c_str(), ligne.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &demarrage, &infos))
    return -1;
  WaitForSingleObject(infos.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(infos.hProcess, &code);
  CloseHandle(infos.hThread);
  CloseHandle(infos.hProcess);
  return static_cast<int>(code);
}

DWORD processus_parent() {
  const DWORD moi = GetCurrentProcessId();
  const HANDLE liste = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (liste == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  DWORD parent = 0;
  for (BOOL ok = Process32FirstW(liste, &e); ok; ok = Process32NextW(liste, &e))
    if (e.th32ProcessID == moi) parent = e.th32ParentProcessID;
  CloseHandle(liste);
  return parent;
}

// Without a role of its own: ROLE.txt, ROLE.err, ROLE.code, else the fake's default output.
int generique(const Appel& a, const char* defaut) {
  if (!a.a_sorties() || !afficher(a.f(utf8(a.nom) + ".txt"))) sortie(defaut);
  if (a.a_sorties()) afficher(a.f(utf8(a.nom) + ".err"), true);
  return a.a_sorties() ? code_fichier(a.f(utf8(a.nom) + ".code")) : 0;
}

int cmd(const Appel& a) { return generique(a, ""); }
int icacls(const Appel& a) { return generique(a, "Successfully processed 1 files; Failed processing 0 files\n"); }
int takeown(const Appel& a) {
  return generique(a, "SUCCESS: The file (or folder) now owned by the administrators group.\n");
}
int dism(const Appel& a) { return generique(a, "The operation completed successfully.\n"); }
int tasklist(const Appel& a) {
  return generique(a,
                   "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
                   "\"Chrome.exe\",\"4120\",\"Console\",\"1\",\"152 340 K\"\r\n"
                   "\"explorer.exe\",\"2232\",\"Console\",\"1\",\"98 112 K\"\r\n"
                   "INFO: ligne sans guillemet\r\n");
}
// Ends nothing.
int taskkill(const Appel&) { return 0; }

// A volume status, or manage-bde.txt.
int manage_bde(const Appel& a) {
  if (a.a_sorties() && afficher(a.f("manage-bde.txt"))) return 0;
  sortie("Volume C: [Windows]\r\n    Percentage Encrypted: 100.0%\r\n    Protection Status:    Protection On\r\n");
  return 0;
}

// "export <key> <file> /y": a key holding "Echec" fails (1), one holding "Vide" writes nothing, any other is
// written as a small .reg text. "import <file>": a copy in reg_importes/; reg_import.code makes it fail.
// "add": the code in reg_add.code. Anything else: 0.
int reg(const Appel& a) {
  const auto& x = a.arguments;
  const std::wstring sous = x.empty() ? L"" : x[0];
  if (sous == L"export") {
    const std::wstring cle = x.size() > 1 ? x[1] : L"";
    const std::wstring cible = x.size() > 2 ? x[2] : L"";
    if (cle.find(L"Echec") != std::wstring::npos) {
      erreur("ERREUR : Le système n’a pas trouvé la clé ou la valeur de Registre spécifiée.\r\n");
      return 1;
    }
    if (cle.find(L"Vide") != std::wstring::npos) return 0;
    std::ofstream f(fs::path(cible), std::ios::binary | std::ios::trunc);
    f << "Windows Registry Editor Version 5.00\r\n\r\n[" << utf8(cle) << "]\r\n\"Valeur\"=\"1\"\r\n";
    f.close();
    if (!f) return 1;
    sortie("L’opération a réussi.\r\n");
    return 0;
  }
  if (sous == L"import") {
    const fs::path source = x.size() > 1 ? fs::path(x[1]) : fs::path();
    if (a.a_sorties() && fichier(source)) {
      std::error_code e;
      fs::create_directories(a.f("reg_importes"), e);
      copier(source, a.f("reg_importes") / source.filename());
    }
    if (a.a_sorties() && fichier(a.f("reg_import.code"))) {
      erreur("ERREUR : Erreur lors de l’accès au Registre.\r\n");
      return code_fichier(a.f("reg_import.code"));
    }
    erreur("L’opération a réussi.\r\n");
    return 0;
  }
  if (sous == L"add" && a.a_sorties()) return code_fichier(a.f("reg_add.code"));
  return 0;
}

// "wlan show profiles": two saved networks. "wlan export profile folder=<d> key=clear": copies the files
// of wifi/ into <d> (a hard link of each copy in wifi_liens/ when that folder exists); while netsh_attente
// exists, writes its parent's id into netsh_parent and waits for the test to remove netsh_attente.
// "wlan add profile filename=<f> user=all": a copy in netsh_ajoutes/; a name holding "Refus" is refused
// (netsh_refus.txt, or a message on each output; 1).
int netsh(const Appel& a) {
  const auto& x = a.arguments;
  if (commence_par(x, {L"wlan", L"show", L"profiles"})) {
    sortie("\r\nProfils sur l'interface Wi-Fi :\r\n\r\nProfils utilisateurs\r\n--------------------\r\n");
    sortie("    Profil Tous les utilisateurs : Maison\r\n    Profil Tous les utilisateurs : Atelier\r\n");
    erreur("message d'erreur ignoré\n");
    return 0;
  }
  if (commence_par(x, {L"wlan", L"export", L"profile"})) {
    const std::wstring cible = valeur_de(x, L"folder=");
    if (a.a_sorties() && dossier(a.f("wifi")) && !cible.empty()) {
      for (const auto& source : fichiers_de(a.f("wifi"))) {
        if (!fichier(source)) continue;
        const fs::path copie = fs::path(cible) / source.filename();
        copier(source, copie);
        if (dossier(a.f("wifi_liens")))
          CreateHardLinkW((a.f("wifi_liens") / source.filename()).c_str(), copie.c_str(), nullptr);
        sortie("Le profil \"" + utf8(sans_suffixe(source.filename().wstring(), L".xml")) +
               "\" est enregistré dans le fichier \"" + utf8(cible) + "\\" + utf8(source.filename().wstring()) +
               "\".\r\n");
      }
      if (fichier(a.f("netsh_attente"))) {
        std::ofstream(a.f("netsh_parent.tmp")) << processus_parent() << "\n";
        std::error_code e;
        fs::rename(a.f("netsh_parent.tmp"), a.f("netsh_parent"), e);
        while (fichier(a.f("netsh_attente"))) Sleep(50);
      }
    }
    return 0;
  }
  if (commence_par(x, {L"wlan", L"add", L"profile"})) {
    const std::wstring source = valeur_de(x, L"filename=");
    if (nom_de(source).find(L"Refus") != std::wstring::npos) {
      if (a.a_sorties() && afficher(a.f("netsh_refus.txt"))) return 1;
      sortie("\r\nLe profil est corrompu ou non valide.\r\n");
      erreur("Paramètre incorrect.\n");
      return 1;
    }
    if (a.a_sorties() && fichier(source)) {
      std::error_code e;
      fs::create_directories(a.f("netsh_ajoutes"), e);
      copier(source, a.f("netsh_ajoutes") / nom_de(source));
    }
    sortie("Le profil " + utf8(sans_suffixe(nom_de(source), L".xml")) + " est ajouté sur l'interface Wi-Fi.\r\n");
    return 0;
  }
  erreur("commande netsh inconnue\n");
  return 1;
}

// The audit's own scripts without powershell.sortie: a WMI query, the firmware script, the BitLocker script.
std::optional<int> powershell_audit(const Appel& a, const std::string& script) {
  const std::string requete = "Get-WmiObject -Class ";
  if (const auto p = script.find(requete); p != std::string::npos) {
    std::string classe;
    for (std::size_t i = p + requete.size(); i < script.size(); ++i) {
      const char c = script[i];
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) break;
      classe += c;
    }
    if (a.a_sorties() && afficher(a.f(classe + ".txt"))) return 0;
    if (classe == "Win32_ComputerSystem")
      sortie("\"Manufacturer\",\"Model\",\"TotalPhysicalMemory\",\"SystemType\"\r\n"
             "\"Faux\",\"Modele\",\"8589934592\",\"x64-based PC\"\r\n");
    else if (classe == "Win32_OperatingSystem")
      sortie("\"Caption\",\"Version\",\"BuildNumber\",\"OSArchitecture\",\"SystemDrive\"\r\n"
             "\"Microsoft Windows 11 Professionnel\",\"10.0.22631\",\"22631\",\"64 bits\",\"C:\"\r\n");
    else if (classe == "Win32_Processor")
      sortie("\"Name\",\"Manufacturer\",\"NumberOfCores\",\"NumberOfLogicalProcessors\",\"AddressWidth\",\"DataWidth\"\r\n"
             "\"Intel(R) Core(TM) i5-1135G7\",\"GenuineIntel\",\"4\",\"8\",\"64\",\"64\"\r\n");
    else
      sortie("\"Name\"\r\n");
    return 0;
  }
  if (script.find("firmware_type=") != std::string::npos) {
    sortie("firmware_type=UEFI\r\nsecureboot=1\r\nhiberboot=1\r\n");
    return 0;
  }
  if (script.find("manage-bde -status") != std::string::npos) {
    lancer_depuis_path(L"manage-bde", L"-status");
    return 0;
  }
  return std::nullopt;
}

// Keeps the script given after -File (powershell_script.ps1, appended to powershell_scripts.log followed
// by "----"), then answers: the first powershell/<word>.sortie (in name order) whose word the script
// holds, with <word>.erreur, <word>.fichiers/ and <word>.code; else the audit's scripts' own answers
// (without powershell.sortie); else powershell.sortie and powershell.erreur (or one fixed line on each,
// error first) and powershell.code. A script holding "Start-Sleep -Seconds 600" sleeps that long first.
int powershell(const Appel& a) {
  const std::wstring chemin = apres(a.arguments, L"-File");
  const std::optional<std::string> script = chemin.empty() ? std::nullopt : contenu(fs::path(chemin));
  if (a.a_sorties() && script) {
    copier(fs::path(chemin), a.f("powershell_script.ps1"));
    ajouter(a.f("powershell_scripts.log"), *script + "\n----\n");
  }
  if (script && script->find("Start-Sleep -Seconds 600") != std::string::npos) Sleep(600'000);

  if (a.a_sorties() && script && dossier(a.f("powershell"))) {
    for (const auto& f : fichiers_de(a.f("powershell"))) {
      const std::wstring nom = f.filename().wstring();
      if (!fin_sans_casse(nom, L".sortie") || nom.size() == 7 || !fichier(f)) continue;
      const std::wstring mot = nom.substr(0, nom.size() - 7);
      if (script->find(utf8(mot)) == std::string::npos) continue;
      const fs::path base = a.f("powershell") / mot;
      afficher(f);
      afficher(fs::path(base.wstring() + L".erreur"), true);
      const fs::path a_copier(base.wstring() + L".fichiers");
      for (const auto& g : fichiers_de(a_copier))
        if (fichier(g)) copier(g, a.sorties / g.filename());
      return code_fichier(fs::path(base.wstring() + L".code"));
    }
  }
  if (script && !(a.a_sorties() && fichier(a.f("powershell.sortie"))))
    if (const auto code = powershell_audit(a, *script)) return *code;

  if (!a.a_sorties() || !afficher(a.f("powershell.erreur"), true)) erreur("erreur powershell\n");
  if (!a.a_sorties() || !afficher(a.f("powershell.sortie"))) sortie("sortie powershell\n");
  return a.a_sorties() ? code_fichier(a.f("powershell.code")) : 0;
}

// --version: waits winget_version.attente seconds; fails while winget_version_echecs counts down; then
// winget_version.txt and winget_version.code (without the text: fails with 1). list: winget_list.txt,
// winget_list_err.txt, winget_list.code. install --id <id>: from winget_install/, <id>.txt (else
// "Installé correctement"), <id>.err, <id>.code; with <id>.attente it creates <id>.demarre after printing
// and waits until it is killed.
int winget(const Appel& a) {
  const fs::path s = a.a_sorties() ? a.sorties : fs::path(L"Z:\\nonexistent");
  const std::wstring sous = a.arguments.empty() ? L"" : a.arguments[0];
  const char* pas_enregistre = "Le package winget n'est pas encore enregistré.\n";
  if (sous == L"--version") {
    if (const auto attente = contenu(s / L"winget_version.attente"))
      Sleep(static_cast<DWORD>(std::strtod(attente->c_str(), nullptr) * 1000));
    if (const auto echecs = contenu(s / L"winget_version_echecs")) {
      const long n = std::strtol(echecs->c_str(), nullptr, 10);
      if (n > 0) {
        std::ofstream(s / L"winget_version_echecs", std::ios::binary | std::ios::trunc) << (n - 1) << "\n";
        erreur(pas_enregistre);
        return 1;
      }
    }
    if (afficher(s / L"winget_version.txt")) return code_fichier(s / L"winget_version.code");
    erreur(pas_enregistre);
    return 1;
  }
  if (sous == L"list") {
    afficher(s / L"winget_list.txt");
    afficher(s / L"winget_list_err.txt", true);
    return code_fichier(s / L"winget_list.code");
  }
  if (sous == L"install") {
    const fs::path base = s / L"winget_install" / apres(a.arguments, L"--id");
    const auto f = [&](const wchar_t* ext) { return fs::path(base.wstring() + ext); };
    if (!afficher(f(L".txt"))) sortie("Installé correctement\r\n");
    afficher(f(L".err"), true);
    if (fichier(f(L".attente"))) {
      std::ofstream(f(L".demarre"));
      Sleep(600'000);
    }
    return code_fichier(f(L".code"));
  }
  return 1;
}

struct Role {
  const wchar_t* nom;  // the shell fake's name, as the log shows it
  int (*repondre)(const Appel&);
};

const Role roles[] = {
    {L"cmd", cmd},           {L"Dism.exe", dism},         {L"icacls", icacls},   {L"manage-bde", manage_bde},
    {L"netsh", netsh},       {L"powershell", powershell}, {L"reg", reg},         {L"takeown", takeown},
    {L"taskkill", taskkill}, {L"tasklist", tasklist},     {L"winget.exe", winget},
};

// The role of a program file's name: the table's, compared without ".exe" and without case.
const Role* role_de(const std::wstring& nom) {
  for (const auto& r : roles)
    if (_wcsicmp(sans_exe(r.nom).c_str(), sans_exe(nom).c_str()) == 0) return &r;
  return nullptr;
}

// The held first call of a ProgrammeRetenu.
void attendre_liberation(const std::wstring& programme) {
  const auto retenu = contenu(fs::path(programme).parent_path() / L"retenu");
  if (!retenu) return;
  const fs::path ici = retenu->empty() ? fs::path(programme).parent_path() : fs::path(utf16(*retenu));
  if (fichier(ici / L"libre")) return;
  std::ofstream(ici / L"appele");
  while (!fichier(ici / L"libre")) Sleep(10);
}

int enfant(const Arguments& a, const std::wstring& programme) {
  const HANDLE sortie = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE erreur = GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring verbe = a.empty() ? L"" : a[0];
  if (verbe == L"arguments") {
    for (std::size_t i = 1; i < a.size(); ++i) {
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
  if (verbe == L"sorties" && a.size() > 3) {
    std::size_t n = std::wcstoull(a[1].c_str(), nullptr, 10);
    std::size_t m = std::wcstoull(a[2].c_str(), nullptr, 10);
    const std::string bloc_sortie(4096, 'o'), bloc_erreur(4096, 'e');
    while (n > 0 || m > 0) {
      const std::size_t x = n < bloc_sortie.size() ? n : bloc_sortie.size();
      ecrire(sortie, bloc_sortie.substr(0, x));
      n -= x;
      const std::size_t y = m < bloc_erreur.size() ? m : bloc_erreur.size();
      ecrire(erreur, bloc_erreur.substr(0, y));
      m -= y;
    }
    return static_cast<int>(std::wcstoul(a[3].c_str(), nullptr, 10));
  }
  if (verbe == L"dormir" && a.size() > 1) {
    Sleep(static_cast<DWORD>(std::wcstoul(a[1].c_str(), nullptr, 10) * 1000));
    return 0;
  }
  if ((verbe == L"petit-enfant" || verbe == L"laisser") && a.size() > 1) {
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
    std::ofstream(fs::path(a[1])) << infos.dwProcessId;
    CloseHandle(infos.hThread);
    CloseHandle(infos.hProcess);
    if (heritier) {
      ecrire(sortie, "fini\n");
      return 0;
    }
    Sleep(INFINITE);
    return 0;
  }
  if (verbe == L"code" && a.size() > 1) return static_cast<int>(std::wcstoul(a[1].c_str(), nullptr, 10));
  ecrire(erreur, "kvt-enfant : verbe inconnu\n");
  return 2;
}

}  // namespace

int main() {
  int n = 0;
  LPWSTR* liste = CommandLineToArgvW(GetCommandLineW(), &n);
  Arguments arguments(liste + (n > 0 ? 1 : 0), liste + n);
  LocalFree(liste);
  std::wstring programme(32768, L'\0');
  programme.resize(GetModuleFileNameW(nullptr, programme.data(), 32768));

  std::wstring nom = variable(L"KVT_FAUX_ROLE");
  if (nom.empty()) nom = sans_exe(nom_de(programme));
  const Role* role = role_de(nom);
  if (role) nom = role->nom;

  attendre_liberation(programme);

  const std::wstring journal = variable(L"KVT_FAUX_JOURNAL");
  if (!journal.empty()) {
    std::string ligne = utf8(nom);
    for (const auto& a : arguments) ligne += "|" + utf8(a);
    ajouter(fs::path(journal), ligne + "\n");
  }
  if (nom == L"kvt-enfant") return enfant(arguments, programme);

  const Appel appel{nom, arguments, fs::path(variable(L"KVT_FAUX_SORTIES"))};
  if (role) return role->repondre(appel);
  return generique(appel, "");
}
