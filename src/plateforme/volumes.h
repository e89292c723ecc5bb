// Drives and free space: the drive letters present with their root and kind (GetLogicalDrives and
// GetDriveTypeW on Windows; none on a system without drive letters), and the free bytes of a volume.
// Tests put their own answers in place with `fixer_fournisseur_volumes`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "plateforme/fournisseur.h"
#include "socle/resultat.h"

enum class TypeLecteur { Inconnu, SansRacine, Amovible, Fixe, Reseau, Cdrom, Ram };

struct Lecteur {
  char lettre = 'C';
  std::filesystem::path racine;  // "C:\" on Windows
  TypeLecteur type = TypeLecteur::Inconnu;
};

struct FournisseurVolumes {
  std::function<std::vector<Lecteur>()> lecteurs;
  std::function<Resultat<std::uint64_t>(const std::filesystem::path&)> espace_libre;
};

// The drives present, in letter order.
std::vector<Lecteur> lecteurs_presents();
// Bytes free for the caller on the volume holding the path.
Resultat<std::uint64_t> espace_libre(const std::filesystem::path& chemin);

GardeFournisseur<FournisseurVolumes> fixer_fournisseur_volumes(FournisseurVolumes f);
