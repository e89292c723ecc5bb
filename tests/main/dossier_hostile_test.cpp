// A migration folder made hostile: each file a restore reads is, in turn, a link to /dev/zero, a named
// pipe, a folder and a 3 GB sparse file. Nothing waits, nothing reads it whole, nothing aborts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commun/progression.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "logiciels/inventaire_logiciels.h"
#include "paquets_linux/plan.h"
#include "plateforme/systeme.h"
#include "reglages/comptes_courriel.h"
#include "reglages/restaurer_imprimantes.h"
#include "restauration/mots_de_passe.h"
#include "secret/scelle.h"
#include "support/migration_essai.h"
#include "support/support.h"
#include "vers_linux/favoris.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::MigrationEssai;
using kvt_test::VariableTemporaire;

namespace {

// Far less than the 3 GB file: a reader that took it whole would pass this.
constexpr std::uint64_t octets_au_plus = std::uint64_t{1} << 30;

// The largest resident memory, in bytes, of the programs this process has run and waited for.
std::uint64_t pic_memoire_enfants() {
  rusage r{};
  ::getrusage(RUSAGE_CHILDREN, &r);
  return static_cast<std::uint64_t>(r.ru_maxrss) * 1024;
}

struct Genre {
  const char* nom;
  std::function<void(const fs::path&)> poser;
  std::string raison;     // what the reader says of it
  std::string manifeste;  // what opening the folder says of a manifest of that kind
};

const std::vector<Genre>& genres() {
  static const std::vector<Genre> g = {
      {"lien vers /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "lien symbolique refusé",
       "manifest.json refusé : c'est un lien symbolique, pas le fichier lui-même."},
      {"tube nommé", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "pas un fichier ordinaire",
       "manifest.json refusé : ce n'est pas un fichier ordinaire (tube, périphérique ou autre)."},
      {"dossier", [](const fs::path& p) { fs::create_directories(p / "dedans"); }, erreur_systeme(EISDIR),
       "manifest.json refusé : c'est un dossier, pas un fichier."},
      {"fichier creux de 3 Go",
       [](const fs::path& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t{3} << 30), 0);
         ::close(fd);
       },
       "fichier trop grand (3221225472 octets, au plus 67108864)",
       "manifest.json refusé : fichier trop grand (3,0 Go, au plus 64,0 Mo)."},
  };
  return g;
}

// Puts the hostile kind in place of the file.
void remplacer(const fs::path& chemin, const Genre& genre) {
  std::error_code e;
  fs::remove_all(chemin, e);
  fs::create_directories(chemin.parent_path());
  genre.poser(chemin);
}

const std::string profil_wifi =
    "<WLANProfile><name>Maison</name><SSIDConfig><SSID><name>Maison</name></SSID></SSIDConfig>"
    "<MSM><security><authEncryption><authentication>WPA2PSK</authentication></authEncryption>"
    "<sharedKey><keyMaterial>cle-du-wifi</keyMaterial></sharedKey></security></MSM></WLANProfile>";

// A migration folder with every settings file a restore reads.
void remplir(MigrationEssai& m) {
  m.fichier("fichiers/Documents/lettre.txt", "Bonjour");
  m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  m.fichier("reglages/comptes-courriel.json",
            R"([{"profil":"Outlook","nom":"Pro","courriel":"a@b.fr","genre":"IMAP","serveur":"imap.b.fr"}])");
  m.element("courriel.comptes", "Comptes de courriel", {"reglages/comptes-courriel.json"});
  m.fichier("reglages/imprimantes.json", R"([{"nom":"Bureau","ip":"192.0.2.10","pilote":"HP","port":"IP_1"}])");
  m.element("reglages.imprimantes", "Imprimantes", {"reglages/imprimantes.json"});
  m.fichier("reglages/fond/fond_ecran.png", "png");
  m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
  m.fichier("reglages/wifi/Wi-Fi-Maison.xml", profil_wifi);
  m.element("reglages.wifi", "Réseaux Wi-Fi", {"reglages/wifi"});
  m.fichier("reglages/logiciels.json", R"({"winget": [], "registre": [], "manuels": []})");
  m.fichier("reglages/audit-linux.json", R"({"verdict":"ok","logiciels":[]})");
  m.element("reglages.logiciels", "Logiciels", {"reglages/logiciels.json"});
  m.ecrire();
}

// Every entry of a folder, links not followed, with its kind and size.
std::map<std::string, std::string> releve(const fs::path& dossier) {
  std::map<std::string, std::string> r;
  for (auto it = fs::recursive_directory_iterator(dossier); it != fs::recursive_directory_iterator(); ++it) {
    const auto statut = it->symlink_status();
    std::string valeur = std::to_string(static_cast<int>(statut.type()));
    if (statut.type() == fs::file_type::regular) valeur += ":" + std::to_string(it->file_size());
    r[fs::relative(it->path(), dossier).generic_string()] = valeur;
  }
  return r;
}

}  // namespace

// Each reader of a migration folder's files answers with its usual fallback, without waiting on the pipe
// and without reading the endless or huge files through.
TEST(DossierHostile, LecteursSansAttenteNiExces) {
  for (const auto& genre : genres()) {
    SCOPED_TRACE(genre.nom);
    DossierTemporaire temp;
    VariableTemporaire var_temp("TMPDIR", temp.chemin.string());
    MigrationEssai m;
    remplir(m);
    m.manifeste.mots_de_passe = {"chrome"};
    m.ecrire();
    for (const char* rel : {"manifest.json", "controle.json", "reglages/comptes-courriel.json",
                            "reglages/imprimantes.json", "reglages/logiciels.json", "reglages/audit-linux.json",
                            "navigateurs/chrome/Default/Bookmarks", "secrets/motsdepasse/chrome.csv.chiffre"})
      remplacer(m / rel, genre);
    const auto lus_avant = kvt_test::octets_lus();

    auto manifeste = lire_manifeste(m.dossier.chemin);
    ASSERT_FALSE(manifeste.ok());
    EXPECT_EQ(manifeste.texte_erreur(), genre.manifeste);
    EXPECT_FALSE(lire_controle(m.dossier.chemin).has_value());
    EXPECT_TRUE(lire_comptes_courriel(m.dossier.chemin).empty());
    EXPECT_TRUE(lire_imprimantes_sauvees(m.dossier.chemin).empty());
    EXPECT_TRUE(lire_logiciels(m.dossier.chemin).manuels.empty());
    EXPECT_TRUE(plan_linux(m.dossier.chemin).empty());
    const fs::path bookmarks = m / "navigateurs/chrome/Default/Bookmarks";
    const auto page = page_de_favoris(bookmarks);
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.texte_erreur(), bookmarks.string() + " : " + genre.raison);
    Progression p;
    auto mots_de_passe = dechiffrer_mots_de_passe(m.dossier.chemin, {"chrome"}, std::string("ABCD-2345"), p);
    EXPECT_TRUE(mots_de_passe.fichiers.empty());
    // A sealed file has its own limit.
    std::string raison = genre.raison;
    if (auto i = raison.find("67108864"); i != std::string::npos)
      raison.replace(i, 8, std::to_string(taille_max_scelle));
    EXPECT_EQ(p.journal.lire(), std::vector<std::string>{"Mots de passe chrome : " + raison});

    EXPECT_LT(kvt_test::octets_lus() - lus_avant, octets_au_plus);
  }
}

// The two restore test modes over such a folder: each run ends by itself with its exit code and its
// lines (or the manifest's fault on the error output), never holds the huge or endless files in memory,
// writes nothing outside the target and changes nothing of the folder but its report pages. One test per
// mode and file, each running the program once per hostile kind.
struct EssaiHostile {
  std::string mode;
  std::string rel;
};

class DossierHostileEssais : public testing::TestWithParam<EssaiHostile> {};

TEST_P(DossierHostileEssais, RestaurerEtLinux) {
  const std::vector<std::string> pages = {"rapport-essai.html", "fiche-essai.html", "rapport-linux-essai.html"};
  const std::string& mode = GetParam().mode;
  const std::string& rel = GetParam().rel;
  for (const auto& genre : genres()) {
    SCOPED_TRACE(mode + " " + rel + " : " + genre.nom);
    kvt_test::FauxProgrammes faux;
    DossierTemporaire sorties, temp, cible;
    VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
    VariableTemporaire var_temp("TMPDIR", temp.chemin.string());
    VariableTemporaire bureau("XDG_CURRENT_DESKTOP", "GNOME");
    VariableTemporaire var_tout("KVT_TOUT", "");
    MigrationEssai m;
    remplir(m);
    remplacer(m / rel, genre);
    const auto avant = releve(m.dossier.chemin);

    // Killed after a generous deadline: a run that waits forever fails here (no exit code) instead of
    // stopping the tests.
    auto e = kvt_test::executer_programme({mode, m.dossier.chemin.string(), cible.chemin.string()},
                                          "timeout -s KILL " + std::to_string(kvt_test::delai_genereux));
    ASSERT_TRUE(e.code != 124 && e.code != 137) << "arrêté au bout de " << kvt_test::delai_genereux << " s";
    EXPECT_LT(pic_memoire_enfants(), octets_au_plus);

    if (rel == "manifest.json") {
      EXPECT_EQ(e.code, 1);
      EXPECT_TRUE(e.lignes().empty()) << e.sortie;
      EXPECT_EQ(e.erreurs, genre.manifeste + "\n");
    } else {
      EXPECT_EQ(e.code, 0) << e.erreurs;
      const auto lignes = e.lignes();
      ASSERT_FALSE(lignes.empty()) << e.erreurs;
      if (mode == "--essai-restaurer") {
        EXPECT_NE(lignes.back().find(" erreur(s)"), std::string::npos) << lignes.back();
      } else {
        EXPECT_TRUE(lignes.back().starts_with("  abîmés : ")) << lignes.back();
      }
      EXPECT_EQ(kvt_test::lire_fichier(cible / "Documents/lettre.txt"), "Bonjour");
    }
    // The folder keeps every entry as it was; only the report pages were added.
    auto apres = releve(m.dossier.chemin);
    for (const auto& page : pages) apres.erase(page);
    EXPECT_EQ(apres, avant);
    // Nothing left in the temporary folder but the migration folder itself.
    for (const auto& reste : fs::directory_iterator(temp.chemin))
      if (reste.path() != m.dossier.chemin) ADD_FAILURE() << reste.path();
  }
}

static std::vector<EssaiHostile> essais_hostiles() {
  std::vector<EssaiHostile> essais;
  for (const char* mode : {"--essai-restaurer", "--essai-linux"})
    for (const char* rel : {"manifest.json", "controle.json", "reglages/comptes-courriel.json",
                            "reglages/imprimantes.json", "reglages/fond/fond_ecran.png",
                            "reglages/wifi/Wi-Fi-Maison.xml", "reglages/logiciels.json", "reglages/audit-linux.json"})
      essais.push_back({mode, rel});
  return essais;
}

INSTANTIATE_TEST_SUITE_P(DossierHostile, DossierHostileEssais, testing::ValuesIn(essais_hostiles()),
                         [](const testing::TestParamInfo<EssaiHostile>& info) {
                           std::string nom = info.param.mode.substr(std::string("--essai-").size()) + "_" +
                                             info.param.rel;
                           for (char& c : nom)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return nom;
                         });
