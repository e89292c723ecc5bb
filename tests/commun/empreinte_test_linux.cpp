#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "commun/empreinte.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace {

// Digest that the reference tool b3sum gives for a file.
std::string empreinte_b3sum(const std::filesystem::path& chemin) {
  std::string commande = "b3sum --no-names " + kvt_test::citer_shell(texte_natif_chemin(chemin));
  std::unique_ptr<FILE, int (*)(FILE*)> tube(popen(commande.c_str(), "r"), pclose);
  std::string sortie;
  char tampon[256];
  while (tube && std::fgets(tampon, sizeof tampon, tube.get())) sortie += tampon;
  while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == '\r')) sortie.pop_back();
  return sortie;
}

std::string contenu_b3sum(std::size_t n) {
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
    std::string octets = contenu_b3sum(n);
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
    EXPECT_EQ(r.texte_erreur(), "Lecture impossible (" + texte_chemin(c.chemin) + ") : " + c.description);
  }
}
