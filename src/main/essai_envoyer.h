// The capture of "--essai-envoyer", sent to a receiving PC.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "reseau/destination_reseau.h"

// Runs the capture of the kept elements into the network destination with the test options (the
// protection code is the fourth argument when there is one), then releases the destination.
Resultat<BilanCapture> capturer_et_envoyer_essai(const std::vector<Element>& elements, Progression& progression,
                                                 const std::filesystem::path& profil,
                                                 const std::vector<std::string>& arguments,
                                                 std::unique_ptr<DestinationReseau> destination);
