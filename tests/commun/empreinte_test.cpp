#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "commun/empreinte.h"
#include "support/support.h"

namespace {

// Digest that the reference tool b3sum gives for a file.
std::string empreinte_b3sum(const std::filesystem::path& chemin) {
  std::string commande = "b3sum --no-names '" + chemin.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> tube(popen(commande.c_str(), "r"), pclose);
  std::string sortie;
  char tampon[256];
  while (tube && std::fgets(tampon, sizeof tampon, tube.get())) sortie += tampon;
  while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == '\r')) sortie.pop_back();
  return sortie;
}

std::string contenu(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return s;
}

}  // namespace

TEST(Empreinte, CommeB3sum) {
  kvt_test::DossierTemporaire dossier;
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1024}, std::size_t{1} << 20,
                        (std::size_t{1} << 20) + 1, std::size_t{3} << 20}) {
    auto chemin = dossier / ("f" + std::to_string(n));
    std::string octets = contenu(n);
    kvt_test::ecrire_fichier(chemin, octets);
    std::string attendu = empreinte_b3sum(chemin);
    ASSERT_EQ(attendu.size(), 64u) << n;
    auto lu = empreinte_fichier(chemin);
    ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
    EXPECT_EQ(*lu, attendu) << n;
    EXPECT_EQ(empreinte_hex(std::string_view(octets)), attendu) << n;
    // Fed in uneven pieces.
    HacheurBlake3 h;
    for (std::size_t i = 0; i < n; i += 1000) h.ajouter(std::string_view(octets).substr(i, 1000));
    EXPECT_EQ(h.empreinte_hex(), attendu) << n;
  }
}

TEST(Empreinte, FichierIllisible) {
  kvt_test::DossierTemporaire dossier;
  struct Cas {
    std::filesystem::path chemin;
    const char* description;
  };
  std::vector<Cas> cas = {{dossier / "absent", "No such file or directory (os error 2)"},
                          {dossier.chemin, "Is a directory (os error 21)"}};
  for (const auto& c : cas) {
    auto r = empreinte_fichier(c.chemin);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.texte_erreur(), "Lecture impossible (" + c.chemin.string() + ") : " + c.description);
  }
}

TEST(Empreinte, DerivationDeCle) {
  // Published BLAKE3 test vector: input of 0 bytes, context "BLAKE3 2019-12-27 16:29:52 test vectors context".
  auto cle = deriver_cle_blake3("BLAKE3 2019-12-27 16:29:52 test vectors context", {});
  EXPECT_EQ(en_hex(cle.octets), "2cc39783c223154fea8dfb7c1b1660f2ac2dcbd1c1de8277b0b0dd39b7e50d7d");
  std::array<unsigned char, 3> matiere{1, 2, 3};
  EXPECT_NE(en_hex(deriver_cle_blake3("a", matiere).octets), en_hex(deriver_cle_blake3("b", matiere).octets));
}
