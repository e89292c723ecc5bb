// The window shell: one GLFW window with an OpenGL 3 context and Dear ImGui, its event loop,
// and the application it draws each frame until the window closes.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "socle/resultat.h"
#include "ui/apparence.h"
#include "ui/image.h"

// A texture of the drawing context, as the toolkit draws it.
using IdTexture = ImTextureID;
// Loads straight-alpha RGBA pixels as a texture (linear filtering, clamped edges, no mipmaps). Only on
// the window's thread.
using ChargeurTexture = std::function<IdTexture(const ImageRgba&)>;

// Time spent on one frame, reported to a benchmark.
struct MesureTrame {
  std::uint64_t numero = 0;
  double processeur_interface_s = 0;  // processor time of the toolkit's frame, the update and the draw lists
  double duree_interface_s = 0;       // the same, wall clock
  double duree_rendu_s = 0;           // OpenGL drawing and the buffer swap, wall clock
};

// Sizes are logical points; the shell turns them into pixels with the display's scale, and follows the
// window to a display of another scale.
struct OptionsFenetre {
  std::string titre;
  // X11 class and instance names (and Wayland app id where the GLFW build has it).
  std::string id_application;
  double largeur = 1240;
  double hauteur = 800;
  double largeur_min = 1000;
  double hauteur_min = 640;
  std::optional<ImageRgba> icone;
  // Called after each frame when set (benchmarks).
  std::function<void(const MesureTrame&)> mesure;
};

// Exchanged with the application for one frame.
struct ContexteTrame {
  // In: the shell's frame number, 0 during the first frame.
  std::uint64_t numero = 0;
  // In: the user asked to close the window (close button, Alt+F4...).
  bool fermeture_demandee = false;
  // In: the user's light or dark preference, when the system reports one; `preference_connue` is false
  // until the system has been asked once (the answer comes from a worker).
  PreferenceSysteme preference = PreferenceSysteme::Aucune;
  bool preference_connue = true;
  // In: the window's pixels asked for in an earlier frame (rows top to bottom, premultiplied alpha).
  std::optional<ImageRgba> capture;
  // Out: refuse that close request (the application asks a question first).
  bool garder_ouverte = false;
  // Out: close the window after this frame.
  bool fermer = false;
  // Out: read the window's pixels once this frame is drawn; they come with a later frame.
  bool demander_capture = false;
  // Out: something the user sees changed; the shell draws two more frames so that it settles.
  bool etat_change = false;
  // Out: draw the next frame after this many seconds even without input; otherwise only on input.
  std::optional<double> redessiner_dans;
  // Out: false when nobody looks at the window (a screenshot run): the frame is laid out but not rendered,
  // unless its pixels are asked for.
  bool afficher = true;
};

// The application that the shell drives; created once the window and the toolkit are up,
// destroyed before them.
struct ApplicationFenetre {
  virtual ~ApplicationFenetre() = default;
  virtual void mise_a_jour(ContexteTrame& trame) = 0;
  // The window moved to a display of another scale (pixels per point): the fonts, whose atlas the shell
  // uploads again afterwards, the style and the icons are rebuilt for it. Called between two frames.
  virtual void changer_echelle(float pixels_par_point) { (void)pixels_par_point; }
  // Colour the window is cleared with before each frame, RGBA from 0 to 1.
  virtual std::array<float, 4> couleur_fond() const { return {12 / 255.f, 12 / 255.f, 12 / 255.f, 180 / 255.f}; }
};

// Given to the creator: fonts and the style may be set up through ImGui's current context.
struct ContexteCreation {
  float pixels_par_point = 1.0f;
  ChargeurTexture charger_texture;
};

using CreateurApplication = std::function<std::unique_ptr<ApplicationFenetre>(ContexteCreation&)>;

// Opens the window, runs its loop on this thread until it closes. Fails (French text) when the
// window system, the window or the OpenGL context cannot be set up.
Resultat<void> lancer_fenetre(std::string_view nom_application, const OptionsFenetre& options,
                              const CreateurApplication& createur);

// Pixels for a side of `points` logical points: a side that is not finite or below one point gives
// `repli` points; the result stays between 1 and `maximum` pixels (the screen's size).
int cote_en_pixels(double points, float echelle, double repli, int maximum);

// How many frames the loop still draws before it waits: an input gives this frame and two more, a
// change reported by the application two more; a wake-up without input (a timer) draws one.
int trames_a_dessiner(int restantes, bool entree_recue, bool etat_change);

// Key presses and releases from the window system, in the order they came, until the toolkit has seen
// them. The toolkit only sees which keys are down at each frame: a frame takes the events in order up to
// the first that would undo one it already took (a key tapped, or tapped again, between two frames), so
// that each tap is seen down at one frame and up at a later one, however fast the keys came.
// Key numbers are GLFW's; numbers outside the toolkit's table (GLFW's unknown key, -1) are dropped.
struct FileTouches {
  struct Evenement {
    int touche = 0;
    bool enfoncee = false;
  };
  std::vector<Evenement> attente;

  void noter(int touche, bool enfoncee) { attente.push_back({touche, enfoncee}); }
  // The events of the coming frame applied to the keys down, and the modifiers set from the keys down.
  void appliquer(ImGuiIO& io);
  bool vide() const { return attente.empty(); }
};
