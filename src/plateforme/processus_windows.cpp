/*
 * Windows side of child processes. Each child is created suspended by CreateProcessW, while a
 * mutex ensures only its three standard handles can be inherited. It is put into a new job object
 * before it runs, so everything it starts lands in that job. Its process and job handles are kept
 * in the Processus record. Outputs come through named pipes with an overlapped read end, which
 * lets lire_tube give up after a time-out. Waiting uses the process handle, and killing ends the
 * job and then the child. A bare program name is looked for in the system folders, then in PATH,
 * with ".exe" added.
 */
#ifdef _WIN32

#include "plateforme/processus.h"

#include "plateforme/win32.h"

#include <tlhelp32.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "plateforme/environnement.h"
#include "plateforme/interne.h"
#include "plateforme/systeme.h"
#include "plateforme/win32.h"

namespace fs = std::filesystem;

// Exit code given to the processes of a killed tree.
constexpr UINT code_arbre_tue = 1;

// Any handle other than poignee_absente is closed, then reset, so closing twice does nothing.
void Tube::fermer() {
  if (poignee != poignee_absente) CloseHandle(vers_handle(poignee));
  poignee = poignee_absente;
}

namespace {

void fermer_poignee(PoigneeSysteme& p) {
  if (p != poignee_absente) CloseHandle(vers_handle(p));
  p = poignee_absente;
}

}  // namespace

// The source keeps no handle and pid -1, so its destructor neither kills, waits nor closes
// anything.
Processus::Processus(Processus&& autre) noexcept
    : pid(std::exchange(autre.pid, -1)),
      collecte(std::exchange(autre.collecte, false)),
      poignee(std::exchange(autre.poignee, poignee_absente)),
      groupe(std::exchange(autre.groupe, poignee_absente)),
      sortie(std::move(autre.sortie)),
      erreur(std::move(autre.erreur)) {}

Processus& Processus::operator=(Processus&& autre) noexcept {
  if (this != &autre) {
    // The child this record held moves into a local whose destructor kills it, waits for it and
    // closes its handles before the other record's child is taken over.
    Processus ancien(std::move(*this));
    pid = std::exchange(autre.pid, -1);
    collecte = std::exchange(autre.collecte, false);
    poignee = std::exchange(autre.poignee, poignee_absente);
    groupe = std::exchange(autre.groupe, poignee_absente);
    sortie = std::move(autre.sortie);
    erreur = std::move(autre.erreur);
  }
  return *this;
}

Processus::~Processus() {
  // The wait needs the process handle; the two handles are closed whether or not the child was
  // waited for.
  if (poignee != poignee_absente && !collecte) {
    tuer_arbre_processus(*this);
    attendre_processus(*this);
  }
  // The job object goes without ending what still runs in it (a program opened through "start").
  fermer_poignee(poignee);
  fermer_poignee(groupe);
}

namespace {

DemarrageProcessus demarrage_echoue(DWORD code) {
  DemarrageProcessus d;
  d.echec.code_systeme = static_cast<int>(code);
  // Example: a missing folder on the program's path gives ERROR_PATH_NOT_FOUND, hence
  // ProgrammeIntrouvable.
  d.echec.genre = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? GenreErreur::ProgrammeIntrouvable
                                                                               : GenreErreur::Autre;
  d.echec.texte = erreur_systeme(static_cast<int>(code));
  return d;
}

// Handles made inheritable for one child, created and handed over while no other child starts: a child
// inherits only the three handles meant for it.
std::mutex& verrou_demarrages() {
  // As a function-local static, the mutex is built on first use, once, even with concurrent
  // callers.
  static std::mutex m;
  return m;
}

// A pipe for one output of a child: the read end, the program's, overlapped (a read can wait with a
// time-out); the write end, the child's, inheritable.
bool creer_tube(Tube& lecture, Poignee& ecriture) {
  // The process id and a counter make each name unique. FILE_FLAG_FIRST_PIPE_INSTANCE makes
  // creation fail rather than join a pipe of that name that already exists.
  static std::atomic<unsigned long> compteur{0};
  const std::wstring nom = texte_large(
      fmt::format("\\\\.\\pipe\\korvanet-{}-{}", GetCurrentProcessId(), compteur.fetch_add(1)));
  HANDLE l = CreateNamedPipeW(nom.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                              64 * 1024, 0, nullptr);
  if (l == INVALID_HANDLE_VALUE) return false;
  lecture = Tube(vers_poignee_systeme(l));
  SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // The write end is opened as the pipe's client and made inheritable through the security
  // attributes.
  ecriture = Poignee(CreateFileW(nom.c_str(), GENERIC_WRITE, 0, &heritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
  // If this open fails, the read end already sits in `lecture` and closes with the caller's Tube.
  return ecriture.valide();
}

Poignee peripherique_nul(DWORD acces) {
  SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Both sharing flags are given so the null device can be opened for reading and writing at once.
  return Poignee(CreateFileW(L"NUL", acces, FILE_SHARE_READ | FILE_SHARE_WRITE, &heritable, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The list of handles a child may inherit, for CreateProcessW.
struct ListeHeritage {
  std::vector<unsigned char> memoire;
  std::vector<HANDLE> poignees;
  LPPROC_THREAD_ATTRIBUTE_LIST liste = nullptr;

  ListeHeritage() = default;
  ListeHeritage(const ListeHeritage&) = delete;
  ListeHeritage& operator=(const ListeHeritage&) = delete;
  ~ListeHeritage() {
    if (liste) DeleteProcThreadAttributeList(liste);
  }
  bool preparer(std::initializer_list<HANDLE> heritees) {
    // Each handle once (the null device may serve twice).
    for (HANDLE h : heritees)
      if (std::find(poignees.begin(), poignees.end(), h) == poignees.end()) poignees.push_back(h);
    SIZE_T taille = 0;
    // This first call only reports the size needed; its failure is expected.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &taille);
    memoire.resize(taille);
    auto* l = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoire.data());
    if (!InitializeProcThreadAttributeList(l, 1, 0, &taille)) return false;
    liste = l;
    // The handle array must stay where it is until CreateProcessW, which is why it is a member.
    return UpdateProcThreadAttribute(liste, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, poignees.data(),
                                     poignees.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
};

bool a_une_extension(const fs::path& chemin) { return chemin.has_extension(); }

bool fichier_regulier(const fs::path& chemin) {
  const DWORD a = GetFileAttributesW(chemin.c_str());
  // Anything that exists and is not a folder counts, whatever its kind.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file itself, or with ".exe" added when the name has no extension.
std::optional<fs::path> programme_dans(const fs::path& candidat) {
  // Example: "run.bat" is checked as it is, while "tool" is checked only as "tool.exe".
  if (a_une_extension(candidat)) {
    if (fichier_regulier(candidat)) return candidat;
    return std::nullopt;
  }
  fs::path exe = candidat;
  exe += L".exe";
  if (fichier_regulier(exe)) return exe;
  return std::nullopt;
}

fs::path dossier_systeme(UINT (*lire)(LPWSTR, UINT)) {
  wchar_t tampon[MAX_PATH + 1];
  const UINT n = lire(tampon, MAX_PATH + 1);
  // A result above MAX_PATH is the size needed, not a length, and 0 is a failure; both give an
  // empty path, which is left out.
  if (n == 0 || n > MAX_PATH) return {};
  return fs::path(std::wstring(tampon, n));
}

UINT lire_dossier_systeme(LPWSTR t, UINT n) { return GetSystemDirectoryW(t, n); }
UINT lire_dossier_windows(LPWSTR t, UINT n) { return GetWindowsDirectoryW(t, n); }

}  // namespace

std::vector<fs::path> dossiers_programmes_systeme() {
  std::vector<fs::path> dossiers;
  for (auto lire : {lire_dossier_systeme, lire_dossier_windows}) {
    fs::path d = dossier_systeme(lire);
    if (!d.empty()) dossiers.push_back(std::move(d));
  }
  return dossiers;
}

std::optional<fs::path> chercher_pour_lancer(std::string_view nom, const std::vector<fs::path>& premiers) {
  const fs::path chemin = chemin_utf8(nom);
  // A name holding a folder or a drive is taken as it is.
  if (nom.find_first_of("\\/:") != std::string_view::npos) return programme_dans(chemin);
  std::vector<fs::path> dossiers = premiers;
  if (auto path = dossiers_path())
    for (auto& d : *path)
      if (!d.empty()) dossiers.push_back(std::move(d));
  for (const auto& d : dossiers)
    if (auto trouve = programme_dans(d / chemin)) return trouve;
  return std::nullopt;
}

DemarrageProcessus demarrer_processus(std::span<const std::string> commande, bool avec_sorties) {
  if (commande.empty()) return demarrage_echoue(ERROR_INVALID_PARAMETER);
  // A text holding a NUL byte cannot reach the child whole.
  for (const auto& t : commande)
    if (t.find('\0') != std::string::npos) return demarrage_echoue(ERROR_INVALID_PARAMETER);
  // The resolved file is passed as the application name, so CreateProcessW does no search of its
  // own.
  const auto programme = chercher_programme(commande[0], RecherchePath::Lancement);
  if (!programme) return demarrage_echoue(ERROR_FILE_NOT_FOUND);
  std::wstring ligne = texte_large(ligne_de_commande_windows(commande));

  // The lock is held until the child exists, so the inheritable handles made here cannot end up in
  // a child started by another thread.
  std::lock_guard<std::mutex> verrou(verrou_demarrages());
  Tube sortie_lecture, erreur_lecture;
  Poignee sortie_ecriture, erreur_ecriture;
  Poignee entree = peripherique_nul(GENERIC_READ);
  if (!entree.valide()) return demarrage_echoue(GetLastError());
  if (avec_sorties) {
    if (!creer_tube(sortie_lecture, sortie_ecriture)) return demarrage_echoue(GetLastError());
    if (!creer_tube(erreur_lecture, erreur_ecriture)) return demarrage_echoue(GetLastError());
  } else {
    sortie_ecriture = peripherique_nul(GENERIC_WRITE);
    if (!sortie_ecriture.valide()) return demarrage_echoue(GetLastError());
  }
  // Without pipes, standard error shares the null device handle of standard output.
  HANDLE erreur_enfant = avec_sorties ? erreur_ecriture.get() : sortie_ecriture.get();

  // The child and every program it starts stay in one job object: killing the job reaches them all.
  Poignee travail(CreateJobObjectW(nullptr, nullptr));
  if (!travail.valide()) return demarrage_echoue(GetLastError());

  ListeHeritage heritage;
  STARTUPINFOEXW demarrage{};
  demarrage.StartupInfo.cb = sizeof demarrage;
  demarrage.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  demarrage.StartupInfo.hStdInput = entree.get();
  demarrage.StartupInfo.hStdOutput = sortie_ecriture.get();
  demarrage.StartupInfo.hStdError = erreur_enfant;
  // A suspended child runs no code until it is in the job, so nothing it starts can escape the
  // job.
  DWORD drapeaux = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
  // If the list cannot be prepared, the child is created without it.
  if (heritage.preparer({entree.get(), sortie_ecriture.get(), erreur_enfant})) {
    demarrage.lpAttributeList = heritage.liste;
    drapeaux |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION infos{};
  if (!CreateProcessW(programme->c_str(), ligne.data(), nullptr, nullptr, TRUE, drapeaux, nullptr, nullptr,
                      &demarrage.StartupInfo, &infos))
    return demarrage_echoue(GetLastError());
  Poignee processus(infos.hProcess);
  Poignee fil(infos.hThread);
  if (!AssignProcessToJobObject(travail.get(), processus.get())) {
    const DWORD code = GetLastError();
    // A child that could not join the job is ended while still suspended, and waited for, so no
    // stray process is left.
    TerminateProcess(processus.get(), code_arbre_tue);
    WaitForSingleObject(processus.get(), INFINITE);
    return demarrage_echoue(code);
  }
  ResumeThread(fil.get());

  DemarrageProcessus d;
  d.processus.emplace();
  d.processus->pid = static_cast<long>(infos.dwProcessId);
  // lacher hands the handles over, so the local Poignee objects do not close them.
  d.processus->poignee = vers_poignee_systeme(processus.lacher());
  d.processus->groupe = vers_poignee_systeme(travail.lacher());
  d.processus->sortie = std::move(sortie_lecture);
  d.processus->erreur = std::move(erreur_lecture);
  return d;
}

namespace {

EtatProcessus attente(Processus& p, DWORD delai) {
  if (p.poignee == poignee_absente || p.collecte) return {};
  const HANDLE h = vers_handle(p.poignee);
  // Delay 0 polls and INFINITE waits. Any result other than an end leaves collecte false.
  const DWORD r = WaitForSingleObject(h, delai);
  if (r == WAIT_TIMEOUT) return {Etat::EnCours, 0};
  DWORD code = 0;
  if (r != WAIT_OBJECT_0 || !GetExitCodeProcess(h, &code)) return {};
  p.collecte = true;
  // The exit code comes as the process gave it, with no 128 + signal mapping; a killed tree gives
  // code_arbre_tue.
  return {Etat::Termine, static_cast<std::int32_t>(code)};
}

}  // namespace

// Another user's session is not reached from here: the program's own user.
DemarrageProcessus demarrer_processus_pour(const UtilisateurEnfant&, std::span<const std::string> commande) {
  // The user is ignored and the child starts with both pipes, as for the program itself.
  return demarrer_processus(commande);
}

std::optional<std::filesystem::path> bus_de_session(std::uint32_t) { return std::nullopt; }

EtatProcessus interroger_processus(Processus& p) { return attente(p, 0); }

EtatProcessus attendre_processus(Processus& p) { return attente(p, INFINITE); }

bool tuer_arbre_processus(Processus& p) {
  bool fait = false;
  // TerminateJobObject ends every process in the job, including those the child started.
  if (p.groupe != poignee_absente) fait = TerminateJobObject(vers_handle(p.groupe), code_arbre_tue) != 0;
  // The child itself too, until collected: it is ours whatever became of its job.
  if (!p.collecte && p.poignee != poignee_absente && TerminateProcess(vers_handle(p.poignee), code_arbre_tue))
    fait = true;
  return fait;
}

void abandonner_processus(Processus& p) {
  // Windows keeps no ended process for its parent to collect: the handles are let go, the child runs on.
  if (p.poignee == poignee_absente || p.collecte) return;
  // Closing the handles leaves the child running. With poignee absent, the record's destructor no
  // longer waits. collecte stays false.
  fermer_poignee(p.poignee);
  fermer_poignee(p.groupe);
  p.pid = -1;
}

Lecture lire_tube(Tube& tube, std::span<char> tampon, int delai_ms) {
  if (!tube.ouvert()) return {IssueLecture::Echec, 0};
  const HANDLE h = vers_handle(tube.poignee);
  // A manual-reset event per call signals when the overlapped read completes.
  Poignee evenement(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!evenement.valide()) return {IssueLecture::Echec, 0};
  OVERLAPPED o{};
  o.hEvent = evenement.get();
  DWORD lus = 0;
  // The request is capped at 1 GiB so it fits a DWORD.
  const DWORD demande = static_cast<DWORD>(std::min<std::size_t>(tampon.size(), 1u << 30));
  BOOL fait = ReadFile(h, tampon.data(), demande, &lus, &o);
  DWORD code = fait ? ERROR_SUCCESS : GetLastError();
  if (code == ERROR_IO_PENDING) {
    // A negative delai_ms waits without limit.
    const DWORD r = WaitForSingleObject(o.hEvent, delai_ms < 0 ? INFINITE : static_cast<DWORD>(delai_ms));
    // Nothing yet: the read is given up (what it got meanwhile still counts).
    if (r == WAIT_TIMEOUT) CancelIoEx(h, &o);
    // With TRUE, GetOverlappedResult waits until the read or its cancel has completed, so the
    // buffer and `o` are no longer used once this returns.
    fait = GetOverlappedResult(h, &o, &lus, TRUE);
    code = fait ? ERROR_SUCCESS : GetLastError();
    if (code == ERROR_OPERATION_ABORTED) return {IssueLecture::Attente, 0};
  }
  if (code == ERROR_SUCCESS) {
    if (lus > 0) return {IssueLecture::Donnees, lus};
    // A read that succeeds with zero bytes is treated as nothing yet.
    return {IssueLecture::Attente, 0};
  }
  // Each of these errors means the pipe's writers are gone.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF || code == ERROR_PIPE_NOT_CONNECTED)
    return {IssueLecture::Fin, 0};
  // The bytes read before ERROR_MORE_DATA are still returned as data.
  if (code == ERROR_MORE_DATA) return {IssueLecture::Donnees, lus};
  return {IssueLecture::Echec, 0};
}

Resultat<void> lancer_sans_attendre(std::span<const std::string> commande) {
  auto d = demarrer_processus(commande, false);
  if (!d.processus) return Erreur{d.echec.texte};
  // Nothing is left to collect on Windows, so the handles are simply let go.
  abandonner_processus(*d.processus);
  return succes();
}

void parcourir_programmes(const std::function<void(long, std::string)>& fn) {
  Poignee instantane(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!instantane.valide()) return;
  PROCESSENTRY32W entree{};
  entree.dwSize = sizeof entree;
  for (BOOL suite = Process32FirstW(instantane.get(), &entree); suite;
       suite = Process32NextW(instantane.get(), &entree)) {
    // Process id 0 is skipped as the idle process, which has no program to report.
    if (entree.th32ProcessID == 0) continue;  // the idle process
    // szExeFile holds the executable's file name without its folder.
    fn(static_cast<long>(entree.th32ProcessID), texte_etroit(entree.szExeFile));
  }
}

bool demander_fin_programme(long pid) {
  // Windows has no request to end for a program without a window: it is ended.
  Poignee p(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid)));
  // The process must be opened with terminate access. False when it cannot be opened or ended. The
  // program ends with code_arbre_tue.
  return p.valide() && TerminateProcess(p.get(), code_arbre_tue);
}

#endif
