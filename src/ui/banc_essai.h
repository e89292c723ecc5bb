// Headless drive of the window for tests and benchmarks: a toolkit context with its font atlas built, a
// display size and a frame time, no window and no OpenGL (textures are kept in memory, not uploaded).
// The application is made by the program's own creator; each frame's texts and widgets are noted
// (ui/temoin.h), so a test reads what a screen shows and clicks a widget by its label with fed mouse input.
//
//   BancEssai banc;                      // creates the state as the program does (environment read)
//   banc.trame();                        // one frame
//   ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC"));
//   EXPECT_EQ(banc.app->ecran, Ecran::Nettoyage);
//   EXPECT_TRUE(banc.montre("Étape 1 : nettoyage (facultatif)"));
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app_migration.h"
#include "ui/fenetre_app.h"
#include "ui/temoin.h"

struct BancEssai {
  explicit BancEssai(ImVec2 taille = ImVec2(1240, 800), float echelle = 1.0f);
  ~BancEssai();
  BancEssai(const BancEssai&) = delete;
  BancEssai& operator=(const BancEssai&) = delete;

  ImGuiContext* contexte = nullptr;
  std::vector<ImageRgba> textures;  // texture n is textures[n - 1]
  std::unique_ptr<AppMigration> app;
  JournalTrame journal;        // what the last frame drew
  ContexteTrame derniere;      // the last frame's exchange with the application
  std::uint64_t numero = 0;    // number of the next frame
  FileTouches touches;         // keys on their way to the toolkit, as the shell's loop gives them

  // One frame; `preparer` may set the exchange's input (a close request, a screenshot...).
  ContexteTrame& trame(const std::function<void(ContexteTrame&)>& preparer = {});
  // Several frames without input.
  void trames(int nombre);
  // A frame that draws only `dessin`, inside a window covering the display (widgets or one screen alone).
  // The mouse input given by `cliquer_dans` goes to such frames.
  void dessiner(const std::function<void()>& dessin);
  void cliquer_dans(const std::function<void()>& dessin, ImVec2 point);
  // Types text into the widget that has the keyboard, during one frame of `dessin`.
  void taper(const std::function<void()>& dessin, std::string_view texte);

  // The first element drawn in the last frame with exactly this label (of that kind when given).
  const TraceWidget* trouver(std::string_view libelle, std::optional<GenreTrace> genre = std::nullopt) const;
  // Clicks the centre of that element: mouse moved there, pressed, released over three frames. False when
  // it was not drawn, not visible or disabled, or when it would not get the click (under a modal or another
  // window): the mouse is then only moved there.
  bool cliquer(std::string_view libelle, std::optional<GenreTrace> genre = std::nullopt);
  void cliquer_en(ImVec2 point);
  // Presses and releases a key over two frames.
  void appuyer_echap();
  void appuyer_entree();
  // Presses a key (Tab, Enter, Space, Escape, an arrow) during one frame and releases it in the next, Shift
  // held when `maj`; the same in frames that draw only `dessin`.
  void appuyer(ImGuiKey touche, bool maj = false);
  void appuyer_dans(const std::function<void()>& dessin, ImGuiKey touche, bool maj = false);
  // Taps the keys one after the other quicker than the frames come (all before the next frame), then draws
  // frames of `dessin` (of the application when empty) until the toolkit has taken them all.
  void taper_touches(const std::function<void()>& dessin, const std::vector<ImGuiKey>& suite);
  // The first element of the last frame that shows the keyboard focus; null when none does.
  const TraceWidget* focus() const;
  // The window moves to a display of another scale (pixels per point): the application rebuilds its fonts
  // and icons, as the shell has it do between two frames.
  void changer_echelle(float echelle);
  // Types text into the widget that has the keyboard (click a field first), during one frame.
  void saisir(std::string_view texte);
  // Turns the mouse wheel over `point` by `crans` notches (negative: down), during one frame.
  void faire_defiler(ImVec2 point, float crans);
  // Every text drawn in the last frame, and whether one holds `morceau`.
  std::vector<std::string> textes() const;
  bool montre(std::string_view morceau) const;
  // The image behind a texture id given to the toolkit; null when unknown.
  const ImageRgba* texture(IdTexture id) const;
};
