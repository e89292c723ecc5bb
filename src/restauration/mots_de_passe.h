// Decryption of the sealed site-password files of a migration folder into a fresh private folder of the
// temporary folder (mode 0700, files 0600), for import into the browsers; shared by both restores.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commun/progression.h"
#include "restauration/bilan.h"

struct MotsDePasseDechiffres {
  std::vector<FichierMotsDePasse> fichiers;
  std::optional<std::string> a_faire;  // why nothing was decrypted (no code, no private folder)
};

// `cles` are browser keys already checked against the known browsers; nothing to do when empty. A file
// that does not open is a journal line; the plain bytes are zeroed once written. An empty private folder
// is removed.
MotsDePasseDechiffres dechiffrer_mots_de_passe(const std::filesystem::path& dossier,
                                               const std::vector<std::string>& cles,
                                               const std::optional<std::string>& code, Progression& progression);
