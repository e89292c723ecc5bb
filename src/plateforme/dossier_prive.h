// Folders that nobody else can have prepared: created new, open to their owner only (mode 0700).
// Files inside go through creer_fichier_exclusif (plateforme/fichier_exclusif.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plateforme/arret_programme.h"
#include "plateforme/plateforme.h"
#include "socle/resultat.h"

// Creates the folder with mode 0700 exactly; its parent must exist. Refuses any existing path, a link
// included. Failure: "Impossible de créer {} : {}" with the path and the system's error text.
Resultat<void> creer_dossier_prive(const std::filesystem::path& chemin);
// The access rules creer_dossier_prive gives a folder, as the system writes them: Linux, the mode
// ("0700"); Windows, the owner and protected access list in SDDL ("O:<user>D:P(A;OICI;FA;;;<user>)").
std::string regles_dossier_prive();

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

// A private folder of plain secrets while it is in use: locked (another run's start leaves it alone) and
// registered with the end-of-program guard (a signal that ends the program erases it first).
struct DossierSecretTenu {
  VerrouDossier verrou;
  InscriptionSecret inscription;
};

// Absent when the folder cannot be locked (see verrouiller_dossier_prive).
std::optional<DossierSecretTenu> tenir_dossier_secret(const std::filesystem::path& chemin);

// A private folder of plain secrets while in use, held when it can be; one that cannot be locked is still
// registered with the end-of-program guard.
struct GardeDossierSecret {
  std::optional<DossierSecretTenu> tenu;
  InscriptionSecret inscription;  // only when not held
};
GardeDossierSecret garder_dossier_secret(const std::filesystem::path& chemin);

// The private folders that an earlier run left in `dossier` (it ended before erasing them: killed, crashed):
// those named `prefixe` followed by exactly `chiffres` lower-case hexadecimal digits that can be locked (this
// user's own, open to nobody else, held by no running program). `effacer` is called on each with its lock
// held. Links and other folders are left alone.
void pour_dossiers_prives_abandonnes(const std::filesystem::path& dossier, std::string_view prefixe,
                                     std::size_t chiffres,
                                     const std::function<void(const std::filesystem::path&)>& effacer);
