// The widgets alone, drawn headless with fed mouse and keyboard input.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "socle/utf8.h"
#include "support/support.h"
#include "ui/banc_essai.h"
#include "ui/ecrans/cadres.h"
#include "ui/ecrans/outils_restauration.h"
#include "ui/palette.h"
#include "ui/polices.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace {

// Gives each test its own XDG_CONFIG_HOME, a fresh temporary folder, and runs it with KVT_CAPTURE
// and KVT_CAPTURE_PAGE unset, for as long as this local object lives. `xdg` is declared after `d`,
// so `d.chemin` already exists when `xdg` is built from it.
struct EnvironnementWidgets {
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg{"XDG_CONFIG_HOME", d.chemin.string()};
  kvt_test::VariableTemporaire capture{"KVT_CAPTURE", std::nullopt};
  kvt_test::VariableTemporaire page{"KVT_CAPTURE_PAGE", std::nullopt};
};

}  // namespace

TEST(Widgets, CaseACocher) {
  EnvironnementWidgets env;
  BancEssai banc;
  const Palette& p = palette_claire();
  struct Cas {
    bool actif;
    bool avant;
    bool apres;
  };
  // Each case is {enabled, value before, value after one click}. For example, {false, true, true}
  // is a disabled box that starts checked and stays checked after the click.
  const Cas cas[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, true}};
  for (const auto& c : cas) {
    bool valeur = c.avant;
    int changements = 0;
    // The closure holds `valeur` and `changements` by reference, so every redraw done by
    // `cliquer_dans` updates them. The `change` flag adds 0 or 1 per frame.
    auto dessin = [&] { changements += case_a_cocher(p, valeur, "Documents", c.actif).change; };
    // A first frame fills the trace, which gives the box's centre before any click.
    banc.dessiner(dessin);
    const TraceWidget* t = banc.trouver("Documents", GenreTrace::Case);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->coche, c.avant);
    EXPECT_EQ(t->actif, c.actif);
    banc.cliquer_dans(dessin, t->centre());
    EXPECT_EQ(valeur, c.apres) << c.actif << c.avant;
    // An enabled box reports exactly one change for the click; a disabled one reports none.
    EXPECT_EQ(changements, c.actif ? 1 : 0);
  }
}

TEST(Widgets, LibelleTropLongCoupe) {
  EnvironnementWidgets env;
  BancEssai banc(ImVec2(400, 300));
  bool valeur = false;
  // 400 'm' glyphs are far wider than the 400-pixel window.
  const std::string long_libelle(400, 'm');
  banc.dessiner([&] { case_a_cocher(palette_claire(), valeur, long_libelle, true); });
  const TraceWidget* t = banc.trouver(long_libelle, GenreTrace::Case);
  ASSERT_NE(t, nullptr);
  EXPECT_LE(t->max.x, 400) << "the row keeps to the available width";
  EXPECT_EQ(t->libelle, long_libelle) << "the whole label is kept for the tooltip";
}

namespace {

// Where the glyphs of `texte` in `police` lie in the last frame (the quads whose texture coordinates lie in
// one of those glyphs).
ImRect etendue_des_glyphes(const ImFont* police, std::string_view texte) {
  // The loop has no increment: `lire_point_utf8` moves `i` past each code point it reads, giving
  // one glyph per code point.
  std::vector<const ImFontGlyph*> glyphes;
  for (std::size_t i = 0; i < texte.size();) glyphes.push_back(police->FindGlyph(ImWchar(lire_point_utf8(texte, i))));
  const ImDrawData* d = ImGui::GetDrawData();
  // The rectangle starts inverted, so the first `Add` sets both corners. If no vertex matches,
  // `Max.y` stays at -FLT_MAX.
  ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  // Every vertex of every draw list is checked. A vertex counts when its texture coordinate falls
  // inside the atlas rectangle of any wanted glyph.
  for (int n = 0; n < d->CmdListsCount; ++n)
    for (const ImDrawVert& v : d->CmdLists[n]->VtxBuffer)
      for (const ImFontGlyph* g : glyphes)
        if (v.uv.x >= g->U0 && v.uv.x <= g->U1 && v.uv.y >= g->V0 && v.uv.y <= g->V1) r.Add(v.pos);
  return r;
}

}  // namespace

// A label or a line cut with "…" keeps the strokes below the baseline that it shows whole: a folder named
// with underscores read as one named with spaces, the tails of g and p were cut off.
TEST(Widgets, TexteCoupeGardeLeBasDesLettres) {
  EnvironnementWidgets env;
  BancEssai banc(ImVec2(400, 300));
  bool valeur = true;
  const std::string court = "Mes_photos_gp…";
  std::string long_texte;
  // Twenty copies make the text too long for either widget, so it is cut with "…".
  for (int i = 0; i < 20; ++i) long_texte += court;
  struct Cas {
    const char* nom;
    // The font size each widget draws with: 14 for the check box, and 12 as passed to
    // `texte_tronque`.
    float taille;
    std::function<void(const std::string&)> dessin;
  };
  const Cas cas[] = {
      {"case", 14, [&](const std::string& t) { case_a_cocher(palette_claire(), valeur, t, true); }},
      {"ligne", 12, [&](const std::string& t) { texte_tronque(t, 300, Famille::Texte, 12, std::nullopt); }},
  };
  for (const auto& c : cas) {
    const ImFont* police = polices_courantes().police(Famille::Texte, c.taille);
    banc.dessiner([&] { c.dessin(court); });
    // The lowest drawn point of the short text's glyphs, including the descenders of '_', 'g' and
    // 'p'.
    const float entier = etendue_des_glyphes(police, court).Max.y;
    EXPECT_GT(entier, 0) << c.nom;
    banc.dessiner([&] { c.dessin(long_texte); });
    // The cut text starts with the same glyphs; an equal lowest point shows that their descenders
    // were not clipped.
    EXPECT_FLOAT_EQ(etendue_des_glyphes(police, court).Max.y, entier) << c.nom;
  }
}

// A drop-down shows its chosen entry whole, "##" included: two profile folders "Jean##1" and "Jean##2"
// showed both as "Jean".
TEST(Widgets, ListeDeroulanteMontreToutLeLibelle) {
  EnvironnementWidgets env;
  BancEssai banc;
  const ImFont* police = polices_courantes().police(Famille::Texte, 14);
  // Draws a drop-down with entry 0 chosen and returns the right edge of the glyphs found for that
  // entry.
  const auto droite = [&](std::vector<std::string> entrees) {
    std::size_t index = 0;
    banc.dessiner([&] { liste_deroulante(palette_claire(), "cible", entrees, index, 300); });
    return etendue_des_glyphes(police, entrees.front()).Max.x;
  };
  const float jean = droite({"C:\\Users\\Jean"});
  // With "Jean##2" chosen, the text must reach past "Jean" by more than the width of "##", so the
  // suffix is drawn.
  EXPECT_GT(droite({"C:\\Users\\Jean##2", "C:\\Users\\Jean##1"}), jean + mesurer_texte("##").x);
  // An entry without "##" ends where it ends when drawn alone, whatever the other entries are.
  EXPECT_FLOAT_EQ(droite({"C:\\Users\\Jean", "C:\\Users\\Marie"}), jean);
}

TEST(Widgets, BoutonsActifsEtInactifs) {
  EnvironnementWidgets env;
  BancEssai banc;
  const Palette& p = palette_claire();
  int clics_principal = 0, clics_inactif = 0, clics_navigation = 0;
  auto dessin = [&] {
    // Only the last flag differs between the two icon buttons; the second button is traced as not
    // enabled.
    clics_principal += bouton_icone(p, banc.app->cache_icones, "fleche", "Commencer", true, true).clique;
    clics_inactif += bouton_icone(p, banc.app->cache_icones, "fleche", "Plus tard", true, false).clique;
    clics_navigation += bouton_navigation(p, banc.app->cache_icones, "maison", "Accueil", true).clique;
  };
  banc.dessiner(dessin);
  const TraceWidget* principal = banc.trouver("Commencer", GenreTrace::Bouton);
  const TraceWidget* inactif = banc.trouver("Plus tard", GenreTrace::Bouton);
  const TraceWidget* navigation = banc.trouver("Accueil", GenreTrace::Navigation);
  ASSERT_TRUE(principal && inactif && navigation);
  // The filled button is at least 36 pixels tall, and the navigation item is exactly 38.
  EXPECT_GE(principal->max.y - principal->min.y, 36.0f);
  EXPECT_FALSE(inactif->actif);
  // The navigation item drawn with `true` is traced as selected.
  EXPECT_TRUE(navigation->coche);
  EXPECT_FLOAT_EQ(navigation->max.y - navigation->min.y, 38.0f);
  // The centres are copied from the first frame's trace before the clicks redraw it.
  const ImVec2 p_principal = principal->centre(), p_inactif = inactif->centre(), p_navigation = navigation->centre();
  banc.cliquer_dans(dessin, p_principal);
  banc.cliquer_dans(dessin, p_inactif);
  banc.cliquer_dans(dessin, p_navigation);
  EXPECT_EQ(clics_principal, 1);
  // A click on the disabled button is never counted.
  EXPECT_EQ(clics_inactif, 0);
  EXPECT_EQ(clics_navigation, 1);
  // The icons come from the cache: the white arrow of the filled button, the faint one of the disabled.
  EXPECT_EQ(banc.app->cache_icones.textures.count(cle_icone("fleche", blanc, 18, 1, 1.8f)), 1u);
}

TEST(Widgets, CadreArrondi) {
  EnvironnementWidgets env;
  BancEssai banc;
  const Palette& p = palette_claire();
  std::string code;
  std::string fige = "1234";
  auto dessin = [&] {
    cadre_arrondi(p, code, 110, true, true, "000000");
    cadre_arrondi(p, fige, 110, true, false, "");
  };
  banc.dessiner(dessin);
  const TraceWidget* champ = banc.trouver("000000", GenreTrace::Champ);  // the hint while empty
  ASSERT_NE(champ, nullptr);
  // The traced width is the 110 requested plus 16.
  EXPECT_FLOAT_EQ(champ->max.x - champ->min.x, 110 + 16);
  banc.cliquer_dans(dessin, champ->centre());
  // Braces and "%s" reach the string exactly as typed.
  banc.taper(dessin, "12 34{}%s");
  // A further frame makes the trace show the field's new text instead of its hint.
  banc.dessiner(dessin);
  EXPECT_EQ(code, "12 34{}%s");
  EXPECT_NE(banc.trouver("12 34{}%s", GenreTrace::Champ), nullptr);

  // A disabled field takes no keyboard.
  const TraceWidget* inactif = banc.trouver("1234", GenreTrace::Champ);
  ASSERT_NE(inactif, nullptr);
  EXPECT_FALSE(inactif->actif);
  banc.cliquer_dans(dessin, inactif->centre());
  banc.taper(dessin, "9");
  EXPECT_EQ(fige, "1234");
}

// A field holding what the toolkit cannot edit (a folder chosen in a dialog with an emoji in its name, a
// Linux name in Latin-1 bytes) keeps it as it is when typed into; any other text takes the typing.
TEST(Widgets, ChampGardeLesCaracteresQuIlNeSaitPasEcrire) {
  EnvironnementWidgets env;
  const Palette& p = palette_claire();
  struct Cas {
    std::string texte;
    bool saisissable;
  };
  // Only the last case, whose characters include U+FFFD, is accepted as editable.
  const Cas cas[] = {
      {"/media/usb/Sauvegardes \U0001F4C1 été", false},
      {"/media/usb/Sauvegardes \xE9t\xE9 x", false},
      {"/media/usb/Sauvegardes \xF0\x9F", false},
      {"/media/usb/Sauvegardes été Łódź Ελλάδα 東京 \uFFFD", true},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(texte_saisissable(c.texte), c.saisissable) << c.texte;
    // A fresh `BancEssai` per case, so focus and typing in one case never reach the next.
    BancEssai banc;
    std::string champ = c.texte;
    auto dessin = [&] { cadre_arrondi(p, champ, 400, false, true, ""); };
    banc.dessiner(dessin);
    const TraceWidget* trace = banc.trouver(c.texte, GenreTrace::Champ);
    ASSERT_NE(trace, nullptr) << c.texte;
    banc.cliquer_dans(dessin, trace->centre());
    banc.taper(dessin, "2");
    banc.dessiner(dessin);
    if (!c.saisissable) {
      EXPECT_EQ(champ, c.texte);
      continue;
    }
    // Typing "2" adds exactly one byte, with no NUL and no broken UTF-8 sequence.
    EXPECT_EQ(champ.size(), c.texte.size() + 1) << champ;
    EXPECT_EQ(champ.find('\0'), std::string::npos) << champ;
    EXPECT_TRUE(utf8_valide(champ)) << champ;
  }
}

TEST(Widgets, TexteExterieurJamaisUnFormat) {
  EnvironnementWidgets env;
  BancEssai banc;
  // Holds printf and fmt specifiers and "##"/"###" identifier markers, which all must be drawn as
  // plain text.
  const std::string dehors = "C:\\Users\\%s%n%d {} ##id ###x";
  banc.dessiner([&] {
    texte(dehors);
    texte_enroule(dehors, palette_claire()[TexteSecondaire]);
    ligne_etiquette_largeur(dehors, palette_claire()[TexteFaible]);
  });
  EXPECT_EQ(banc.textes(), (std::vector<std::string>{dehors, dehors, dehors}));
  // Every drawn element is wider than the prefix up to "%d", so nothing was cut at a '%' or a
  // "##".
  for (const auto& e : banc.journal.elements) EXPECT_GT(e.max.x - e.min.x, mesurer_texte("C:\\Users\\%s%n%d").x);
}

TEST(Widgets, EspacesInsecablesAvantLesSignesDoubles) {
  const std::string nb = "\u00A0";
  // A plain space before ';', ':', '?', '!' and '»', or after '«', becomes U+00A0. Other spaces,
  // doubled or trailing, stay as they are.
  const std::pair<std::string, std::string> cas[] = {
      {"HTML ; Chrome : Favoris", "HTML" + nb + "; Chrome" + nb + ": Favoris"},
      {"Vraiment ? Oui !", "Vraiment" + nb + "? Oui" + nb + "!"},
      {"le dossier « Migration_… » créé", "le dossier «" + nb + "Migration_…" + nb + "» créé"},
      {"a b  c", "a b  c"},
      {"fin ", "fin "},
      {"", ""},
      {"Écriture impossible (/x) :", "Écriture impossible (/x)" + nb + ":"},
  };
  for (const auto& [entree, attendu] : cas) EXPECT_EQ(espaces_insecables(entree), attendu) << entree;
}

TEST(Widgets, BarreDeDefilementSeulementALUsage) {
  EnvironnementWidgets env;
  BancEssai banc;
  // The theme's style only takes effect on the next frame, which `trame` draws.
  banc.app->theme = 1;
  banc.trame();  // installs the theme's style
  const Palette& p = palette_claire();
  ImRect barre;
  auto dessin = [&] {
    // The child window spans (100,100) to (400,300), so (150,150) lies inside it and (900,700)
    // lies outside.
    ImGui::SetCursorPos(ImVec2(100, 100));
    // Wraps `BeginChild`: one call comes before it and one after it, on the same id.
    const BarreDefilante b = avant_fenetre_defilante(p, "##liste");
    ImGui::BeginChild("##liste", ImVec2(300, 200), false);
    apres_debut_defilante(b);
    // A hundred lines overflow the 200-pixel height, so a vertical bar is needed.
    for (int i = 0; i < 100; ++i) ImGui::TextUnformatted("Ligne");
    if (ImGui::GetCurrentWindow()->ScrollbarY)
      barre = ImGui::GetWindowScrollbarRect(ImGui::GetCurrentWindow(), ImGuiAxis_Y);
    ImGui::EndChild();
  };
  // Vertices of that colour inside the bar.
  auto dans_la_barre = [&](const ImVec4& couleur) {
    const ImU32 u = ImGui::ColorConvertFloat4ToU32(couleur);
    int n = 0;
    const ImDrawData* d = ImGui::GetDrawData();
    for (int l = 0; l < d->CmdListsCount; ++l)
      for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
        n += v.col == u && v.pos.x >= barre.Min.x - 0.5f && v.pos.x <= barre.Max.x + 0.5f &&
             v.pos.y >= barre.Min.y - 0.5f && v.pos.y <= barre.Max.y + 0.5f;
    return n;
  };
  banc.dessiner(dessin);
  banc.dessiner(dessin);  // the bar appears once the content was measured
  // A height over 100 shows that the bar's rectangle was recorded.
  ASSERT_GT(barre.GetHeight(), 100.0f);
  struct Cas {
    const char* nom;
    ImVec2 souris;
    UsageBarre attendu;
  };
  const Cas cas[] = {
      {"ailleurs", ImVec2(900, 700), UsageBarre::Repos},
      {"sur la zone", ImVec2(150, 150), UsageBarre::Zone},
      // On the bar, below its handle (the list is at its top).
      {"sur la barre", ImVec2(barre.GetCenter().x, barre.Max.y - 10), UsageBarre::Barre},
      {"de nouveau ailleurs", ImVec2(900, 700), UsageBarre::Repos},
  };
  for (const auto& c : cas) {
    // `GetIO` reads the current context, which must be the bench's.
    ImGui::SetCurrentContext(banc.contexte);
    ImGui::GetIO().MousePos = c.souris;
    banc.dessiner(dessin);  // the bar follows its use of the frame before
    banc.dessiner(dessin);
    for (UsageBarre u : {UsageBarre::Zone, UsageBarre::Barre}) {
      const CouleursBarre couleurs = couleurs_barre(p, u);
      // Each usage's background appears only when it is the expected usage. At rest, neither
      // appears.
      EXPECT_EQ(dans_la_barre(couleurs.fond) > 0, u == c.attendu) << c.nom;
      if (u == UsageBarre::Zone) {
        EXPECT_EQ(dans_la_barre(couleurs.poignee) > 0, u == c.attendu) << c.nom;
      }
    }
  }
}

TEST(Widgets, CouleursDeLaBarreDeDefilement) {
  struct Cas {
    bool zone, barre;
    UsageBarre usage;
    float fond, poignee;
  };
  const Cas cas[] = {{false, false, UsageBarre::Repos, 0.0f, 0.0f},
                     {true, false, UsageBarre::Zone, 0.4f, 0.6f},
                     {true, true, UsageBarre::Barre, 0.7f, 1.0f},
                     {false, true, UsageBarre::Barre, 0.7f, 1.0f}};  // held, the pointer gone off the area
  for (const auto& c : cas) {
    // A held bar wins over the area: {false, true} still gives Barre. Opacities rise from 0 at
    // rest to 0.4/0.6 on the area and 0.7/1.0 on the bar.
    EXPECT_EQ(usage_barre(c.zone, c.barre), c.usage);
    const CouleursBarre couleurs = couleurs_barre(palette_sombre(), c.usage);
    EXPECT_FLOAT_EQ(couleurs.fond.w, c.fond);
    EXPECT_FLOAT_EQ(couleurs.poignee.w, c.poignee);
  }
}
