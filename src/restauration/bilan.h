// The two records every restore passes around: what the window or a test run asks for
// (DemandeRestauration) and what a restore that was not cancelled did (BilanRestauration).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "elements/manifeste.h"
#include "paquets_linux/plan.h"
#include "plateforme/dossier_prive.h"
#include "reglages/comptes.h"

struct DemandeRestauration {
  std::filesystem::path dossier;      // the migration folder
  Manifeste manifeste;                // read from that folder
  std::vector<std::string> elements;  // ids of the elements to restore
  std::filesystem::path profil;       // target Windows profile, or Linux home
  std::optional<std::string> code;    // protection code; an empty text counts as absent
  bool profil_courant = false;        // Windows: `profil` is the profile of the user running the program
};

// One line of the result: an element restored (or not, and why), or all application settings together.
struct ElementFait {
  std::string titre;
  std::string detail;
  bool echec = false;  // nothing of the element could be restored; `detail` says why
  bool operator==(const ElementFait&) const = default;
};

// A site-password file decrypted for import into its browser.
struct FichierMotsDePasse {
  std::string navigateur;  // browser key of the manifest
  std::filesystem::path chemin;
  bool operator==(const FichierMotsDePasse&) const = default;
};

struct BilanRestauration {
  std::vector<ElementFait> faits;          // in the order of the restore
  std::vector<std::string> a_faire;        // manual follow-ups, in the order they arose
  std::vector<std::string> abimes;         // relative paths whose copy does not match controle.json
  std::vector<FichierMotsDePasse> mots_de_passe;
  std::vector<Compte> comptes;             // mail accounts to set up again (element "courriel.comptes")
  std::vector<std::string> journal;        // copy of the job's journal at the end
  // The elements asked for; those that met a failure with nothing of them restored, and those restored in
  // part; the text of the restore's first failure.
  std::size_t elements = 0;
  std::size_t elements_non_restaures = 0;
  std::size_t elements_incomplets = 0;
  std::optional<std::string> premier_echec;
  std::optional<PlanLinux> plan_paquets;   // set by the Linux restore job only
  // Held while the decrypted site-password files exist: a later run of the program erases only the folders
  // that no running program holds, and a signal that ends this one erases them first.
  std::shared_ptr<DossierSecretTenu> verrou_mots_de_passe;
};
