// Elements of the capture test runs ("--essai-capture", "--essai-envoyer").
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "elements/element.h"

// The ticked elements of the profile's catalogue (taken as neither the running user's profile nor one of
// this PC), each measured; with `afficher`, one "  [{}] {} — {}" line each. `total` gets their bytes.
std::vector<Element> elements_essai(const std::filesystem::path& profil, bool afficher, std::uint64_t& total);
