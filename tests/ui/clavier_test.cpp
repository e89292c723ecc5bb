// The keyboard, driven headless through the test seam with fed keys: Tab and Shift+Tab between buttons,
// check boxes, fields and drop-down lists, with a focus mark in the accent colour; Space and Enter on the
// focused widget; Enter and Escape in the modals; Escape on an open drop-down list; the screens.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "elements/autres_dossiers.h"
#include "outils_ecrans.h"
#include "ui/actions.h"
#include "ui/dialogues.h"
#include "ui/ecrans/cadres.h"
#include "ui/ecrans/outils_restauration.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/widgets.h"

namespace {

using kvt_test::trames_jusqu_a;

std::string libelle_focus(const BancEssai& banc) {
  const TraceWidget* f = banc.focus();
  return f ? f->libelle : std::string("(aucun)");
}

// Vertices of the last frame in this colour lying outside the rectangle, at most `marge` pixels from it.
int sommets_autour(ImVec2 min, ImVec2 max, ImU32 couleur, float marge) {
  int n = 0;
  const ImDrawData* d = ImGui::GetDrawData();
  for (int l = 0; l < d->CmdListsCount; ++l)
    for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer) {
      if (v.col != couleur) continue;
      const bool dehors = v.pos.x < min.x - 0.5f || v.pos.x > max.x + 0.5f || v.pos.y < min.y - 0.5f ||
                          v.pos.y > max.y + 0.5f;
      const bool pres = v.pos.x > min.x - marge && v.pos.x < max.x + marge && v.pos.y > min.y - marge &&
                        v.pos.y < max.y + marge;
      n += dehors && pres;
    }
  return n;
}

ImU32 en_u32(Couleur c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// A row of every kind of widget, and what the keyboard did to them.
struct Formulaire {
  const Palette& p = palette_claire();
  CacheIcones* icones = nullptr;
  bool case_active = false;
  bool case_inactive = true;
  std::string champ;
  std::size_t index = 0;
  std::vector<std::string> entrees{"Premier", "Deuxième", "Troisième"};
  int clics_un = 0, clics_trois = 0, clics_inactif = 0;
  void operator()() {
    clics_un += bouton_icone(p, *icones, "fleche", "Un", true, true).clique;
    case_a_cocher(p, case_active, "Deux", true);
    cadre_arrondi(p, champ, 150, false, true, "Nom du client");
    ImGui::PushID("inactifs");
    ImGui::BeginDisabled();
    clics_inactif += bouton_texte(p, "Inactif", false, false).clique;
    ImGui::EndDisabled();
    ImGui::PopID();
    clics_trois += bouton_texte(p, "Trois", false).clique;
    liste_deroulante(p, "liste", entrees, index, 200);
  }
};

// The form drawn alone, headless.
struct EssaiFormulaire {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  Formulaire f;
  std::function<void()> dessin = [this] { f(); };
  EssaiFormulaire() {
    f.icones = &banc.app->cache_icones;
    banc.dessiner(dessin);
  }
};

}  // namespace

TEST(Clavier, TabEtMajTabParcourentLesWidgets) {
  EssaiFormulaire e;
  BancEssai& banc = e.banc;
  Formulaire& f = e.f;
  const auto& dessin = e.dessin;
  banc.dessiner(dessin);
  EXPECT_EQ(banc.focus(), nullptr) << "no focus shown before the keyboard is used";
  struct Cas {
    bool maj;
    const char* attendu;
  };
  // The disabled button is passed over; the end wraps to the start, both ways.
  const Cas cas[] = {{false, "Un"},      {false, "Deux"}, {false, "Nom du client"}, {false, "Trois"},
                     {false, "Premier"}, {false, "Un"},   {true, "Premier"},        {true, "Trois"},
                     {true, "Nom du client"}};
  for (const auto& c : cas) {
    banc.appuyer_dans(dessin, ImGuiKey_Tab, c.maj);
    banc.dessiner(dessin);
    EXPECT_EQ(libelle_focus(banc), c.attendu) << (c.maj ? "Maj+Tab" : "Tab");
  }
  // Typing goes to the focused field.
  banc.taper(dessin, "Dupont");
  banc.dessiner(dessin);
  EXPECT_EQ(f.champ, "Dupont");
  EXPECT_EQ(f.clics_un + f.clics_trois + f.clics_inactif, 0) << "tabbing presses nothing";
  EXPECT_FALSE(f.case_active) << "tabbing ticks nothing";
}

// Tabs typed quicker than the frames come each move the focus one step, as typed in the window.
TEST(Clavier, TabsRapidesEntreDeuxTrames) {
  EssaiFormulaire e;
  struct Cas {
    std::vector<ImGuiKey> touches;
    const char* attendu;
  };
  const Cas cas[] = {
      {{ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Tab}, "Nom du client"},
      {{ImGuiKey_Tab, ImGuiKey_Tab}, "Premier"},  // past the disabled button
      {{ImGuiKey_Tab, ImGuiKey_Tab}, "Deux"},     // wrapping to the start
  };
  for (const auto& c : cas) {
    e.banc.taper_touches(e.dessin, c.touches);
    e.banc.dessiner(e.dessin);
    EXPECT_EQ(libelle_focus(e.banc), c.attendu) << c.touches.size() << " Tab";
  }
}

TEST(Clavier, EspaceEtEntreeSurLeWidgetFocalise) {
  EssaiFormulaire e;
  BancEssai& banc = e.banc;
  Formulaire& f = e.f;
  const auto& dessin = e.dessin;
  banc.appuyer_dans(dessin, ImGuiKey_Tab);  // Un
  banc.appuyer_dans(dessin, ImGuiKey_Tab);  // Deux
  banc.dessiner(dessin);
  ASSERT_EQ(libelle_focus(banc), "Deux");
  struct Cas {
    ImGuiKey touche;
    bool case_apres;
  };
  const Cas coches[] = {{ImGuiKey_Space, true}, {ImGuiKey_Space, false}, {ImGuiKey_Enter, true}};
  for (const auto& c : coches) {
    banc.appuyer_dans(dessin, c.touche);
    EXPECT_EQ(f.case_active, c.case_apres);
  }
  banc.appuyer_dans(dessin, ImGuiKey_Tab);  // the field
  banc.appuyer_dans(dessin, ImGuiKey_Tab);  // Trois
  banc.dessiner(dessin);
  ASSERT_EQ(libelle_focus(banc), "Trois");
  banc.appuyer_dans(dessin, ImGuiKey_Enter);
  EXPECT_EQ(f.clics_trois, 1);
  banc.appuyer_dans(dessin, ImGuiKey_KeyPadEnter);
  EXPECT_EQ(f.clics_trois, 2);
  banc.appuyer_dans(dessin, ImGuiKey_Space);
  EXPECT_EQ(f.clics_trois, 3);
  EXPECT_EQ(f.clics_un, 0);

  // Once the mouse is used, the mark goes and Enter presses nothing.
  const TraceWidget* un = banc.trouver("Un", GenreTrace::Bouton);
  ASSERT_NE(un, nullptr);
  banc.cliquer_dans(dessin, ImVec2(un->max.x + 300, un->max.y + 300));
  banc.dessiner(dessin);
  EXPECT_EQ(banc.focus(), nullptr);
  banc.appuyer_dans(dessin, ImGuiKey_Enter);
  EXPECT_EQ(f.clics_trois, 3);
}

TEST(Clavier, MarqueDeFocusEnCouleurDAccent) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  struct Cas {
    std::uint8_t theme;
    const Palette& palette;
  };
  const Cas cas[] = {{1, palette_claire()}, {2, palette_sombre()}};
  for (const auto& c : cas) {
    banc.app->theme = c.theme;
    banc.trame();  // installs the theme's style
    Formulaire f;
    f.icones = &banc.app->cache_icones;
    auto dessin = [&] { f(); };
    banc.dessiner(dessin);
    const ImU32 accent = en_u32(c.palette[Accent]);
    // Each kind of widget in turn: a ring of accent around it (along the inner edge of a check box's row,
    // whose row may be clipped to itself), none around another widget.
    struct Widget {
      const char* libelle;
      bool interieur;
      const char* autre;  // a widget not next to it
    };
    const Widget widgets[] = {{"Un", false, "Trois"},    {"Deux", true, "Trois"},  {"Nom du client", false, "Un"},
                              {"Trois", false, "Un"},    {"Premier", false, "Un"}};
    for (const auto& w : widgets) {
      for (int i = 0; i < 8 && libelle_focus(banc) != w.libelle; ++i) {
        banc.appuyer_dans(dessin, ImGuiKey_Tab);
        banc.dessiner(dessin);
      }
      const TraceWidget* f = banc.focus();
      ASSERT_NE(f, nullptr) << w.libelle;
      ASSERT_EQ(f->libelle, w.libelle);
      if (w.interieur) {
        // The top and bottom edges of the row, away from the box.
        EXPECT_GT(sommets_autour(ImVec2(f->min.x, f->min.y + 2.5f), ImVec2(f->max.x, f->max.y - 2.5f), accent, 3), 0)
            << w.libelle << " theme " << int(c.theme);
      } else {
        EXPECT_GT(sommets_autour(f->min, f->max, accent, 8), 0) << w.libelle << " theme " << int(c.theme);
      }
      const TraceWidget* autre = banc.trouver(w.autre, GenreTrace::Bouton);
      ASSERT_NE(autre, nullptr);
      EXPECT_EQ(sommets_autour(autre->min, autre->max, accent, 8), 0) << w.libelle;
      EXPECT_FALSE(autre->focus);
    }
  }
}

// Enter and Escape in the notice and the question; the Enter that opened a modal does not answer it.
TEST(Clavier, EntreeEtEchapDansLesModales) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  Dialogue question;
  question.titre = "Programmes ouverts";
  question.message = "Ces programmes doivent être fermés.";
  question.bouton = "Les fermer et continuer";
  question.action = 7;
  question.bouton_secondaire = "Continuer sans fermer";
  question.action_secondaire = 8;
  const Avis avis{"Coche au moins un élément."};
  struct Cas {
    const char* nom;
    Modale modale;
    bool au_clavier;                // opened by Enter on a focused button, else by a click
    const char* focus_a_l_ouverture;  // the button that shows the focus once opened
    std::vector<ImGuiKey> touches;
    bool fermee;
    std::optional<std::uint8_t> action;
  };
  const Cas cas[] = {
      {"avis, Entrée", avis, true, "OK", {ImGuiKey_Enter}, true, std::nullopt},
      {"avis à la souris, Entrée", avis, false, "(aucun)", {ImGuiKey_Enter}, true, std::nullopt},
      {"avis, Échap", avis, true, "OK", {ImGuiKey_Escape}, true, std::nullopt},
      {"question, Entrée", question, true, "Les fermer et continuer", {ImGuiKey_Enter}, true, 7},
      {"question à la souris, Entrée", question, false, "(aucun)", {ImGuiKey_Enter}, true, 7},
      {"question, Tab puis Entrée", question, true, "Les fermer et continuer", {ImGuiKey_Tab, ImGuiKey_Enter},
       true, 8},
      {"question, 2 Tab puis Entrée", question, true, "Les fermer et continuer",
       {ImGuiKey_Tab, ImGuiKey_Tab, ImGuiKey_Enter}, true, std::nullopt},
      {"question à la souris, Tab puis Entrée", question, false, "(aucun)", {ImGuiKey_Tab, ImGuiKey_Enter}, true, 7},
      {"question, Espace", question, true, "Les fermer et continuer", {ImGuiKey_Space}, true, 7},
      {"question, Échap", question, true, "Les fermer et continuer", {ImGuiKey_Escape}, true, std::nullopt},
      {"question, Tab seul", question, true, "Les fermer et continuer", {ImGuiKey_Tab}, false, std::nullopt},
  };
  for (const auto& c : cas) {
    bool fermee = false;
    std::optional<std::uint8_t> action;
    auto dessin = [&] {
      // A button that opens the modal, then the modal itself, as a frame of the window draws them.
      if (bouton_texte(app.palette, "Ouvrir", true).clique) app.dialogue = c.modale;
      const ReponseModale r = dessiner_modale(app);
      if (r.fermer) {
        fermee = true;
        action = r.action;
        app.dialogue = std::monostate{};
      }
    };
    app.dialogue = std::monostate{};
    banc.dessiner(dessin);
    if (c.au_clavier) {
      for (int i = 0; i < 4 && libelle_focus(banc) != "Ouvrir"; ++i) {
        banc.appuyer_dans(dessin, ImGuiKey_Tab);
        banc.dessiner(dessin);
      }
      ASSERT_EQ(libelle_focus(banc), "Ouvrir") << c.nom;
      banc.appuyer_dans(dessin, ImGuiKey_Enter);
    } else {
      const TraceWidget* ouvrir = banc.trouver("Ouvrir", GenreTrace::Bouton);
      ASSERT_NE(ouvrir, nullptr);
      banc.cliquer_dans(dessin, ouvrir->centre());
    }
    banc.dessiner(dessin);
    ASSERT_FALSE(fermee) << c.nom << ": the Enter that opened it";
    ASSERT_FALSE(std::holds_alternative<std::monostate>(app.dialogue)) << c.nom;
    EXPECT_EQ(libelle_focus(banc), c.focus_a_l_ouverture) << c.nom;
    for (ImGuiKey t : c.touches) banc.appuyer_dans(dessin, t);
    banc.dessiner(dessin);
    EXPECT_EQ(fermee, c.fermee) << c.nom;
    EXPECT_EQ(action, c.action) << c.nom;
    app.dialogue = std::monostate{};
    banc.dessiner(dessin);
  }
}

// A drop-down list: Tab reaches it, Space opens it, the arrows and Enter choose; Escape closes it unchosen.
TEST(Clavier, ListeDeroulanteAuClavier) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  std::vector<std::string> entrees{"Premier", "Deuxième", "Troisième"};
  std::size_t index = 0;
  auto dessin = [&] { liste_deroulante(banc.app->palette, "liste", entrees, index, 200); };
  auto ouverte = [&] { return banc.trouver("Deuxième", GenreTrace::Bouton) != nullptr; };
  banc.dessiner(dessin);
  // Opened with the mouse, closed with Escape.
  const TraceWidget* champ = banc.trouver("Premier", GenreTrace::Champ);
  ASSERT_NE(champ, nullptr);
  banc.cliquer_dans(dessin, champ->centre());
  banc.dessiner(dessin);
  ASSERT_TRUE(ouverte());
  banc.appuyer_dans(dessin, ImGuiKey_Escape);
  banc.dessiner(dessin);
  EXPECT_FALSE(ouverte());
  EXPECT_EQ(index, 0u);
  // The keyboard alone.
  banc.appuyer_dans(dessin, ImGuiKey_Tab);
  banc.dessiner(dessin);
  ASSERT_EQ(libelle_focus(banc), "Premier");
  banc.appuyer_dans(dessin, ImGuiKey_Space);
  banc.dessiner(dessin);
  ASSERT_TRUE(ouverte());
  EXPECT_EQ(libelle_focus(banc), "Premier") << "the chosen line has the keyboard";
  EXPECT_EQ(banc.focus()->genre, GenreTrace::Bouton);
  banc.appuyer_dans(dessin, ImGuiKey_DownArrow);
  banc.dessiner(dessin);
  EXPECT_EQ(libelle_focus(banc), "Deuxième");
  banc.appuyer_dans(dessin, ImGuiKey_Enter);
  banc.dessiner(dessin);
  EXPECT_EQ(index, 1u);
  EXPECT_FALSE(ouverte());
}

// The home screen and the element choice with the keyboard alone.
TEST(Clavier, EcransAuClavier) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  banc.trame();
  banc.appuyer(ImGuiKey_Tab);
  banc.trame();
  ASSERT_EQ(libelle_focus(banc), "Commencer");
  banc.appuyer(ImGuiKey_Enter);
  EXPECT_EQ(app.ecran, Ecran::Nettoyage) << "the first card: a migration";

  // The element choice, with a list longer than its zone: Tab goes through every tick, the zone scrolling
  // to each; Space unticks one.
  app.ecran = Ecran::ChoixElements;
  charger_elements_profil(app, app.profil, true, true);
  for (int i = 0; i < 25; ++i) {
    const auto dossier = env.d / ("extra/dossier " + std::to_string(i));
    std::filesystem::create_directories(dossier);
    app.elements.push_back(element_autre_dossier(dossier, "", true));
    app.coches_elements.push_back(true);
  }
  lancer_mesure_elements(app);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.montre("élément(s) — ") && !banc.montre("calcul en cours"); }));
  std::vector<std::string> vus;
  int hors_vue = 0;
  for (int i = 0; i < 120; ++i) {
    banc.appuyer(ImGuiKey_Tab);
    banc.trame();
    if (const TraceWidget* w = banc.focus(); w && w->genre == GenreTrace::Case) {
      vus.push_back(w->libelle);
      EXPECT_TRUE(w->visible) << w->libelle << ": the list scrolls to the focused tick";
    }
  }
  for (const Element& e : app.elements) {
    EXPECT_NE(std::find(vus.begin(), vus.end(), e.nom), vus.end()) << e.nom << " reached by Tab";
    const TraceWidget* t = banc.trouver(e.nom, GenreTrace::Case);
    hors_vue += !t || !t->visible;
  }
  EXPECT_GT(hors_vue, 0) << "the list is longer than its zone";
  std::size_t i_documents = 0;
  while (app.elements[i_documents].nom != "Documents") ++i_documents;
  for (int i = 0; i < 120 && !(banc.focus() && banc.focus()->libelle == "Documents"); ++i) {
    banc.appuyer(ImGuiKey_Tab);
    banc.trame();
  }
  ASSERT_EQ(libelle_focus(banc), "Documents");
  ASSERT_TRUE(app.coches_elements[i_documents]);
  banc.appuyer(ImGuiKey_Space);
  EXPECT_FALSE(app.coches_elements[i_documents]);
}
