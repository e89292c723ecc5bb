// The folder destination: writes a migration folder on a disk through partial files ".kvtpart" hashed
// as they are written; files already there (same size, time less than 2 s away) are not written again,
// and the manifest of an earlier capture there is removed before anything is.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "commun/chaine_copie.h"
#include "capture/destination.h"
#include "plateforme/fichier_partiel.h"

inline constexpr std::size_t taille_bloc_copie = 1024 * 1024;

class DestinationDossier final : public DestinationCapture {
 public:
  // The folder exists already (its creator made it).
  explicit DestinationDossier(std::filesystem::path dossier_);

  ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille, double mtime,
                                Progression& progression) override;
  Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) override;
  bool tenait_des_fichiers() const override { return deja_rempli_; }
  Resultat<void> retirer_restes(const std::vector<std::string>& prefixes,
                                const std::function<bool(const std::string&)>& garder) override;
  Resultat<std::vector<std::string>> terminer_envoi() override;
  std::optional<std::string> empreinte_existante(std::string_view rel, std::uint64_t taille, double mtime,
                                                 const std::atomic<bool>* annuler = nullptr) override;
  // Another writer into the same folder, with its own open folders and buffers.
  std::unique_ptr<DestinationCapture> autre_voie() override;

  std::filesystem::path dossier;

 private:
  // Where `rel` goes: its folder, open, and its name there.
  struct Place {
    DossierOuvert dossier;
    NomNatif nom;
  };
  // The folder is made when missing (`creer`), else a missing folder gives a failure. `rel` has
  // passed refus_joindre_chemin_relatif.
  std::variant<Place, Erreur> place(std::string_view rel, bool creer);

  // The block buffer of the already-there test (taken at its first use).
  std::unique_ptr<unsigned char[]> tampon_;
  unsigned char* tampon();
  // Files come folder by folder: the folder of the previous file, open, usually serves again.
  std::string rel_parent_;
  DossierOuvert parent_;
  // The names in that folder, read at its first already-there test, with the files written since:
  // a name not there is no copy (one reading of the folder instead of one question per file).
  std::optional<std::unordered_set<NomNatif>> noms_parent_;
  // The hashing thread and the block buffers, started at the first file.
  std::unique_ptr<ChaineCopie> chaine_;
  ChaineCopie& chaine();
  // The manifest of an earlier capture into this folder goes before the first file is written here: a
  // capture that stops leaves a folder without manifest, never one whose manifest tells of other files.
  bool manifeste_retire_ = false;
  std::optional<Erreur> retirer_manifeste_ancien();
  // The folder held something before this capture (one cut short there).
  bool deja_rempli_ = false;
};
