#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "commun/chaine_copie.h"
#include "commun/empreinte.h"
#include "support/support.h"

using kvt_test::DossierTemporaire;
using kvt_test::octets_pseudo_aleatoires;

namespace {

// The sizes below are taken around the buffers and the pieces read back.
constexpr std::size_t Mio = ChaineCopie::taille_tampon;


// One block of a file, written to it: hashed from a buffer of the chain, or read back from the file.
struct Bloc {
  std::size_t taille;
  bool ecrit;
};

std::string empreinte_de(const std::string& octets) {
  HacheurBlake3 h;
  h.ajouter(std::span(reinterpret_cast<const unsigned char*>(octets.data()), octets.size()));
  return h.empreinte_hex();
}

// Bytes for the blocks.
std::string octets_des(const std::vector<Bloc>& blocs, unsigned graine) {
  std::size_t total = 0;
  for (const auto& b : blocs) total += b.taille;
  return octets_pseudo_aleatoires(total, graine);
}

// The file `chemin` written block by block and its blocks handed over in order, as the copy does; its
// digest, or the read-back failure. `trop`: bytes said written beyond the last block.
std::string passer(ChaineCopie& chaine, const std::filesystem::path& chemin, const std::string& octets,
                   const std::vector<Bloc>& blocs, std::size_t trop = 0) {
  auto creation = FichierEcriture::creer(chemin);
  if (!std::holds_alternative<FichierEcriture>(creation)) return "création impossible";
  FichierEcriture& fichier = std::get<FichierEcriture>(creation);
  HacheurBlake3 hacheur;
  chaine.commencer(hacheur);
  std::size_t position = 0;
  for (const auto& b : blocs) {
    unsigned char* tampon = chaine.tampon_libre();
    const auto bloc = std::span(reinterpret_cast<const unsigned char*>(octets.data()) + position, b.taille);
    EXPECT_FALSE(fichier.ecrire(bloc));
    if (b.ecrit) {
      chaine.deposer_ecrits(fichier, position, b.taille + (&b == &blocs.back() ? trop : 0));
    } else {
      std::memcpy(tampon, bloc.data(), bloc.size());
      chaine.deposer(b.taille);
    }
    position += b.taille;
  }
  chaine.terminer();
  if (auto erreur = chaine.erreur_relecture()) return "échec";
  return hacheur.empreinte_hex();
}

}  // namespace

// Blocks read back from the written file and blocks hashed from the buffers, mixed and of every size
// around the pieces read back: the digest is the file's, file after file through one chain.
TEST(ChaineCopie, BlocsRelusEtBlocsEnMemoireDansLOrdre) {
  struct Cas {
    const char* nom;
    std::vector<Bloc> blocs;
  };
  const std::vector<Cas> cas{
      {"un bloc relu", {{3 * Mio + 7, true}}},
      {"relus de toutes tailles", {{1, true}, {Mio - 1, true}, {Mio, true}, {Mio + 1, true}, {8 * Mio, true}}},
      {"en mémoire puis relus", {{Mio, false}, {Mio / 2, false}, {5 * Mio + 3, true}, {2 * Mio, true}}},
      {"relus puis en mémoire", {{9 * Mio + 1, true}, {Mio, false}, {17, false}}},
      {"alternés", {{Mio, true}, {Mio, false}, {2 * Mio + 5, true}, {100, false}, {Mio, true}, {Mio - 3, false}}},
  };
  DossierTemporaire d;
  ChaineCopie chaine;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string octets = octets_des(c.blocs, 7);
    EXPECT_EQ(passer(chaine, d / c.nom, octets, c.blocs), empreinte_de(octets));
  }
}

// A block that cannot be read back whole (the file is shorter than said) fails the file, however far
// ahead the reading is; the next file through the chain is hashed as usual.
TEST(ChaineCopie, RelectureEnEchecPuisFichierSuivant) {
  struct Cas {
    const char* nom;
    std::vector<Bloc> blocs;
  };
  const std::vector<Cas> cas{
      {"seul bloc", {{2 * Mio, true}}},
      {"après des blocs relus", {{4 * Mio, true}, {3 * Mio, true}, {Mio + 9, true}}},
      {"après des blocs en mémoire", {{Mio, false}, {Mio, false}, {Mio, true}}},
  };
  DossierTemporaire d;
  ChaineCopie chaine;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(passer(chaine, d / (std::string(c.nom) + ".court"), octets_des(c.blocs, 3), c.blocs, 3 * Mio), "échec");
    const std::vector<Bloc> blocs_suite{{Mio, false}, {2 * Mio + 1, true}};
    const std::string suite = octets_des(blocs_suite, 9);
    EXPECT_EQ(passer(chaine, d / (std::string(c.nom) + ".suivant"), suite, blocs_suite), empreinte_de(suite));
  }
}

// Files through the chain one after the other, each of blocks from buffers only or read back only: the
// reading thread goes over the blocks from buffers too, and a slot is never given again before it has.
TEST(ChaineCopie, FichiersEnMemoireEtRelusEnAlternance) {
  DossierTemporaire d;
  ChaineCopie chaine;
  for (int i = 0; i < 400; ++i) {
    const bool relus = i % 2 == 1;
    const std::vector<Bloc> blocs{{1000 + static_cast<std::size_t>(i), relus}, {700, relus}, {300, relus}};
    const std::string octets = octets_des(blocs, static_cast<unsigned>(i));
    ASSERT_EQ(passer(chaine, d / std::to_string(i), octets, blocs), empreinte_de(octets)) << i;
  }
}
