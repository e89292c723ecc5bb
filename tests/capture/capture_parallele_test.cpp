// Many small files go to a migration folder on a few threads: the folder, controle.json, the manifest and
// the journal are those of a capture made one file at a time, and every guarantee of a copy holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "capture/capture.h"
#include "capture/destination_dossier.h"
#include "capture/capture_parallele_essai.h"
#include "capture/outils_capture.h"
#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::b3sum;
using kvt_test::CaptureDeTest;
using kvt_test::copies_exactes;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::octets_pseudo_aleatoires;

namespace {

// A profile folder "D" of `n` small files in ten sub-folders, sizes from 0 to about 20 KiB (every fifth
// one empty), with two larger files among them.
void arbre_petits_fichiers(const fs::path& profil, int n) {
  for (int i = 0; i < n; ++i) {
    const std::size_t taille = static_cast<std::size_t>((i * 7919) % 20000) * (i % 5 == 0 ? 0 : 1);
    ecrire_fichier(profil / "D" / ("s" + std::to_string(i % 10)) / ("f_" + std::to_string(i) + ".dat"),
                   octets_pseudo_aleatoires(taille, static_cast<unsigned>(i)));
    fixer_date_ecriture(profil / "D" / ("s" + std::to_string(i % 10)) / ("f_" + std::to_string(i) + ".dat"),
                        1500000000.25 + i);
  }
  ecrire_fichier(profil / "D/s3/gros.bin", octets_pseudo_aleatoires(3 * 1024 * 1024 + 5, 77));
  ecrire_fichier(profil / "D/s7/moyen.bin", octets_pseudo_aleatoires(1024 * 1024, 78));
}

std::string sans_date(std::string manifeste) {
  const auto debut = manifeste.find("\"date\"");
  return manifeste.erase(debut, manifeste.find('\n', debut) - debut);
}

}  // namespace

// The same capture, with files that cannot be read here and there: everything is that of a capture one
// file at a time, and the small files were read by other threads than the job's.
TEST(CaptureParallele, CommeUnFichierALaFois) {
  DossierTemporaire profil, parallele, un_par_un;
  arbre_petits_fichiers(profil.chemin, 300);
  std::mutex verrou;
  std::set<std::thread::id> lecteurs;
  const std::set<std::string> illisibles{"f_17.dat", "f_171.dat", "f_250.dat"};
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    {
      std::lock_guard<std::mutex> g(verrou);
      lecteurs.insert(std::this_thread::get_id());
    }
    if (illisibles.contains(texte_chemin(chemin.filename()))) return ErreurSysteme{13, GenreErreur::Autre, "refusé (os error 13)"};
    return ouvrir_lecture_systeme(chemin);
  });

  CaptureDeTest a, b;
  a.capturer(profil.chemin, std::make_unique<DestinationDossier>(parallele.chemin));
  ASSERT_TRUE(a.bilan.ok()) << a.bilan.texte_erreur();
  {
    std::lock_guard<std::mutex> g(verrou);
    lecteurs.erase(std::this_thread::get_id());
    EXPECT_FALSE(lecteurs.empty());  // small files read away from the job's thread
  }
  b.capturer(profil.chemin, std::make_unique<kvt_test::DestinationDossierSeule>(un_par_un.chemin));
  ASSERT_TRUE(b.bilan.ok()) << b.bilan.texte_erreur();

  EXPECT_EQ(lire_fichier(parallele / "controle.json"), lire_fichier(un_par_un / "controle.json"));
  EXPECT_EQ(sans_date(lire_fichier(parallele / "manifest.json")), sans_date(lire_fichier(un_par_un / "manifest.json")));
  EXPECT_EQ(a.p.journal.lire(), b.p.journal.lire());
  ASSERT_EQ(a.p.journal.lire().size(), 3u);
  EXPECT_TRUE(a.p.journal.lire()[0].starts_with("fichiers/Documents/")) << a.p.journal.lire()[0];
  EXPECT_EQ(a.p.fait.load(), b.p.fait.load());
  EXPECT_EQ(a.bilan->manifeste.elements[0].fichiers, 299u);

  auto controle = lire_controle(parallele.chemin);
  ASSERT_TRUE(controle);
  for (const char* rel : {"fichiers/Documents/s3/gros.bin", "fichiers/Documents/s4/f_14.dat",
                          "fichiers/Documents/s0/f_20.dat", "fichiers/Documents/s9/f_299.dat"})
    EXPECT_EQ(controle->at(rel), b3sum(parallele / rel)) << rel;
  for (const auto& [rel, empreinte] : *controle) {
    EXPECT_NEAR(taille_et_date(parallele / rel)->mtime, taille_et_date(profil / "D" / rel.substr(19))->mtime, 1e-6)
        << rel;
  }
  EXPECT_TRUE(kvt_test::chemins_partiels(parallele.chemin).empty());
}

// Stopped while small files go side by side: the job says so, writes neither controle.json nor the
// manifest, leaves no partial file, and every file under its final name is whole.
TEST(CaptureParallele, AnnulationAuMilieu) {
  DossierTemporaire profil, migration;
  arbre_petits_fichiers(profil.chemin, 400);
  CaptureDeTest c;
  std::atomic<int> ouverts{0};
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    if (++ouverts == 120) c.p.annuler = true;
    return ouvrir_lecture_systeme(chemin);
  });
  c.capturer(profil.chemin, std::make_unique<DestinationDossier>(migration.chemin));
  ASSERT_FALSE(c.bilan.ok());
  EXPECT_EQ(c.bilan.texte_erreur(), "Transfert annulé.");
  EXPECT_FALSE(fs::exists(migration / "manifest.json"));
  EXPECT_FALSE(fs::exists(migration / "controle.json"));
  EXPECT_TRUE(kvt_test::chemins_partiels(migration.chemin).empty());
  copies_exactes(profil.chemin, migration.chemin);
}

// A second capture into the same folder finds every file there and writes none again.
TEST(CaptureParallele, RepriseSansRecopie) {
  DossierTemporaire profil, migration;
  arbre_petits_fichiers(profil.chemin, 200);
  CaptureDeTest premiere;
  premiere.capturer(profil.chemin, std::make_unique<DestinationDossier>(migration.chemin));
  ASSERT_TRUE(premiere.bilan.ok()) << premiere.bilan.texte_erreur();
  auto inodes = [&] {
    std::map<fs::path, std::optional<std::uint64_t>> r;
    for (auto& e : fs::recursive_directory_iterator(migration / "fichiers")) r[e.path()] = kvt_test::identite_fichier(e.path());
    return r;
  };
  const auto avant = inodes();
  const std::string controle = lire_fichier(migration / "controle.json");
  CaptureDeTest seconde;
  seconde.capturer(profil.chemin, std::make_unique<DestinationDossier>(migration.chemin));
  ASSERT_TRUE(seconde.bilan.ok()) << seconde.bilan.texte_erreur();
  EXPECT_EQ(inodes(), avant);
  EXPECT_EQ(lire_fichier(migration / "controle.json"), controle);
  EXPECT_EQ(seconde.p.fait.load(), premiere.p.fait.load());
}

namespace {

// What a destination that takes files read ahead saw (it goes with the capture).
struct Releve {
  std::thread::id fil_du_travail = std::this_thread::get_id();
  std::atomic<int> lus{0};              // files delivered read
  std::atomic<int> hors_du_travail{0};  // deliveries away from the job's thread
  std::atomic<int> empreintes_fausses{0};
  std::atomic<int>* ouverts = nullptr;  // files opened so far, when counted
  std::atomic<int> livres{0};
  int avance_max = 0;  // the most files opened and not yet delivered
};

// A destination that takes small files read ahead, as the network does, writing to a folder: it
// notes what a network destination relies on.
struct DestinationFichiersLus final : DestinationCapture {
  DestinationDossier dossier;
  Releve& r;
  DestinationFichiersLus(fs::path d, Releve& releve) : dossier(std::move(d)), r(releve) {}
  void livre() {
    if (std::this_thread::get_id() != r.fil_du_travail) r.hors_du_travail += 1;
    if (r.ouverts) r.avance_max = std::max(r.avance_max, r.ouverts->load() - r.livres.load());
    r.livres += 1;
  }
  ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille, double mtime,
                                Progression& p) override {
    livre();
    return dossier.envoyer_fichier(rel, source, taille, mtime, p);
  }
  bool prend_fichiers_lus() const override { return true; }
  ResultatEnvoi envoyer_lu(std::string_view rel, std::span<const unsigned char> octets, const std::string& empreinte,
                           double mtime, Progression& p) override {
    r.lus += 1;
    if (empreinte_hex(octets) != empreinte) r.empreintes_fausses += 1;
    return DestinationCapture::envoyer_lu(rel, octets, empreinte, mtime, p);  // through envoyer_fichier
  }
  Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) override {
    return dossier.envoyer_octets(rel, octets);
  }
  Resultat<std::vector<std::string>> terminer_envoi() override { return dossier.terminer_envoi(); }
  std::optional<std::string> empreinte_existante(std::string_view, std::uint64_t, double,
                                                 const std::atomic<bool>* = nullptr) override {
    return std::nullopt;
  }
};

// A source that gives more bytes than its file held when it was listed.
struct SourceQuiGrandit final : SourceOctets {
  std::string octets;
  std::size_t position = 0;
  LectureBloc lire(std::span<unsigned char> tampon) override {
    const std::size_t n = std::min(tampon.size(), octets.size() - position);
    std::memcpy(tampon.data(), octets.data() + position, n);
    position += n;
    return {n, std::nullopt};
  }
};

}  // namespace

// A destination that takes files read ahead: small files are read and digested on other threads, all
// are delivered on the job's thread in the list's order, and the migration folder, controle.json, the
// manifest, the journal and the progress are those of a capture one file at a time, with unreadable
// files and a file grown past a small one since it was listed.
TEST(CaptureParallele, FichiersLusDAvanceCommeUnParUn) {
  DossierTemporaire profil, par_lus, un_par_un;
  arbre_petits_fichiers(profil.chemin, 300);
  const std::set<std::string> illisibles{"f_17.dat", "f_171.dat", "f_250.dat"};
  const std::string grandi = octets_pseudo_aleatoires(600 * 1024, 5);
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    if (illisibles.contains(texte_chemin(chemin.filename()))) return ErreurSysteme{13, GenreErreur::Autre, "refusé (os error 13)"};
    if (chemin.filename() == "f_42.dat") {
      auto source = std::make_unique<SourceQuiGrandit>();
      source->octets = grandi;
      return source;
    }
    return ouvrir_lecture_systeme(chemin);
  });

  CaptureDeTest a, b;
  Releve d;
  auto destination = std::make_unique<DestinationFichiersLus>(par_lus.chemin, d);
  a.capturer(profil.chemin, std::move(destination));
  ASSERT_TRUE(a.bilan.ok()) << a.bilan.texte_erreur();
  b.capturer(profil.chemin, std::make_unique<kvt_test::DestinationDossierSeule>(un_par_un.chemin));
  ASSERT_TRUE(b.bilan.ok()) << b.bilan.texte_erreur();

  EXPECT_GE(d.lus.load(), 290);  // the small ones that could be read
  EXPECT_EQ(d.hors_du_travail.load(), 0);
  EXPECT_EQ(d.empreintes_fausses.load(), 0);
  EXPECT_EQ(lire_fichier(par_lus / "controle.json"), lire_fichier(un_par_un / "controle.json"));
  EXPECT_EQ(sans_date(lire_fichier(par_lus / "manifest.json")), sans_date(lire_fichier(un_par_un / "manifest.json")));
  EXPECT_EQ(a.p.journal.lire(), b.p.journal.lire());
  EXPECT_EQ(a.p.journal.lire().size(), 3u);
  EXPECT_EQ(a.p.fait.load(), b.p.fait.load());
  EXPECT_EQ(lire_fichier(par_lus / "fichiers/Documents/s2/f_42.dat"), grandi);
  const auto controle = lire_controle(par_lus.chemin);
  ASSERT_TRUE(controle);
  for (const auto& [rel, empreinte] : *controle)
    EXPECT_NEAR(taille_et_date(par_lus / rel)->mtime, taille_et_date(un_par_un / rel)->mtime, 1e-6) << rel;
  EXPECT_TRUE(kvt_test::chemins_partiels(par_lus.chemin).empty());
}

// Files read ahead wait in memory for their turn: however fast the readers, only so many are read
// ahead of the one being delivered.
TEST(CaptureParallele, FichiersLusDAvanceEnNombreBorne) {
  DossierTemporaire profil, migration;
  for (int i = 0; i < 2000; ++i) ecrire_fichier(profil / "D" / ("f_" + std::to_string(i)), std::to_string(i));
  std::atomic<int> ouverts{0};
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    ouverts += 1;
    return ouvrir_lecture_systeme(chemin);
  });
  Releve d;
  auto destination = std::make_unique<DestinationFichiersLus>(migration.chemin, d);
  d.ouverts = &ouverts;
  CaptureDeTest c;
  c.capturer(profil.chemin, std::move(destination));
  ASSERT_TRUE(c.bilan.ok()) << c.bilan.texte_erreur();
  EXPECT_EQ(d.lus.load(), 2000);
  EXPECT_LE(d.avance_max, 128 + 3 * 16);
}

// Stopped while files are read ahead: the job says so, nothing is delivered after the stop, no
// partial file is left and every file under its final name is whole.
TEST(CaptureParallele, FichiersLusDAvanceAnnulation) {
  DossierTemporaire profil, migration;
  arbre_petits_fichiers(profil.chemin, 400);
  CaptureDeTest c;
  Releve d;
  auto destination = std::make_unique<DestinationFichiersLus>(migration.chemin, d);
  std::atomic<int> ouverts{0};
  auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
    if (++ouverts == 120) c.p.annuler = true;
    return ouvrir_lecture_systeme(chemin);
  });
  c.capturer(profil.chemin, std::move(destination));
  ASSERT_FALSE(c.bilan.ok());
  EXPECT_EQ(c.bilan.texte_erreur(), "Transfert annulé.");
  EXPECT_LT(d.livres.load(), 120);
  EXPECT_FALSE(fs::exists(migration / "manifest.json"));
  EXPECT_FALSE(fs::exists(migration / "controle.json"));
  EXPECT_TRUE(kvt_test::chemins_partiels(migration.chemin).empty());
  copies_exactes(profil.chemin, migration.chemin);
}
