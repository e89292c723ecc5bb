// The network destination of a capture: the old PC's end of the encrypted channel, paired with the new
// PC; every file goes over it but a name the new PC would refuse, and the end exchanges "fin" and "recu".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/destination.h"
#include "reseau/canal.h"
#include "reseau/envoi.h"

class DestinationReseau final : public DestinationCapture {
 public:
  explicit DestinationReseau(CanalChiffre canal_, ReglagesEnvoi reglages_ = {})
      : canal(std::move(canal_)), reglages(reglages_) {
    differer_envoi(canal);  // many small files each take a fraction of a system call
  }

  ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille, double mtime,
                                Progression& progression) override;
  Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) override;
  // Small files are read and digested on other threads; this one encrypts and sends.
  bool prend_fichiers_lus() const override { return true; }
  ResultatEnvoi envoyer_lu(std::string_view rel, std::span<const unsigned char> octets, const std::string& empreinte,
                           double mtime, Progression& progression) override;
  // Its frames, in clear, built on the reading thread.
  bool preparer_lu(std::string_view rel, std::span<const unsigned char> octets, const std::string& empreinte,
                   double mtime, std::vector<unsigned char>& pret) const override;
  ResultatEnvoi envoyer_pret(std::span<const unsigned char> pret, const std::string& empreinte,
                             Progression& progression) override;
  Resultat<std::vector<std::string>> terminer_envoi() override;
  // The small frames that wait in the channel are sent: the new PC does not wait for them while the
  // capture prepares the next element.
  Resultat<void> transmettre() override;
  // Over the network every file is sent.
  std::optional<std::string> empreinte_existante(std::string_view rel, std::uint64_t taille, double mtime,
                                                 const std::atomic<bool>* annuler = nullptr) override;

  CanalChiffre canal;  // released with the destination: socket closed, keys zeroed
  ReglagesEnvoi reglages;
};
