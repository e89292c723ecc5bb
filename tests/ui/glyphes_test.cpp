// Every French text of the screens built so far has its glyphs in the font atlas.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commun/texte.h"
#include "support/support.h"
#include "ui/banc_essai.h"
#include "ui/dialogues.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/ecrans/regles_destination.h"
#include "ui/ecrans/regles_progression.h"
#include "ui/ecrans/flux.h"
#include "ui/navigation.h"
#include "ui/polices.h"
#include "ui/theme.h"

namespace {

// Decodes UTF-8 by its lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else
// four. The lead keeps its low bits through 0x7F >> n, and each further byte adds six; a one-byte
// character is kept whole, since 0x3F would drop its bit 0x40. Worked: "é" is C3 A9, so n = 2,
// 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9. The caller asserts valid UTF-8 first.
std::u32string points_de(std::string_view utf8) {
  std::u32string r;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t point = n == 1 ? c : c & (0x7F >> n);
    // A sequence cut at the end of the string takes only the bytes present; i then passes the size
    // and the outer loop ends.
    for (int k = 1; k < n && i + k < utf8.size(); ++k) point = (point << 6) | (utf8[i + k] & 0x3F);
    r.push_back(point);
    i += n;
  }
  return r;
}

}  // namespace

// Gathers the labels drawn across roads, screens, themes, dialogs and the shutdown state, and adds
// texts that only unreached states draw. It then requires a glyph for every code point in each
// text and bold size, the French letters in the smaller monospace sizes, and the ellipsis
// character in the text faces.
TEST(Glyphes, TextesDesEcransDansLAtlas) {
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
  kvt_test::VariableTemporaire capture("KVT_CAPTURE", std::nullopt);
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", std::nullopt);
  BancEssai banc;
  ASSERT_TRUE(polices_courantes().polices_systeme) << "DejaVu fonts of fonts-dejavu-core";

  // What every screen, mode, modal and theme draws, gathered from the frames themselves.
  std::set<std::string> textes;
  auto relever = [&] {
    banc.trames(2);
    for (const auto& e : banc.journal.elements) textes.insert(e.libelle);
  };
  for (Parcours p : {Parcours::Migration, Parcours::Formatage, Parcours::Restauration}) {
    banc.app->parcours = p;
    // Each Ecran value from 0 to 9 under each of the three roads, 30 states, drawn for two frames
    // each.
    for (int e = 0; e <= 9; ++e) {
      banc.app->ecran = static_cast<Ecran>(e);
      relever();
    }
  }
  banc.app->ecran = Ecran::Accueil;
  for (std::uint8_t t : {theme_auto, theme_clair, theme_sombre}) {
    banc.app->theme = t;
    relever();
  }
  banc.app->dialogue = APropos{};
  relever();
  banc.app->dialogue = dialogue_transfert_en_cours();
  relever();
  banc.app->dialogue = Avis{"Nettoyage terminé : 0 o libérés."};
  relever();
  // The dialog is cleared so the shutdown state, with its stop time an hour ahead, is drawn alone;
  // "Arrêt en cours…" is expected from it below.
  banc.app->dialogue = std::monostate{};
  banc.app->arret_avant = std::chrono::steady_clock::now() + std::chrono::hours(1);
  relever();
  // The other system's texts, and the side bar's administrator line.
  for (const auto& c : cartes_accueil(false)) {
    textes.insert(std::string(c.titre));
    textes.insert(std::string(c.description));
  }
  for (auto c : conseils_accueil(false)) textes.insert(std::string(c));
  textes.insert(std::string(ligne_administrateur));
  // The capture road's texts that only some states draw: notes, notices, the path dialogs.
  for (std::string_view t :
       {texte_autre_profil, texte_deja_liste, texte_pas_un_export, titre_nettoyage, sous_titre_nettoyage,
        texte_attente_chemin, texte_raison_chemin, texte_annulation, texte_veille_bloquee,
        titre_fermeture_programmes, message_fermeture_programmes,
        std::string_view("Espace récupérable sélectionné : 0 o"), std::string_view("Analyse en cours…"),
        std::string_view("Nettoyage arrêté : 0 o libérés."), std::string_view("Chemin du fichier à enregistrer :"),
        std::string_view("Ce dossier n'existe pas : "), std::string_view("C'est un dossier : "),
        std::string_view("Il manque le nom du fichier : "), std::string_view("Tape un chemin."),
        std::string_view("joint : export.csv"), std::string_view("non exporté"),
        std::string_view("3 élément(s) — 1,2 Go (calcul en cours…)"),
        std::string_view("Dossier du profil (ex. E:\\Users\\Jean)"), std::string_view("Dossier à ajouter à la migration"),
        std::string_view("Fichier des mots de passe exporté (.csv)"),
        std::string_view("10 o sur 1,0 Ko (1 %) — 10 o/s — environ 1 min 39 s restantes — 2 non copié(s)"),
        std::string_view("3 sur 5 logiciel(s)")})
    textes.insert(std::string(t));
  for (std::string_view t :
       {texte_code_vide, texte_fiche_sans_code, phrase_verdict("ok"), phrase_verdict("warn"), phrase_verdict("inconnu"),
        phrase_verdict("block"), conseil_fin_capture(false, Parcours::Migration),
        conseil_fin_capture(true, Parcours::Formatage), conseil_fin_capture(true, Parcours::Migration),
        std::string_view("Choisis le dossier de destination (disque externe, clé USB, NAS…)."),
        std::string_view("La destination ne peut pas être dans un dossier qu'on copie."),
        std::string_view("Entre le code à 6 chiffres affiché sur le nouveau PC."),
        std::string_view("Ces programmes doivent être fermés : outlook.exe.\n\nLes fermer maintenant ? (les travaux "
                         "non enregistrés seront perdus)"),
        std::string_view("Leurs fichiers peuvent être copiés tels quels par cliché Windows, mais il vaut mieux les "
                         "fermer pour avoir les dernières modifications."),
        std::string_view("Ce dossier est sur le disque du système, celui qui sera formaté."),
        std::string_view("Continuer quand même"), std::string_view("Même disque"),
        std::string_view("Aucun nouveau PC trouvé."), std::string_view("La copie n'a pas abouti"),
        std::string_view("Relancer la copie vers le même dossier reprend là où elle s'est arrêtée."),
        std::string_view("Sauvegarde terminée"), std::string_view("Capture terminée"),
        std::string_view("3 fichier(s) non copié(s), 1 abîmé(s) en route"),
        std::string_view("2 fichier(s) « en ligne seulement » laissés dans le nuage"),
        std::string_view("Des fichiers ouverts ont été copiés par cliché Windows."),
        std::string_view("Fiche non enregistrée : "), std::string_view("Recherche…"),
        std::string_view("Dossier où enregistrer la migration"), std::string_view("Envoyer au nouveau PC"),
        std::string_view("Démarrer la sauvegarde"), std::string_view("Connexion au nouveau PC…"),
        std::string_view("Préparation…")})
    textes.insert(std::string(t));
  // note_profil may give no note; only the cases that give one are added.
  for (bool local : {false, true})
    if (auto note = note_profil(local, false)) textes.insert(std::string(*note));
  // A floor on the number of distinct texts, so an empty journal cannot make the glyph check pass.
  EXPECT_GT(textes.size(), 60u);
  for (const char* attendu : {"Que veux-tu faire sur cet ordinateur ?", "D'où viennent les données", "À propos",
                              "Thème : sombre", "Arrêt en cours…", "Un transfert est en cours",
                              "Étape 2 : quoi sauvegarder", "En attente de l'ancien PC…"})
    EXPECT_TRUE(textes.count(attendu)) << attendu;

  const Polices& polices = polices_courantes();
  std::string texte_requis;
  // The required French code points are joined into one string and checked like any drawn text, so
  // they are covered even if no screen uses them.
  for (char32_t c : points_francais_requis()) ajouter_utf8(texte_requis, c);
  textes.insert(texte_requis);
  // ASSERT stops at the first missing glyph; the message names the code point, the family, the
  // size and the text.
  for (const auto& t : textes) {
    ASSERT_TRUE(utf8_valide(t)) << t;
    for (char32_t c : points_de(t)) {
      if (c == '\n') continue;
      for (const auto& [taille, police] : polices.texte)
        ASSERT_NE(police->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << unsigned(c) << " texte " << taille << " dans « " << t << " »";
      for (const auto& [taille, police] : polices.gras)
        ASSERT_NE(police->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << unsigned(c) << " gras " << taille << " dans « " << t << " »";
    }
  }
  // Monospace (paths, codes): the French letters too, below the sizes that only show codes.
  for (char32_t c : points_francais_requis())
    for (const auto& [taille, police] : polices.mono)
      if (taille < 30) {
        // EXPECT rather than ASSERT, so every missing French letter across the monospace sizes is
        // reported, not only the first.
        EXPECT_NE(police->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
            << "U+" << std::hex << unsigned(c) << " mono " << taille;
      }
  // 0x2026 is the one-character ellipsis "…", which each text size uses to end shortened text.
  for (const auto& [taille, police] : polices.texte) {
    EXPECT_EQ(police->EllipsisChar, 0x2026) << taille;
  }
}

// Loads the fonts at scale 2: each face is baked at its nominal size times the scale, so bold 26
// gives 52 pixels and monospace 64 gives 128.
TEST(Glyphes, TaillesCuitesAvecLEchelle) {
  ImFontAtlas atlas;
  Polices p = charger_polices(atlas, 2.0f);
  ASSERT_TRUE(atlas.Build());
  EXPECT_EQ(p.echelle, 2.0f);
  ASSERT_EQ(p.texte.size(), tailles_famille(Famille::Texte).size());
  for (const auto& [taille, police] : p.texte) EXPECT_FLOAT_EQ(police->ConfigData->SizePixels, taille * 2) << taille;
  EXPECT_EQ(p.police(Famille::Gras, 26)->ConfigData->SizePixels, 52.0f);
  EXPECT_EQ(p.police(Famille::Mono, 64)->ConfigData->SizePixels, 128.0f);
  // A size between two baked ones gets the font of the nearest, so 13.6 and 13.5 return the same
  // one.
  EXPECT_EQ(p.police(Famille::Texte, 13.6f), p.police(Famille::Texte, 13.5f));
  // A request outside a family's sizes gets its nearest size: 26 for 100 in text, 11 for 10 in
  // bold.
  EXPECT_FLOAT_EQ(taille_la_plus_proche(Famille::Texte, 100), 26);
  EXPECT_FLOAT_EQ(taille_la_plus_proche(Famille::Gras, 10), 11);
  // The atlas's first font is the body text at 14, which the toolkit uses when no font is pushed.
  EXPECT_EQ(atlas.Fonts[0], p.police(Famille::Texte, 14)) << "the body size is the default font";

  // Without the system fonts: the toolkit's own font at every size, bold alike.
  ImFontAtlas repli;
  // Three absent files: polices_systeme is false, yet the bold family still has one entry per size
  // and the atlas still builds.
  Polices sans = charger_polices(repli, 1.0f, {"/absent/a.ttf", "/absent/b.ttf", "/absent/c.ttf"});
  EXPECT_FALSE(sans.polices_systeme);
  EXPECT_EQ(sans.gras.size(), tailles_famille(Famille::Gras).size());
  EXPECT_TRUE(repli.Build());

  // Only the bold face missing: neither is used; the monospace file alone still is. No monospace file: the
  // text face stands in for it. (Each file's bytes are freed once, with the atlas.)
  const FichiersPolices dejavu = fichiers_polices();
  struct Cas {
    FichiersPolices fichiers;
    bool systeme;
  };
  // A damaged bold file with working text and monospace files gives false; a missing monospace
  // file with text and bold present gives true.
  const Cas cas[] = {{{dejavu.texte, "/absent/b.ttf", dejavu.mono}, false},
                     {{dejavu.texte, dejavu.gras, "/absent/c.ttf"}, true}};
  for (const auto& c : cas) {
    ImFontAtlas a;
    Polices q = charger_polices(a, 1.0f, c.fichiers);
    EXPECT_EQ(q.polices_systeme, c.systeme);
    ASSERT_TRUE(a.Build());
    // In both cases the monospace face at 16 still has é: from the monospace file in the first,
    // from the text face in the second.
    EXPECT_NE(q.police(Famille::Mono, 16)->FindGlyphNoFallback(0x00E9), nullptr);  // é
  }
}

// Writes four kinds of damaged file over each family in turn, twelve loads in all. Each load must
// still build the atlas and find 'A' in text and monospace. The system flag must stay true only
// when the damaged file is the monospace one.
TEST(Glyphes, PoliceAbimeeCommeAbsente) {
  // A font file that is not a font, or one cut short (a damaged disk, an update that stopped): the atlas is
  // built all the same, as without the file, instead of the program ending at start.
  const FichiersPolices dejavu = fichiers_polices();
  const std::string entiere = kvt_test::lire_fichier(dejavu.texte);
  // The real file must be well over 5000 bytes, so that both cuts below are truly short of it.
  ASSERT_GT(entiere.size(), 100000u);
  kvt_test::DossierTemporaire d;
  struct Cas {
    const char* nom;
    std::string octets;
  };
  const Cas cas[] = {
      {"pas une police", std::string(5000, 'x')},
      {"zéros", std::string(5000, '\0')},
      {"coupée à 100 octets", entiere.substr(0, 100)},
      {"coupée à 5000 octets", entiere.substr(0, 5000)},
  };
  for (const auto& c : cas) {
    kvt_test::ecrire_fichier(d / "abimee.ttf", c.octets);
    for (int famille = 0; famille < 3; ++famille) {
      // Values 0, 1 and 2 of famille replace the text, bold and monospace file respectively.
      FichiersPolices fichiers = dejavu;
      (famille == 0 ? fichiers.texte : famille == 1 ? fichiers.gras : fichiers.mono) = d / "abimee.ttf";
      ImFontAtlas atlas;
      Polices p = charger_polices(atlas, 1.0f, fichiers);
      ASSERT_TRUE(atlas.Build()) << c.nom << " " << famille;
      // As in the cases above: a damaged text or bold file makes polices_systeme false, a damaged
      // monospace file does not.
      EXPECT_EQ(p.polices_systeme, famille == 2) << c.nom << " " << famille;
      EXPECT_NE(p.police(Famille::Texte, 14)->FindGlyphNoFallback('A'), nullptr) << c.nom << " " << famille;
      EXPECT_NE(p.police(Famille::Mono, 16)->FindGlyphNoFallback('A'), nullptr) << c.nom << " " << famille;
    }
  }
}
