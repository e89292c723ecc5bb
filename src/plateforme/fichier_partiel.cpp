#include "plateforme/fichier_partiel.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The most units a name of a folder entry may hold on both systems' file systems.
constexpr std::size_t longueur_nom_max = 255;

// A unit that continues the character begun before it (a UTF-8 continuation byte, a low surrogate).
bool suite_de_caractere(NomNatif::value_type u) {
  const auto v = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<NomNatif::value_type>>(u));
  if constexpr (sizeof(NomNatif::value_type) == 1)
    return (v & 0xC0) == 0x80;
  else
    return v >= 0xDC00 && v <= 0xDFFF;
}

}  // namespace

NomNatif nom_partiel_de(const NomNatif& nom) {
  NomNatif extension;
  for (const char c : extension_partielle) extension += static_cast<NomNatif::value_type>(c);
  if (nom.size() + extension.size() <= longueur_nom_max) return nom + extension;
  // FNV-1a over the whole name: the same name always gets the same partial name, so that a later run
  // finds what an interrupted one left.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const auto u : nom) {
    h ^= static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<NomNatif::value_type>>(u));
    h *= 0x100000001b3ull;
  }
  constexpr char chiffres[] = "0123456789abcdef";
  NomNatif marque(1, static_cast<NomNatif::value_type>('~'));
  for (int decalage = 60; decalage >= 0; decalage -= 4)
    marque += static_cast<NomNatif::value_type>(chiffres[(h >> decalage) & 0xF]);
  std::size_t garde = longueur_nom_max - marque.size() - extension.size();
  while (garde > 0 && suite_de_caractere(nom[garde])) --garde;
  return nom.substr(0, garde) + marque + extension;
}

FichierPartiel::FichierPartiel(DossierOuvert dossier, NomNatif nom, NomNatif nom_partiel, FichierEcriture fichier)
    : dossier_(std::move(dossier)),
      nom_(std::move(nom)),
      nom_partiel_(std::move(nom_partiel)),
      fichier_(std::move(fichier)) {}

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer(const fs::path& cible) {
  const fs::path parent = cible.parent_path();
  auto dossier = DossierOuvert::ouvrir(parent.empty() ? fs::path(".") : parent);
  if (auto* erreur = std::get_if<ErreurSysteme>(&dossier)) return *erreur;
  return creer_dans(std::get<DossierOuvert>(dossier), cible.filename().native());
}

FichierPartiel::FichierPartiel(FichierPartiel&& autre) noexcept
    : dossier_(autre.dossier_),
      nom_(std::move(autre.nom_)),
      nom_partiel_(std::move(autre.nom_partiel_)),
      fichier_(std::move(autre.fichier_)),
      fini_(autre.fini_),
      appareil_(autre.appareil_),
      inode_(autre.inode_) {
  autre.fini_ = true;
}

FichierPartiel& FichierPartiel::operator=(FichierPartiel&& autre) noexcept {
  if (this != &autre) {
    supprimer();
    dossier_ = autre.dossier_;
    nom_ = std::move(autre.nom_);
    nom_partiel_ = std::move(autre.nom_partiel_);
    fichier_ = std::move(autre.fichier_);
    fini_ = autre.fini_;
    appareil_ = autre.appareil_;
    inode_ = autre.inode_;
    autre.fini_ = true;
  }
  return *this;
}

FichierPartiel::~FichierPartiel() { supprimer(); }

void FichierPartiel::laisser() { fini_ = true; }
