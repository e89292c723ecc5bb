/*
 * Tests DestinationReseau over a connected socket pair opened with the same key at both ends: one
 * end becomes the destination, the other is read as the new PC's channel. Every file outcome is
 * checked: the whole file with its digest, a locked or other failed read reported as a source
 * error with its cause, and cancellation. Each outcome still leaves the file's announcement queued
 * until flushed. Ending the send returns the damaged-file list the peer replies with, and a file
 * sent after the peer has closed fails fatally.
 */
#include "reseau/destination_reseau.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commun/empreinte.h"
#include "support/support.h"

namespace {

using kvt_test::cle_de;

// A source that gives its bytes, then fails with the given system error when there is one.
struct SourceEssai final : SourceOctets {
  std::string contenu;
  std::optional<ErreurSysteme> erreur;
  std::size_t position = 0;
  // Copies at most the buffer's size per call; once contenu is used up it returns the error if one
  // is set, otherwise zero bytes.
  LectureBloc lire(std::span<unsigned char> tampon) override {
    // The error only comes after all the content, so the bytes are read before the failure.
    if (position == contenu.size() && erreur) return {0, erreur};
    const std::size_t n = std::min(tampon.size(), contenu.size() - position);
    std::copy_n(contenu.begin() + static_cast<std::ptrdiff_t>(position), n, tampon.begin());
    position += n;
    return {n, std::nullopt};
  }
};

TEST(DestinationReseau, IssuesDesFichiers) {
  struct Cas {
    std::string nom;
    std::optional<ErreurSysteme> erreur;
    bool annuler;
    ErreurEnvoi::Genre genre;
    std::string texte;  // the digest when the file went whole
    GenreErreur cause = GenreErreur::Autre;
  };
  // Only the failing cases check cause; "entier" takes the digest branch, where the hex digest of
  // "contenu" is compared.
  const std::vector<Cas> cas = {
      {"entier", std::nullopt, false, ErreurEnvoi::Genre::Source, empreinte_hex(std::string_view("contenu"))},
      {"fichier tenu ouvert", ErreurSysteme{32, GenreErreur::FichierVerrouille, "fichier utilisé (os error 32)"},
       false, ErreurEnvoi::Genre::Source, "fichier utilisé (os error 32)", GenreErreur::FichierVerrouille},
      {"autre échec de lecture", ErreurSysteme{5, GenreErreur::Autre, "Input/output error (os error 5)"}, false,
       ErreurEnvoi::Genre::Source, "Input/output error (os error 5)"},
      {"annulé", std::nullopt, true, ErreurEnvoi::Genre::Annule, "", GenreErreur::Annulee},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto paire = paire_sockets();
    ASSERT_TRUE(paire.ok());
    DestinationReseau destination(ouvrir_canal(std::move(paire->first), cle_de(2)));
    CanalChiffre nouveau = ouvrir_canal_nouveau_pc(std::move(paire->second), cle_de(2));
    SourceEssai source;
    source.contenu = "contenu";
    source.erreur = c.erreur;
    Progression p;
    p.annuler = c.annuler;
    // Size 7 is the length of "contenu", and the 0 is passed to empreinte_existante below as well.
    auto issue = destination.envoyer_fichier("a/b.txt", source, 7, 0, p);
    if (auto* empreinte = std::get_if<std::string>(&issue)) {
      EXPECT_EQ(*empreinte, c.texte);
    } else {
      auto& e = std::get<ErreurEnvoi>(issue);
      EXPECT_EQ(e.genre, c.genre);
      EXPECT_EQ(e.texte, c.texte);
      EXPECT_EQ(e.cause, c.cause);
    }
    EXPECT_EQ(destination.empreinte_existante("a/b.txt", 7, 0), std::nullopt);
    // A small file waits in the channel until it is flushed.
    EXPECT_EQ(octets_en_attente(nouveau.socket), 0u);
    // After the flush, the first message the new PC reads is the announcement naming the file.
    ASSERT_TRUE(vider_envoi(destination.canal).ok());
    auto annonce = recevoir_message(nouveau);
    ASSERT_TRUE(annonce.ok());
    EXPECT_EQ((*annonce)["rel"], "a/b.txt");
  }
}

TEST(DestinationReseau, FinDEnvoiEtConnexionPerdue) {
  auto paire = paire_sockets();
  ASSERT_TRUE(paire.ok());
  DestinationReseau destination(ouvrir_canal(std::move(paire->first), cle_de(3)));
  CanalChiffre nouveau = ouvrir_canal_nouveau_pc(std::move(paire->second), cle_de(3));
  ASSERT_TRUE(destination.envoyer_octets("manifest.json", std::vector<unsigned char>{'{', '}'}).ok());
  // terminer_envoi waits for the peer's "recu" reply, so the peer must run on its own thread.
  std::thread nouveau_pc([&] {
    // The file's data frame is no message: read on until "fin" (a few frames at most).
    for (int i = 0; i < 10; ++i) {
      auto m = recevoir_message(nouveau);
      if (m && (*m)["t"] == "fin") break;
    }
    (void)envoyer_texte_message(nouveau, R"({"abimes":["x"],"t":"recu"})");
    nouveau.socket.fermer();
  });
  auto abimes = destination.terminer_envoi();
  nouveau_pc.join();
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  EXPECT_EQ(*abimes, std::vector<std::string>{"x"});
  // Enough bytes to be sent at once.
  SourceEssai source;
  source.contenu = std::string(300'000, 'x');
  Progression p;
  auto issue = destination.envoyer_fichier("c", source, source.contenu.size(), 0, p);
  ASSERT_TRUE(std::holds_alternative<ErreurEnvoi>(issue));
  EXPECT_EQ(std::get<ErreurEnvoi>(issue).genre, ErreurEnvoi::Genre::Fatale);
  // rfind at position 0 checks that the text starts with this prefix.
  EXPECT_EQ(std::get<ErreurEnvoi>(issue).texte.rfind("Transfert interrompu : ", 0), 0u);
}

}  // namespace
