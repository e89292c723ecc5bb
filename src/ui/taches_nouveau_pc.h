// The window's own jobs on the new PC, each on a detached worker thread that reports only through the
// shared records it is given: the check of the software already installed (winget), the Linux package
// plan, and the check of a typed protection code against the manifest's witness.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ui/app_migration.h"

// Makes winget available when it is not (its failure text into `erreur`), then stores winget's list of the
// packages of this PC in the slot as it is (absent: winget gave none).
void tache_logiciels_installes(std::shared_ptr<Partage<std::string>> etat,
                               std::shared_ptr<Partage<std::optional<std::string>>> erreur,
                               std::shared_ptr<Partage<std::optional<ListePaquets>>> emplacement);
// The plan of the folder's software on this system, with the labels of what is already installed (the
// Flatpak applications of the owner of `maison`, the home restored into).
void tache_plan_linux(std::filesystem::path dossier, std::filesystem::path maison,
                      std::shared_ptr<Partage<std::optional<ReponsePlanLinux>>> emplacement);

// Asks for the answer for this (code, witness) pair: nothing happens when it is the pair already asked;
// otherwise the pair is recorded without an answer and a worker computes it (one worker at a time, which
// goes on with the latest pair asked until its answer matches the pair in force).
void demander_verification_code(const std::shared_ptr<Partage<VerificationCode>>& etat, const std::string& code,
                                const std::string& temoin);
// The answer for that pair, once computed; absent while it is being computed or for another pair.
std::optional<bool> reponse_verification_code(const Partage<VerificationCode>& etat, const std::string& code,
                                              const std::string& temoin);
