/*
 * Tests how a migration record is written to and read from manifest.json. Writing follows a fixed
 * key order and indentation, and a fully filled record reads back equal. lire_manifeste names each
 * reason a folder is refused. decoder_manifeste accepts objects or positional arrays, unknown keys
 * and any value in nettoyage, and it refuses bad values with a line and column. Prefixes are read
 * as plain text. In sanitizer builds, hooks on allocation and release measure the peak heap while
 * a large manifest is read, to keep it bounded by the file's size.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "commun/chemins.h"
#include "elements/manifeste.h"
#include "secret/scelle.h"
#include "support/support.h"

namespace {

// This one message is expected whether the folder is missing or is a regular file.
const std::string absent = "Ce dossier ne contient pas de migration complète (manifest.json absent).";

// The element's taille is 2^64 − 1, so the write and read must keep a full unsigned 64-bit value.
ManElement element_documents() {
  ManElement e;
  e.id = "fichiers.Documents";
  e.cat = "Fichiers";
  e.nom = "Fichiers — Documents";
  e.fichiers = 12;
  e.taille = 18446744073709551615ull;
  e.note = "Dossier « Mes documents »";
  e.prefixes = {"fichiers/Documents"};
  return e;
}

// Backslashes in origine and registre must be escaped when written and restored when read.
ManElement element_autre() {
  ManElement e;
  e.id = "autre.Projets";
  e.cat = "Autres dossiers et disques";
  e.nom = "Projets";
  e.origine = "D:\\Projets";
  e.registre = {{"HKCU\\Software\\Foo Bar", "registre/Foo-Bar.reg"}};
  e.prefixes = {"autres/projets_1a2b3c", "autres/projets_1a2b3c/x"};
  return e;
}

// Every field is set, with quotes in client to escape and an 88-character temoin, the same length
// as a sealed one.
Manifeste manifeste_complet() {
  Manifeste m;
  m.app = app_manifeste;
  m.format = format_manifeste;
  m.version = version_manifeste;
  m.mode = "migration";
  m.date = "2026-12-13T14:30:00";
  m.pc = "PC-ANCIEN";
  m.profil = "C:\\Users\\Élodie";
  m.utilisateur = "Élodie";
  m.client = "Mme \"Dupré\"";
  m.tech = "Luc";
  m.elements = {element_documents(), element_autre()};
  m.erreurs = {"a.txt : Accès refusé"};
  m.nettoyage = 123456789;
  m.temoin = std::string(86, 'A') + "==";
  m.mots_de_passe = {"chrome", "edge"};
  m.vss = true;
  m.en_ligne = {"C:\\Users\\Élodie\\OneDrive\\x.docx"};
  m.nb_en_ligne = 501;
  return m;
}

// The text as manifest.json of a migration folder.
Resultat<Manifeste> lire_texte(const std::string& texte) {
  // The folder is removed on return, once lire_manifeste has already produced its result.
  kvt_test::DossierTemporaire dossier;
  kvt_test::ecrire_fichier(dossier / "manifest.json", texte);
  return lire_manifeste(dossier.chemin);
}

}  // namespace

// Unset fields are still written, as empty texts, zeros or empty arrays, and an unset temoin is
// written as null; elements are written as objects, not arrays.
TEST(Manifeste, EcritureDansLOrdreDesCles) {
  Manifeste m;
  m.app = app_manifeste;
  m.format = 2;
  m.elements = {element_autre()};
  m.nettoyage = 0;
  auto texte = ecrire_manifeste(m);
  ASSERT_TRUE(texte.ok()) << texte.texte_erreur();
  // The exact text shows two-space indentation, keys in the record's declaration order and no
  // newline after the closing brace.
  EXPECT_EQ(*texte, R"({
  "app": "Korvanet Migration",
  "format": 2,
  "version": "",
  "mode": "",
  "date": "",
  "pc": "",
  "profil": "",
  "utilisateur": "",
  "client": "",
  "tech": "",
  "elements": [
    {
      "id": "autre.Projets",
      "cat": "Autres dossiers et disques",
      "nom": "Projets",
      "fichiers": 0,
      "taille": 0,
      "note": "",
      "origine": "D:\\Projets",
      "registre": [
        [
          "HKCU\\Software\\Foo Bar",
          "registre/Foo-Bar.reg"
        ]
      ],
      "prefixes": [
        "autres/projets_1a2b3c",
        "autres/projets_1a2b3c/x"
      ]
    }
  ],
  "erreurs": [],
  "nettoyage": 0,
  "temoin": null,
  "mots_de_passe": [],
  "vss": false,
  "en_ligne": [],
  "nb_en_ligne": 0
})");
}

TEST(Manifeste, EcritPuisLuEgal) {
  kvt_test::DossierTemporaire dossier;
  auto texte = ecrire_manifeste(manifeste_complet());
  ASSERT_TRUE(texte.ok());
  kvt_test::ecrire_fichier(dossier / "manifest.json", *texte);
  auto lu = lire_manifeste(dossier.chemin);
  ASSERT_TRUE(lu.ok()) << lu.texte_erreur();
  EXPECT_EQ(*lu, manifeste_complet());
  // The empty record reads back too (a folder refuses it: it describes nothing to restore).
  auto vide = decoder_manifeste(*ecrire_manifeste(Manifeste{}));
  ASSERT_TRUE(vide.ok()) << vide.texte_erreur();
  EXPECT_EQ(*vide, Manifeste{});
}

TEST(Manifeste, TemoinScelle) {
  Manifeste m;
  // verifier_code ignores case and accepts a space where the dash was, but a different last
  // character fails.
  auto temoin = sceller_temoin("K7PQ-2M9X");
  ASSERT_TRUE(temoin.ok());
  m.temoin = *temoin;
  m.elements = {element_documents()};
  auto lu = lire_texte(*ecrire_manifeste(m));
  ASSERT_TRUE(lu.ok());
  ASSERT_TRUE(lu->temoin.has_value());
  EXPECT_EQ(lu->temoin->size(), 88u);
  EXPECT_TRUE(verifier_code("k7pq 2m9x", *lu->temoin));
  EXPECT_FALSE(verifier_code("K7PQ-2M9Y", *lu->temoin));
}

TEST(Manifeste, Absent) {
  kvt_test::DossierTemporaire dossier;
  kvt_test::ecrire_fichier(dossier / "fichier", "x");
  for (const char* sous : {"rien", "fichier"}) {
    auto r = lire_manifeste(dossier / sous);
    ASSERT_FALSE(r.ok()) << sous;
    EXPECT_EQ(r.texte_erreur(), absent) << sous;
  }
}

// What keeps a folder from opening is said as what it is, never as a missing manifest.
TEST(Manifeste, RefusDuDossierNommes) {
  // Only the directory case changes genre to EntreeRefusee; every other refusal is reported as
  // Autre.
  struct Cas {
    const char* nom;
    std::function<void(const std::filesystem::path&)> preparer;  // given the path of manifest.json
    std::string erreur;
    GenreErreur genre = GenreErreur::Autre;
  };
  // Columns count characters, not bytes. In "{\"client\":\"Hélène" the invalid byte is the 18th
  // character, although the two accented letters take two bytes each.
  const Cas cas[] = {
      {"pas UTF-8", [](const auto& f) { kvt_test::ecrire_fichier(f, "{\n  \"client\":\"Dupr\xe9\"}"); },
       "manifest.json illisible : ce n'est pas du texte UTF-8 (octet invalide à la ligne 2, colonne 17)."},
      {"pas UTF-8 après des lettres accentuées",
       [](const auto& f) { kvt_test::ecrire_fichier(f, "{\"client\":\"Hélène\xe9\"}"); },
       "manifest.json illisible : ce n'est pas du texte UTF-8 (octet invalide à la ligne 1, colonne 18)."},
      {"dossier", [](const auto& f) { std::filesystem::create_directory(f); },
       "manifest.json refusé : c'est un dossier, pas un fichier.", GenreErreur::EntreeRefusee},
      {"trop grand",
       [](const auto& f) {
         kvt_test::ecrire_fichier(f, "{");
         // 100 << 20 bytes is 100 MiB, above the 64 MiB limit given in the message.
         std::filesystem::resize_file(f, 100ull << 20);
       },
       "manifest.json refusé : fichier trop grand (100,0 Mo, au plus 64,0 Mo)."},
      {"vide", [](const auto& f) { kvt_test::ecrire_fichier(f, " \n"); }, "manifest.json invalide : le fichier est vide."},
      {"liste vide", [](const auto& f) { kvt_test::ecrire_fichier(f, "[]"); },
       "manifest.json invalide : ce n'est pas un objet JSON décrivant une migration."},
      {"nombre", [](const auto& f) { kvt_test::ecrire_fichier(f, "42"); },
       "manifest.json invalide : ce n'est pas un objet JSON décrivant une migration."},
      {"objet vide", [](const auto& f) { kvt_test::ecrire_fichier(f, "{}"); },
       "manifest.json invalide : il ne décrit aucun élément à restaurer."},
      {"sans éléments", [](const auto& f) { kvt_test::ecrire_fichier(f, R"({"client":"Durand","elements":[]})"); },
       "manifest.json invalide : il ne décrit aucun élément à restaurer."},
      {"imbrication", [](const auto& f) {
         // Two hundred nested brackets go past the 128 levels the reader allows.
         kvt_test::ecrire_fichier(f, "{\"nettoyage\":" + std::string(200, '[') + std::string(200, ']') + "}");
       },
       "manifest.json illisible : imbrication trop profonde (plus de 128 niveaux) à la ligne 1, colonne 141"},
      {"nombre trop grand", [](const auto& f) { kvt_test::ecrire_fichier(f, "{\n\"nettoyage\": 1e999}"); },
       "manifest.json illisible : nombre trop grand : « 1e999 » à la ligne 2, colonne 18"},
      {"syntaxe", [](const auto& f) { kvt_test::ecrire_fichier(f, R"({"elements": [})"); },
       "manifest.json illisible : erreur de syntaxe dans une valeur : élément inattendu : « } », attendu : une "
       "valeur à la ligne 1, colonne 15"},
  };
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire dossier;
    c.preparer(dossier / "manifest.json");
    auto r = lire_manifeste(dossier.chemin);
    ASSERT_FALSE(r.ok()) << c.nom;
    EXPECT_EQ(r.texte_erreur(), c.erreur) << c.nom;
    EXPECT_EQ(r.genre_erreur(), c.genre) << c.nom;
  }
}

// Accepted forms: an object surrounded by CR, LF, tab or space; a positional array with one value
// per field, 18 in all; a shorter array, which leaves the other fields at their defaults; unknown
// keys, skipped whatever they hold; and a temoin given as null.
TEST(Manifeste, LecturesAcceptees) {
  Manifeste tableau;
  tableau.app = "A";
  tableau.format = 2;
  tableau.version = "3.0.0";
  tableau.mode = "formatage";
  tableau.elements = {element_documents()};
  tableau.erreurs = {"e"};
  tableau.nettoyage = 5;
  tableau.temoin = "T";
  tableau.mots_de_passe = {"chrome"};
  tableau.vss = true;
  tableau.en_ligne = {"x"};
  tableau.nb_en_ligne = 18446744073709551615ull;
  Manifeste court;
  court.app = "A";
  // format is held in 32 bits, so 4294967295 is its largest accepted value.
  court.format = 4294967295u;
  Manifeste inconnue;
  inconnue.tech = "Luc";
  Manifeste libre;
  // nettoyage takes any JSON value as it stands, here an object mixing arrays, texts and null.
  libre.nettoyage = nlohmann::ordered_json::parse(R"({"z":[1,"deux",null],"a":{}})");
  Manifeste elements_tableau;
  // The first element is given as a 9-value array in field order. The second is an object whose
  // null origine and unknown key leave a default ManElement.
  elements_tableau.elements = {element_autre(), ManElement{}};
  Manifeste mode_vide;
  mode_vide.nettoyage = "beaucoup";

  struct Cas {
    const char* nom;
    std::string texte;
    Manifeste attendu;
  };
  std::vector<Cas> cas = {
      {"objet vide", "{}", Manifeste{}},
      {"objet vide et blancs", "\r\n\t {} \r\n\t", Manifeste{}},
      {"forme tableau de 18 valeurs",
       R"(["A",2,"3.0.0","formatage","","","","","","",)"
       R"([["fichiers.Documents","Fichiers","Fichiers — Documents",12,18446744073709551615,)"
       R"("Dossier « Mes documents »",null,[],["fichiers/Documents"]]],)"
       R"(["e"],5,"T",["chrome"],true,["x"],18446744073709551615])",
       tableau},
      {"tableau court", R"(["A",4294967295])", court},
      {"cle inconnue", R"({"inconnue":{"x":[1,{"y":2}]},"tech":"Luc","autre":null})", inconnue},
      {"nettoyage quelconque", R"({"nettoyage":{"z":[1,"deux",null],"a":{}}})", libre},
      {"nettoyage texte et mode vide", R"({"mode":"","nettoyage":"beaucoup"})", mode_vide},
      {"temoin null", R"({"temoin":null})", Manifeste{}},
      {"element en tableau et element vide",
       R"({"elements":[["autre.Projets","Autres dossiers et disques","Projets",0,0,"","D:\\Projets",)"
       R"([["HKCU\\Software\\Foo Bar","registre/Foo-Bar.reg"]],)"
       R"(["autres/projets_1a2b3c","autres/projets_1a2b3c/x"]],{"origine":null,"inconnu":1}]})",
       elements_tableau},
  };
  // The record's reading rules; the folder's own checks are those of RefusDuDossierNommes.
  for (const auto& c : cas) {
    auto r = decoder_manifeste(c.texte);
    ASSERT_TRUE(r.ok()) << c.nom << " : " << r.texte_erreur();
    EXPECT_EQ(*r, c.attendu) << c.nom;
  }
}

// Each refusal names the error and the position of the end of the offending token.
// "{\"format\":-1}" puts -1 in columns 11–12, so the column is 12. A repeated key points at its
// closing quote: the second "id" ends at column 37.
TEST(Manifeste, LecturesRefusees) {
  struct Cas {
    std::string texte;
    std::string erreur;
  };
  // Every refusal from decoding starts with this prefix, which tells it apart from the folder's
  // own refusals.
  const std::string p = "manifest.json illisible : ";
  std::vector<Cas> cas = {
      {"{\n  \"app\": \"a\",\n  \"app\": \"b\"\n}", p + "champ « app » en double à la ligne 3, colonne 7"},
      {R"({"elements":[{"id":"a","cat":"b","id":"c"}]})", p + "champ « id » en double à la ligne 1, colonne 37"},
      {R"({"elements":[["","","",0,0,"",null,[],[],"de trop","encore"]]})",
       p + "longueur invalide : 11 valeurs, attendu : struct ManElement de 9 valeurs au plus à la ligne 1, colonne 60"},
      {R"({"format":-1})",
       p + "valeur invalide : entier `-1`, attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 12"},
      {R"({"format":"2"})",
       p + "type invalide : texte \"2\", attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 13"},
      {R"({"format":4294967296})",
       p + "valeur invalide : entier `4294967296`, attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 20"},
      {R"({"format":2.0})",
       p + "type invalide : nombre décimal `2.0`, attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 13"},
      {R"({"nb_en_ligne":-5})", p + "valeur invalide : entier `-5`, attendu : un entier de 0 à 18446744073709551615 "
                                    "à la ligne 1, colonne 17"},
      {R"({"app":null})", p + "type invalide : null, attendu : un texte à la ligne 1, colonne 11"},
      {R"({"vss":"true"})", p + "type invalide : texte \"true\", attendu : un booléen à la ligne 1, colonne 13"},
      {R"({"temoin":5})", p + "type invalide : entier `5`, attendu : un texte à la ligne 1, colonne 11"},
      {R"({"erreurs":"x"})", p + "type invalide : texte \"x\", attendu : un tableau à la ligne 1, colonne 14"},
      {R"({"elements":[7]})", p + "type invalide : entier `7`, attendu : struct ManElement à la ligne 1, colonne 14"},
      {R"({"elements":[{"origine":3}]})",
       p + "type invalide : entier `3`, attendu : un texte à la ligne 1, colonne 25"},
      {R"({"elements":[{"registre":[["a","b","c"]]}]})",
       p + "longueur invalide : 3 valeurs, attendu : un tableau de 2 valeurs à la ligne 1, colonne 39"},
      {R"({"elements":[{"registre":[["a",null]]}]})",
       p + "type invalide : null, attendu : un texte à la ligne 1, colonne 35"},
      {R"({"client":")" + std::string(100, 'x') + R"(","format":")" + std::string(100, 'y') + "\"}",
       p + "type invalide : texte \"" + std::string(40, 'y') +
           "…\", attendu : un entier de 0 à 4294967295 à la ligne 1, colonne 224"},
      {"{} {}", p + "erreur de syntaxe dans une valeur : élément inattendu : « { », attendu : la fin du texte à la "
                    "ligne 1, colonne 4"},
      {"{\n  \"client\": \"Hélène\",\n  \"tech\": \"Zoé\"\n  \"pc\": \"A\"\n}",
       p + "erreur de syntaxe dans un objet : élément inattendu : un texte, attendu : « } » à la ligne 4, colonne 6"},
      {R"({"client":")" + std::string(100, 'x'),
       p + "erreur de syntaxe dans une valeur : texte invalide : guillemet fermant manquant (dernier texte lu : « \"" +
           std::string(39, 'x') + "… ») à la ligne 1, colonne 111"},
  };
  for (const auto& c : cas) {
    auto r = lire_texte(c.texte);
    ASSERT_FALSE(r.ok()) << c.texte;
    EXPECT_EQ(r.texte_erreur(), c.erreur) << c.texte;
  }
}

// Each prefix, one climbing out, one with a drive, one with a backslash, is kept verbatim by the
// reader and refused by joindre_chemin_relatif.
TEST(Manifeste, CheminsLusCommeTextes) {
  // A hostile prefix or id is read as it stands; joining it onto the folder is what refuses it.
  auto r = lire_texte(R"({"elements":[{"id":"../../x","prefixes":["../../etc","C:/Windows","a\\b"]}]})");
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  ASSERT_EQ(r->elements.size(), 1u);
  EXPECT_EQ(r->elements[0].id, "../../x");
  for (const auto& prefixe : r->elements[0].prefixes)
    EXPECT_FALSE(joindre_chemin_relatif("/migration", prefixe).ok()) << prefixe;
}

TEST(Manifeste, DecoderManElement) {
  // Fields left out of one element take defaults: origine stays empty, and fichiers takes the
  // given 3.
  auto e = decoder_man_element(R"({"id":"nav.chrome","prefixes":["navigateurs/chrome"],"fichiers":3})");
  ASSERT_TRUE(e.ok()) << e.texte_erreur();
  EXPECT_EQ(e->id, "nav.chrome");
  EXPECT_EQ(e->fichiers, 3u);
  EXPECT_FALSE(e->origine.has_value());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" {
// These two declarations come from the sanitizer's runtime interface: hooks called on each
// allocation and release, and the size of an allocated block.
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

// Bytes of the heap taken since the count began, and their peak (the sanitizer's allocator tells each
// allocation and release).
std::atomic<bool> compte_tas{false};
// The count goes down when blocks allocated before counting began are released, so it can go below
// zero; the peak starts at 0 and so measures growth only.
std::atomic<std::int64_t> tas_courant{0};
std::atomic<std::int64_t> tas_pic{0};

// The compare-exchange loop raises the peak only while this thread's total is higher; on failure
// pic is reloaded, so a higher peak from another thread ends the loop.
void rappel_allocation(const volatile void*, std::size_t taille) {
  if (!compte_tas.load(std::memory_order_relaxed)) return;
  const std::int64_t maintenant = tas_courant.fetch_add(std::int64_t(taille)) + std::int64_t(taille);
  std::int64_t pic = tas_pic.load();
  while (maintenant > pic && !tas_pic.compare_exchange_weak(pic, maintenant)) {
  }
}
// The release hook is given no size, so the sanitizer is asked for the block's allocated size.
void rappel_liberation(const volatile void* p) {
  if (!compte_tas.load(std::memory_order_relaxed) || !p) return;
  tas_courant.fetch_sub(std::int64_t(__sanitizer_get_allocated_size(p)));
}

// The peak of the heap taken while `f` runs, beyond what was taken before.
std::int64_t pic_tas_pendant(const std::function<void()>& f) {
  // Being static, the hooks are installed once per process; a nonzero return is taken as success.
  static const bool installe = __sanitizer_install_malloc_and_free_hooks(rappel_allocation, rappel_liberation) != 0;
  EXPECT_TRUE(installe);
  // The counters are reset before counting is switched on, so each call measures only its own f.
  tas_courant = 0;
  tas_pic = 0;
  compte_tas = true;
  f();
  compte_tas = false;
  return tas_pic.load();
}

}  // namespace

// Reading a manifest takes a few times its size, whatever its small values: an unknown key or "nettoyage"
// holding megabytes of zeros, a list of empty texts, a list of empty elements (the last three are refused
// once their records would outgrow the text and the reader's fixed allowance); a huge text of one field.
// (The benchmark reads 60 MB; the sizes here keep the test short in a sanitized build.)
namespace {

// Each case's text is debut, then motif repeated until the text reaches the target size, then fin;
// lu says whether the read should succeed.
struct CasMemoire {
  const char* nom;
  std::string debut;
  std::string motif;
  std::string fin;
  bool lu;
};

// Each case ends with one real element, so a successful read also passes the check that some
// element is described.
const std::string element_memoire = R"({"id":"fichiers.Documents"})";
// A long array under an unknown key and a single huge text are read. Long arrays of zeros in
// nettoyage, of empty texts or of empty elements are refused.
const CasMemoire cas_memoire[] = {
    {"cle_inconnue", R"({"inconnu":[)", "0,", "0],\"elements\":[" + element_memoire + "]}", true},
    {"nettoyage", R"({"nettoyage":[)", "0,", "0],\"elements\":[" + element_memoire + "]}", false},
    {"erreurs", R"({"erreurs":[)", "\"\",", "\"\"],\"elements\":[" + element_memoire + "]}", false},
    {"elements_vides", R"({"elements":[)", "{},", element_memoire + "]}", false},
    {"un_texte", R"({"client":")", "x", "\",\"elements\":[" + element_memoire + "]}", true},
};

}  // namespace

// One case per test: each reads megabytes in a sanitized build.
class MemoireManifeste : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MemoireManifeste, BorneeParLaTaille) {
  constexpr std::size_t taille = 8u << 20;
  // On an 8 MiB text the bound is 6 × 8 + 32 = 80 MiB of peak heap.
  constexpr std::int64_t allocation_fixe = 32 << 20;  // the records' 16 MiB and their vectors' growth
  const CasMemoire& c = cas_memoire[GetParam()];
  std::string texte = c.debut;
  // Reserving up front keeps the text's growth out of the repeated appends, since counting has not
  // yet begun.
  texte.reserve(taille + c.fin.size() + c.motif.size());
  while (texte.size() < taille) texte += c.motif;
  texte += c.fin;
  kvt_test::DossierTemporaire dossier;
  kvt_test::ecrire_fichier(dossier / "manifest.json", texte);
  std::optional<Resultat<Manifeste>> lu;
  // The result is built inside f, so its own allocations count toward the peak.
  const std::int64_t pic = pic_tas_pendant([&] { lu.emplace(lire_manifeste(dossier.chemin)); });
  EXPECT_EQ(lu->ok(), c.lu) << (lu->ok() ? "" : lu->texte_erreur());
  if (!c.lu) {
    // rfind at position 0 returns 0 only when the message starts with the given text.
    EXPECT_EQ(lu->texte_erreur().rfind("manifest.json illisible : trop de valeurs pour la taille du fichier", 0), 0u)
        << lu->texte_erreur();
  }
  EXPECT_LE(pic, std::int64_t(6 * texte.size()) + allocation_fixe) << pic / (1 << 20) << " Mio";
}

// One test per case index, each named after its case.
INSTANTIATE_TEST_SUITE_P(Manifeste, MemoireManifeste, ::testing::Range<std::size_t>(0, std::size(cas_memoire)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(cas_memoire[info.param].nom);
                         });
#endif
