// Where a capture delivers its files: a migration folder on a disk or the new PC over the network.
// The capture job calls one destination from its worker thread only, and owns it for the whole job.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commun/progression.h"
#include "plateforme/flux_fichier.h"
#include "socle/resultat.h"

// Why a file was not sent (`envoyer_fichier`, and the network's sending of one file).
struct ErreurEnvoi {
  enum class Genre {
    Source,  // the source cannot be read: journalled, the capture goes on
    Fatale,  // the destination failed: the capture stops with the text
    Annule,  // `annuler` was raised during the copy
  };
  Genre genre = Genre::Source;
  std::string texte;  // empty for Annule
  // Source: FichierVerrouille when another program holds the file open (the capture then tries a shadow
  // copy of its volume).
  GenreErreur cause = GenreErreur::Autre;
};

inline ErreurEnvoi echec_source(Erreur erreur) {
  return {ErreurEnvoi::Genre::Source, std::move(erreur.texte), erreur.genre};
}
inline ErreurEnvoi echec_fatal(std::string texte) { return {ErreurEnvoi::Genre::Fatale, std::move(texte)}; }
inline ErreurEnvoi envoi_annule() { return {ErreurEnvoi::Genre::Annule, {}, GenreErreur::Annulee}; }

// The lower-case hexadecimal BLAKE3 digest of the bytes read, or the failure.
using ResultatEnvoi = std::variant<std::string, ErreurEnvoi>;

// The failure of a read of a source file: the system's text and kind (FichierVerrouille for a sharing or
// lock violation).
Erreur erreur_lecture(const ErreurSysteme& erreur);

class DestinationCapture {
 public:
  virtual ~DestinationCapture() = default;
  // Reads `source` to its end in blocks of at most 1 MiB, each handled before the next read; adds each
  // delivered block to `fait` while `annuler` is down; tests `annuler` before the first block and after
  // each one. The digest follows the bytes read, whatever `taille` said.
  virtual ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille,
                                        double mtime, Progression& progression) = 0;
  // A file built in memory (controle.json, manifest.json, sealed files): no progress, no cancel.
  virtual Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) = 0;
  // True when the destination held files before this capture (one cut short there).
  virtual bool tenait_des_fichiers() const { return false; }
  // Called once, after the last element's files, when it held files: removes the files under these relative
  // prefixes that `garder` (given the lower-cased relative path) does not keep, and the folders they leave
  // empty; links are removed, never followed.
  virtual Resultat<void> retirer_restes(const std::vector<std::string>& prefixes,
                                        const std::function<bool(const std::string&)>& garder) {
    (void)prefixes;
    (void)garder;
    return succes();
  }
  // Called once, after the last file of a capture that succeeded: the relative paths reported damaged.
  virtual Resultat<std::vector<std::string>> terminer_envoi() = 0;
  // The digest of an identical copy already at the destination, when there is one. A destination that reads
  // its copy again looks at `annuler` between blocks and gives none once it is raised.
  virtual std::optional<std::string> empreinte_existante(std::string_view rel, std::uint64_t taille, double mtime,
                                                         const std::atomic<bool>* annuler = nullptr) = 0;
  // A destination writing to the same place, for one more thread that sends files beside the job's
  // (the files of a capture are distinct); none when files go through this destination only, one at
  // a time.
  virtual std::unique_ptr<DestinationCapture> autre_voie() { return nullptr; }
  // Called before the job prepares an element (settings step, registry exports, listing: minutes, at
  // times): what the destination still holds of the files handed to it goes on its way meanwhile. A
  // failure stops the capture with its text.
  virtual Resultat<void> transmettre() { return succes(); }
  // True when small files are better read whole and digested on other threads ahead of their turn,
  // then handed here one at a time in order (envoyer_lu): a destination that takes one file at a time.
  virtual bool prend_fichiers_lus() const { return false; }
  // A file read whole beforehand, with the digest of these bytes: sent as envoyer_fichier would send
  // it (progress, cancel flag), without reading it again.
  virtual ResultatEnvoi envoyer_lu(std::string_view rel, std::span<const unsigned char> octets,
                                   const std::string& empreinte, double mtime, Progression& progression);
  // Called on a reading thread, beside others, for a file read whole: what of its sending can be done
  // there, ahead of its turn, written into `pret` (true), for envoyer_pret. False when the destination
  // makes nothing ready.
  virtual bool preparer_lu(std::string_view rel, std::span<const unsigned char> octets, const std::string& empreinte,
                           double mtime, std::vector<unsigned char>& pret) const;
  // A file made ready by preparer_lu, in its turn: sent as envoyer_lu would send it.
  virtual ResultatEnvoi envoyer_pret(std::span<const unsigned char> pret, const std::string& empreinte,
                                     Progression& progression);
};
