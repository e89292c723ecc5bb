// The capture job of the old PC: gathers the files of the ticked elements (settings files, exported
// registry keys, folders), hands each to a destination, seals the site-password files, and finishes the
// migration folder with controle.json and manifest.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/destination.h"
#include "capture/fichier_a_envoyer.h"
#include "commun/progression.h"
#include "elements/element.h"
#include "elements/manifeste.h"
#include "socle/resultat.h"

struct OptionsCapture {
  std::string mode;  // "migration" or "formatage"
  std::string client;
  std::string technicien;
  // (browser key, exported site-password CSV file)
  std::vector<std::pair<std::string, std::filesystem::path>> fichiers_mots_de_passe;
  std::optional<std::string> code_protection;
  std::uint64_t octets_liberes = 0;
  bool avec_cliches = false;
  bool supprimer_exports = false;
};

struct BilanCapture {
  Manifeste manifeste;
  std::vector<std::string> abimes;  // relative paths the destination reported damaged
  std::uint64_t nb_cliches = 0;     // volumes read through a shadow copy
};

inline constexpr const char* texte_transfert_annule = "Transfert annulé.";

// Name of a capture's temporary folder in the system's temporary folder: this prefix and 12 hexadecimal digits.
inline constexpr std::string_view prefixe_dossier_capture = "kvt_mig_";
// The temporary folders of captures that an earlier run left in `temporaire` (killed, crashed: they may hold
// Wi-Fi keys in clear): each one this user owns privately and no running program holds is erased, its files
// zero-filled. Links and other folders are left alone.
void effacer_dossiers_capture_abandonnes(const std::filesystem::path& temporaire);

// Runs on a worker thread. The caller has set `total`; the job sets the step and detail, writes the
// journal and adds to `fait` for files already at the destination; it never touches `issue` or
// `termine`. The temporary folder and every shadow copy are removed in every outcome.
Resultat<BilanCapture> executer_capture(const std::vector<Element>& elements,
                                        std::unique_ptr<DestinationCapture> destination, Progression& progression,
                                        const std::filesystem::path& dossier_profil, bool profil_courant,
                                        const OptionsCapture& options);

// The capture into the migration folder `dossier` (it exists), with the folder destination. The folder
// is held for the whole capture: while another capture runs there, it is left untouched and the capture
// fails with the text of texte_capture_en_cours.
Resultat<BilanCapture> capturer_vers_dossier(const std::vector<Element>& elements, const std::filesystem::path& dossier,
                                             Progression& progression, const std::filesystem::path& dossier_profil,
                                             bool profil_courant, const OptionsCapture& options);
std::string texte_capture_en_cours(const std::filesystem::path& dossier);

// Options of the test captures: mode "migration", client and technician "Essai", no password file, the
// given code, nothing freed, no shadow copy, nothing deleted.
OptionsCapture options_capture_essai(std::optional<std::string> code_protection);

// True when the files of `lot` may be written side by side: no two of them share a name once lower-cased,
// none has the name of a file sent before (`envoyes`, lower-cased), and none is named as another's partial
// file (its name and ".kvtpart"), which that one would take and rename over its own.
bool noms_sans_conflit(const std::vector<FichierAEnvoyer>& lot, const std::set<std::string>& envoyes);

// The relative path of a registry key's export: "registre/" + slug + "_" + short hash + ".reg".
std::string rel_export_registre(std::string_view cle);
// The first free variant of `rel` ("a/b (2).txt", "a/b (3).txt"...) for `est_pris`.
template <class F> std::string nom_libre(std::string_view rel, F&& est_pris);
std::string nom_libre_numero(std::string_view rel, unsigned numero);

template <class F> std::string nom_libre(std::string_view rel, F&& est_pris) {
  for (unsigned n = 2;; ++n) {
    std::string candidat = nom_libre_numero(rel, n);
    if (!est_pris(candidat)) return candidat;
  }
}
