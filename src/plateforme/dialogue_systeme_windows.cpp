#ifdef _WIN32

#include "plateforme/dialogue_systeme.h"

#include "plateforme/win32.h"

#include <shobjidl.h>

#include <string>

#include "plateforme/systeme.h"

namespace {

std::wstring large(const std::string& texte) { return texte_large(texte); }

// Releases a COM interface when it goes out of scope.
template <class T>
struct Interface {
  T* p = nullptr;
  ~Interface() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

// COM for the calling thread, for the life of the object.
struct InitialisationCom {
  HRESULT hr;
  InitialisationCom() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~InitialisationCom() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

Erreur echec_com(HRESULT hr) { return Erreur{erreur_systeme(static_cast<int>(HRESULT_CODE(hr)))}; }

}  // namespace

Resultat<std::optional<std::filesystem::path>> dialogue_systeme(const DemandeDialogueSysteme& d) {
  InitialisationCom com;
  if (FAILED(com.hr) && com.hr != RPC_E_CHANGED_MODE) return echec_com(com.hr);
  Interface<IFileDialog> dialogue;
  const bool enregistrer = d.genre == GenreChoixChemin::Enregistrer;
  HRESULT hr = CoCreateInstance(enregistrer ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialogue.p));
  if (FAILED(hr)) return echec_com(hr);
  DWORD options = 0;
  dialogue->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (d.genre == GenreChoixChemin::Dossier) options |= FOS_PICKFOLDERS;
  if (d.genre == GenreChoixChemin::Fichier) options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
  if (enregistrer) options |= FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST;
  dialogue->SetOptions(options);
  const std::wstring titre = large(d.titre);
  dialogue->SetTitle(titre.c_str());
  std::wstring motifs, nom_filtre = large(d.nom_filtre);
  for (const auto& e : d.extensions) motifs += (motifs.empty() ? L"*." : L";*.") + large(e);
  if (d.genre != GenreChoixChemin::Dossier && !motifs.empty()) {
    COMDLG_FILTERSPEC filtre{nom_filtre.c_str(), motifs.c_str()};
    dialogue->SetFileTypes(1, &filtre);
    const std::wstring defaut = large(d.extensions.front());
    dialogue->SetDefaultExtension(defaut.c_str());
  }
  if (enregistrer && !d.nom_propose.empty()) dialogue->SetFileName(large(d.nom_propose).c_str());
  if (!d.depart.empty()) {
    Interface<IShellItem> dossier;
    if (SUCCEEDED(SHCreateItemFromParsingName(d.depart.wstring().c_str(), nullptr, IID_PPV_ARGS(&dossier.p))))
      dialogue->SetFolder(dossier.p);
  }
  hr = dialogue->Show(GetActiveWindow());
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::filesystem::path>();
  if (FAILED(hr)) return echec_com(hr);
  Interface<IShellItem> choix;
  hr = dialogue->GetResult(&choix.p);
  if (FAILED(hr)) return echec_com(hr);
  PWSTR chemin = nullptr;
  hr = choix->GetDisplayName(SIGDN_FILESYSPATH, &chemin);
  if (FAILED(hr)) return echec_com(hr);
  std::filesystem::path r(chemin);
  CoTaskMemFree(chemin);
  return std::optional<std::filesystem::path>(std::move(r));
}

#endif
