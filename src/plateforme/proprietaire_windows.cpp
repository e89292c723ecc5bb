#ifdef _WIN32

#include "plateforme/proprietaire.h"

// A Windows profile's files inherit their rights from the profile's folders: nothing to change.
std::optional<Proprietaire> proprietaire_de(const std::filesystem::path&) { return std::nullopt; }

std::optional<Proprietaire> proprietaire_autre(const std::filesystem::path&) { return std::nullopt; }

void donner_arbre_a(const std::filesystem::path&, const Proprietaire&) {}

IdentiteFichiers::IdentiteFichiers(const std::optional<Proprietaire>&) {}

IdentiteFichiers::~IdentiteFichiers() {}

#endif
