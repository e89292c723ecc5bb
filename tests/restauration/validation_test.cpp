/*
 * Checks, case by case, the validators that guard everything taken from a migration folder. These
 * cover single path components, relative paths, original locations, element identifiers, password
 * keys, and the manifest filter that drops bad elements and turns each one into a follow-up. Each
 * refus_* function returns an optional reason, so acceptance is tested as the absence of one. The
 * last test requires the Windows device-name rule to give the same answer in every validator,
 * including joindre_chemin_relatif and chemin_recu.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commun/chemins.h"
#include "reseau/reception.h"
#include "restauration/validation.h"

TEST(Validation, Composants) {
  struct Cas {
    std::string composant;
    bool accepte;
  };
  // A component is refused if it is empty, "." or "..". It is also refused if it holds a
  // separator, a colon, a NUL, a newline or bytes that are not UTF-8, or if it ends in a dot or a
  // space. A device stem (CON, NUL, COM0, LPT9, with any case or extension) is refused too, but
  // "CONSOLE" passes because only the exact stem counts.
  std::vector<Cas> cas = {
      {"Documents", true}, {"Vidéos", true}, {".thunderbird", true}, {"Mozilla Firefox", true},
      {"a.b.c", true},     {"", false},      {".", false},           {"..", false},
      {"a/b", false},      {"a\\b", false},  {"C:", false},          {"fichier:flux", false},
      {".. ", false},      {"...", false},   {"nom.", false},        {"nom ", false},
      {"CON", false},      {"nul.txt", false}, {"Com1", false},      {"LPT9.log", false},
      {"COM0", false},     {"CONSOLE", true}, {std::string("a\0b", 3), false}, {"a\nb", false},
      {"\xff\xfe", false},
  };
  // has_value() means refused, hence the negation; the streamed input names the case that failed.
  for (const auto& c : cas) EXPECT_EQ(!refus_composant(c.composant).has_value(), c.accepte) << c.composant;
}

TEST(Validation, CheminsRelatifs) {
  struct Cas {
    std::string relatif;
    bool accepte;
  };
  // A relative path is '/'-separated, with every component valid. It has no leading '/' and no
  // empty component, so a trailing or doubled '/' is refused. It has no drive, and '..' is refused
  // wherever it stands, including next to backslashes.
  std::vector<Cas> cas = {
      {"fichiers/Documents", true},
      {"appdata/roaming/Notepad++", true},
      {"autres/photos_0123456789", true},
      {"registre/appdata.R.Foo.reg", true},
      {"fichiers/../../etc", false},
      {"/etc/passwd", false},
      {"fichiers/", false},
      {"fichiers//Documents", false},
      {"C:/Windows", false},
      {"..\\..\\Windows", false},
      {"fichiers/Documents/..", false},
      {"", false},
  };
  for (const auto& c : cas) EXPECT_EQ(!refus_chemin_relatif(c.relatif).has_value(), c.accepte) << c.relatif;
}

TEST(Validation, Origines) {
  struct Cas {
    std::string origine;
    bool accepte;
  };
  // An origin must be absolute: a drive with a rooted path, a UNC share, or a '/' path. An empty
  // origin is accepted as no origin. A drive without a root, a bare name, a second drive inside,
  // '..' or '.' components, a stream colon and a component ending in a space are all refused.
  std::vector<Cas> cas = {
      {"D:\\Photos", true},
      {"C:\\Users\\ancien\\Projets\\2023", true},
      {"E:\\", true},
      {"\\\\serveur\\partage\\Dossier", true},
      {"/home/ancien/Projets", true},
      {"", true},
      {"C:\\Users\\ancien\\..\\..\\Windows", false},
      {"C:\\Users\\ancien\\C:\\Windows", false},
      {"C:Windows", false},
      {"D:", false},
      {"Photos", false},
      {"..\\Photos", false},
      {"D:\\Photos\\fichier:flux", false},
      {"D:\\Photos\\.. ", false},
      {"/home/a/./b", false},
  };
  for (const auto& c : cas) EXPECT_EQ(!refus_origine(c.origine).has_value(), c.accepte) << c.origine;
  // Only a letter drive followed by a separator counts as on a drive, in either case and with
  // either separator. "D:", a digit drive, a UNC share, a '/' path and "" do not.
  for (const char* o : {"D:\\Photos", "e:/", "C:\\"}) EXPECT_TRUE(origine_sur_lecteur(o)) << o;
  for (const char* o : {"/", "/a", "\\\\srv\\x", "D:", "1:\\x", ""}) EXPECT_FALSE(origine_sur_lecteur(o)) << o;
}

TEST(Validation, Identifiants) {
  struct Cas {
    std::string id;
    bool accepte;
  };
  // An id is a known group followed by one valid component; "fichiers.od.", "appdata.R." and
  // "appdata.L." act as deeper groups. "appdata.L" alone passes, and an unknown name after a known
  // group ("nav.inconnu") passes too. A missing, dotted, device or path-like last part fails.
  std::vector<Cas> cas = {
      {"fichiers.Documents", true},
      {"fichiers.od.Images", true},
      {"nav.chrome", true},
      {"nav.inconnu", true},  // passed over by the restores, no path built
      {"appdata.R.Mozilla.Thunderbird", true},
      {"appdata.L", true},
      {"autre.0123456789", true},
      {"courriel.outlook", true},
      {"reglages.wifi", true},
      {"fichiers.", false},
      {"fichiers.od.", false},
      {"fichiers...", false},
      {"fichiers.od...", false},
      {"fichiers.a/../../b", false},
      {"nav...", false},
      {"nav.", false},
      {"appdata.R...", false},
      {"appdata.R.", false},
      {"appdata.L.CON", false},
      {"appdata.R.x\\..\\..", false},
      {"reglages:wifi", false},
      {"", false},
  };
  for (const auto& c : cas) EXPECT_EQ(!refus_id_element(c.id).has_value(), c.accepte) << c.id;
}

TEST(Validation, ClesMotsDePasse) {
  // The keys form a fixed set of lowercase names. Case matters ("Chrome" fails), and any path text
  // or unlisted name is refused.
  for (const char* cle : {"chrome", "edge", "brave", "vivaldi", "chromium", "opera", "operagx", "firefox", "librewolf",
                          "waterfox", "zen", "floorp"})
    EXPECT_TRUE(cle_mots_de_passe_valide(cle)) << cle;
  for (const char* cle : {"", "Chrome", "../chrome", "chrome/../../x", "safari"})
    EXPECT_FALSE(cle_mots_de_passe_valide(cle)) << cle;
}

TEST(Validation, Manifeste) {
  auto element = [](std::string id, std::vector<std::string> prefixes, std::optional<std::string> origine = {},
                    std::vector<std::pair<std::string, std::string>> registre = {}) {
    ManElement e;
    e.id = std::move(id);
    e.nom = "Nom " + e.id;
    e.prefixes = std::move(prefixes);
    e.origine = std::move(origine);
    e.registre = std::move(registre);
    return e;
  };
  Manifeste m;
  m.profil = "C:\\Users\\ancien";
  m.elements = {
      element("fichiers.Documents", {"fichiers/Documents"}),
      element("fichiers.../..", {"fichiers/x"}),
      element("autre.0123456789", {"autres/photos_0123456789"}, "D:\\Photos"),
      element("autre.aaaaaaaaaa", {"autres/x_aaaaaaaaaa"}, "C:\\Users\\ancien\\..\\..\\Windows\\System32"),
      element("autre.bbbbbbbbbb", {"../../dehors"}, "D:\\Dehors"),
      element("appdata.R.Foo", {"appdata/roaming/Foo"}, std::nullopt, {{"HKCU\\Software\\Foo", "registre/Foo.reg"}}),
      element("appdata.R.Bar", {"appdata/roaming/Bar"}, std::nullopt, {{"HKCU\\Software\\Bar", "../Bar.reg"}}),
      element("nav.firefox", {"navigateurs/firefox"}),
  };
  // The key "../../etc/x" must be dropped, while the valid keys stay in their order.
  m.mots_de_passe = {"chrome", "../../etc/x", "firefox"};
  auto v = valider_manifeste(m);
  std::vector<std::string> ids;
  for (const auto& e : v.manifeste.elements) ids.push_back(e.id);
  // Kept elements keep their manifest order. Four are dropped: two for a bad id or a '..' origin,
  // one whose prefix leaves the folder, and one whose registry file path leaves it.
  EXPECT_EQ(ids, (std::vector<std::string>{"fichiers.Documents", "autre.0123456789", "appdata.R.Foo", "nav.firefox"}));
  EXPECT_EQ(v.manifeste.mots_de_passe, (std::vector<std::string>{"chrome", "firefox"}));
  EXPECT_EQ(v.manifeste.profil, m.profil);
  // There are five follow-ups: one for each of the four refused elements, in manifest order, then
  // the refused password key last.
  ASSERT_EQ(v.a_faire.size(), 5u);
  EXPECT_TRUE(v.a_faire[0].starts_with("Élément « Nom fichiers.../.. » non restauré : dossier de migration invalide ("))
      << v.a_faire[0];
  EXPECT_TRUE(v.a_faire[4].starts_with("Mots de passe « ../../etc/x » non déchiffrés")) << v.a_faire[4];
}

// One check of Windows device names for every path validator: the manifest's, the join of a
// migration folder's relative paths and the reception's.
TEST(Validation, NomsDePeripheriqueRefusesPartout) {
  struct Cas {
    std::string nom;
    bool peripherique;
  };
  // Device names are matched on the stem before the first dot, with trailing spaces ignored and
  // case ignored. COM and LPT take one digit character from the set the table accepts, and
  // CONIN$/CONOUT$ also count. A leading space, a longer stem, a stem after a dot, or a digit form
  // outside the set does not match.
  const std::vector<Cas> cas = {
      {"CON", true},          {"con.txt", true},        {"CON .txt", true},      {"NUL  .tar.gz", true},
      {"Aux.c", true},        {"prn", true},            {"COM0", true},          {"com9.log", true},
      {"LPT0", true},         {"lpt5.txt", true},       {"COM\xC2\xB9", true},   {"LPT\xC2\xB2.txt", true},
      {"com\xC2\xB3 .x", true}, {"CONIN$", true},        {"conout$.log", true},   {"CONIN$ .txt", true},
      {"CONSOLE", false},     {"COM10", false},         {"LPT", false},          {"COMx", false},
      {"CON1", false},        {"conin", false},         {"COM\xC2\xB9" "0", false}, {"COM\xC2\xB4", false},
      {" CON", false},        {"NULL.txt", false},      {"x.CON", false},        {"COM\xE2\x81\xB4", false},
  };
  const std::filesystem::path d = "/dest";
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(nom_peripherique_windows(c.nom), c.peripherique);
    EXPECT_EQ(refus_composant(c.nom).has_value(), c.peripherique);
    EXPECT_EQ(refus_chemin_relatif("fichiers/Documents/" + c.nom).has_value(), c.peripherique);
    // The same names must also fail when joined to a destination and in the reception's path
    // check, so a device name is refused by every path validator that is tested.
    EXPECT_EQ(!joindre_chemin_relatif(d, "fichiers/" + c.nom).ok(), c.peripherique);
    EXPECT_EQ(!chemin_recu(d, "Documents/" + c.nom).has_value(), c.peripherique);
  }
}
