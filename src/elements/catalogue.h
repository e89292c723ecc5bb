// The catalogue of what can be captured from one user profile folder, in category order, and the
// measuring of an element (file count and bytes).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "elements/element.h"
#include "elements/liste_fichiers.h"

// Whose profile folder a catalogue is made of.
enum class OrigineProfil : std::uint8_t {
  Courant,       // the profile of the user running the program
  CePc,          // another profile of the running Windows
  AncienDisque,  // the profile folder of an old disk
};

// Never fails; ids are unique.
std::vector<Element> catalogue_elements(const std::filesystem::path& profil, OrigineProfil origine);

// The OneDrive folders of the profile: %OneDrive%, %OneDriveConsumer%, %OneDriveCommercial% when they
// lie in the profile, then its folders named "OneDrive…"; sorted, the same folder once.
std::vector<std::filesystem::path> racines_onedrive(const std::filesystem::path& profil);

// Sets `fichiers` and `taille` (also to 0, also when stopped part-way); online-only files and the files of
// `ecartes` count nothing.
void mesurer_element(Element& element, const std::atomic<bool>* arret_mesure,
                     const FichiersEcartes* ecartes = nullptr);
