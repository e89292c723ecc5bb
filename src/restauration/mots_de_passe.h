// Decryption of the sealed site-password files of a migration folder into a fresh private folder of the
// temporary folder (mode 0700, files 0600), for import into the browsers; shared by both restores.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/progression.h"
#include "restauration/bilan.h"

struct MotsDePasseDechiffres {
  std::vector<FichierMotsDePasse> fichiers;
  std::shared_ptr<DossierSecretTenu> verrou;  // the private folder held, while files are in it
  std::optional<std::string> a_faire;  // why nothing was decrypted (no code, no private folder)
};

// `cles` are browser keys already checked against the known browsers; nothing to do when empty. A file
// that does not open is a journal line; the plain bytes are zeroed once written. An empty private folder
// is removed.
MotsDePasseDechiffres dechiffrer_mots_de_passe(const std::filesystem::path& dossier,
                                               const std::vector<std::string>& cles,
                                               const std::optional<std::string>& code, Progression& progression);

// Name of the private folders: this prefix and 6 hexadecimal digits.
inline constexpr std::string_view prefixe_dossier_mots_de_passe = "Korvanet-mots-de-passe-";
// The private folders of decrypted site-password files that an earlier run left in `temporaire` (ended
// before erasing them, by a crash or a kill): each file is overwritten with zeros and deleted, then the
// folder is removed when empty. Folders held by a running program, links, and folders that are not this
// user's private ones are left alone; nothing is ever removed recursively. Failures are ignored.
void effacer_mots_de_passe_abandonnes(const std::filesystem::path& temporaire);
