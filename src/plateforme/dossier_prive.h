// Folders that nobody else can have prepared: created new, open to their owner only (mode 0700).
// Files inside go through creer_fichier_exclusif (plateforme/fichier_exclusif.h).
#pragma once

#include <filesystem>
#include <optional>

#include "plateforme/plateforme.h"
#include "socle/resultat.h"

// Creates the folder with mode 0700 exactly; its parent must exist. Refuses any existing path, a link
// included. Failure: "Impossible de créer {} : {}" with the path and the system's error text.
Resultat<void> creer_dossier_prive(const std::filesystem::path& chemin);

// A lock held on a private folder while the object lives; the system releases it too when the process ends,
// however it ends. Another run of the program leaves a folder alone while it is locked.
struct VerrouDossier {
  PoigneeSysteme poignee = poignee_absente;
  VerrouDossier() = default;
  explicit VerrouDossier(PoigneeSysteme p) : poignee(p) {}
  VerrouDossier(VerrouDossier&& autre) noexcept;
  VerrouDossier& operator=(VerrouDossier&& autre) noexcept;
  VerrouDossier(const VerrouDossier&) = delete;
  VerrouDossier& operator=(const VerrouDossier&) = delete;
  ~VerrouDossier();
};

// Locks the folder for this process. Absent when it is not a private folder of this user (a link, another
// owner, open to the group or to others) or when another process holds its lock.
std::optional<VerrouDossier> verrouiller_dossier_prive(const std::filesystem::path& chemin);
