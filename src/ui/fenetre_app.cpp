#include "ui/fenetre_app.h"

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "plateforme/apparence_systeme.h"
#include "plateforme/modules_systeme.h"
#include "plateforme/temps_processeur.h"
#include "ui/lecture_preference.h"

// OpenGL 1.2's, absent from the system's OpenGL 1.1 header on Windows.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {

// Last error text reported by GLFW on this thread.
std::string& derniere_erreur_glfw() {
  thread_local std::string texte;
  return texte;
}

void noter_erreur_glfw(int code, const char* description) {
  derniere_erreur_glfw() = description ? description : fmt::format("erreur GLFW {}", code);
}

Erreur echec(std::string_view quoi) {
  std::string cause = derniere_erreur_glfw();
  if (cause.empty()) return Erreur{fmt::format("Fenêtre impossible : {}", quoi)};
  return Erreur{fmt::format("Fenêtre impossible : {} ({})", quoi, cause)};
}

// Raised by the input callbacks (the toolkit's callbacks chain to these); read and lowered by the loop.
bool& entree_recue() {
  thread_local bool recue = false;
  return recue;
}

// Raised by the focus callback when the window gets the focus back; read and lowered by the loop.
bool& focus_retrouve() {
  thread_local bool retrouve = false;
  return retrouve;
}

// The scale of the display the window moved to, until the loop has rebuilt the fonts for it.
std::optional<float>& echelle_demandee() {
  thread_local std::optional<float> echelle;
  return echelle;
}

// A scale that GLFW reports, kept within what the fonts can be baked at.
float echelle_valide(float x) { return std::isfinite(x) && x >= 0.5f && x <= 8.0f ? x : 1.0f; }

void sur_curseur(GLFWwindow*, double, double) { entree_recue() = true; }
void sur_bouton(GLFWwindow*, int, int, int) { entree_recue() = true; }
void sur_molette(GLFWwindow*, double, double) { entree_recue() = true; }
// Keys pressed and released, noted by the key callback; given to the toolkit by the loop, frame by frame.
FileTouches& file_touches() {
  thread_local FileTouches file;
  return file;
}

void sur_touche(GLFWwindow*, int touche, int, int action, int) {
  entree_recue() = true;
  if (action != GLFW_REPEAT) file_touches().noter(touche, action == GLFW_PRESS);
}
void sur_caractere(GLFWwindow*, unsigned int caractere) {
  entree_recue() = true;
  file_touches().noter_caractere(caractere);
}
void sur_focus(GLFWwindow*, int focus) {
  entree_recue() = true;
  if (focus) focus_retrouve() = true;
}
void sur_echelle(GLFWwindow*, float x, float) {
  entree_recue() = true;
  echelle_demandee() = echelle_valide(x);
}
void sur_entree_curseur(GLFWwindow*, int) { entree_recue() = true; }
void sur_taille(GLFWwindow*, int, int) { entree_recue() = true; }
void sur_rafraichir(GLFWwindow*) { entree_recue() = true; }
void sur_fermeture(GLFWwindow*) { entree_recue() = true; }

void installer_rappels(GLFWwindow* f) {
  glfwSetCursorPosCallback(f, sur_curseur);
  glfwSetMouseButtonCallback(f, sur_bouton);
  glfwSetScrollCallback(f, sur_molette);
  glfwSetKeyCallback(f, sur_touche);
  glfwSetCharCallback(f, sur_caractere);
  glfwSetWindowFocusCallback(f, sur_focus);
  glfwSetCursorEnterCallback(f, sur_entree_curseur);
  glfwSetFramebufferSizeCallback(f, sur_taille);
  glfwSetWindowRefreshCallback(f, sur_rafraichir);
  glfwSetWindowCloseCallback(f, sur_fermeture);
  glfwSetWindowContentScaleCallback(f, sur_echelle);
}

// Straight-alpha pixels into a new texture, on the thread that owns the context.
IdTexture charger_texture_gl(const ImageRgba& image) {
  if (image.largeur == 0 || image.hauteur == 0 || image.pixels.size() != std::size_t{image.largeur} * image.hauteur * 4)
    return IdTexture{};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.largeur), static_cast<GLsizei>(image.hauteur),
               0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  return reinterpret_cast<IdTexture>(static_cast<std::uintptr_t>(texture));
}

// The back buffer as drawn, rows top to bottom.
ImageRgba lire_pixels(GLFWwindow* fenetre) {
  int l = 0, h = 0;
  glfwGetFramebufferSize(fenetre, &l, &h);
  ImageRgba image;
  if (l <= 0 || h <= 0) return image;
  image.largeur = static_cast<std::uint32_t>(l);
  image.hauteur = static_cast<std::uint32_t>(h);
  const std::size_t ligne = static_cast<std::size_t>(l) * 4;
  std::vector<unsigned char> brut(ligne * static_cast<std::size_t>(h));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, l, h, GL_RGBA, GL_UNSIGNED_BYTE, brut.data());
  image.pixels.resize(brut.size());
  for (int y = 0; y < h; ++y)
    std::copy_n(brut.data() + static_cast<std::size_t>(h - 1 - y) * ligne, ligne,
                image.pixels.data() + static_cast<std::size_t>(y) * ligne);
  return image;
}

// Everything the shell sets up, torn down in reverse order whatever happens.
struct Coquille {
  bool glfw = false;
  GLFWwindow* fenetre = nullptr;
  bool imgui = false;
  bool imgui_glfw = false;
  bool imgui_gl = false;
  std::unique_ptr<ApplicationFenetre> application;

  ~Coquille() {
    application.reset();
    if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui_glfw) ImGui_ImplGlfw_Shutdown();
    if (imgui) ImGui::DestroyContext();
    if (fenetre) glfwDestroyWindow(fenetre);
    if (glfw) glfwTerminate();
  }
};

// Largest window side: the primary screen's, or a generous bound without a screen mode.
std::pair<int, int> taille_ecran() {
  if (GLFWmonitor* ecran = glfwGetPrimaryMonitor())
    if (const GLFWvidmode* mode = glfwGetVideoMode(ecran); mode && mode->width > 0 && mode->height > 0)
      return {mode->width, mode->height};
  return {8192, 8192};
}

float echelle_ecran() {
  float x = 1.0f, y = 1.0f;
  if (GLFWmonitor* ecran = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(ecran, &x, &y);
  return echelle_valide(x);
}

// The scale of the display the window is on.
float echelle_fenetre(GLFWwindow* fenetre) {
  float x = 1.0f, y = 1.0f;
  glfwGetWindowContentScale(fenetre, &x, &y);
  return echelle_valide(x);
}

// Minimum window size in pixels at that scale.
void fixer_taille_minimale(GLFWwindow* fenetre, const OptionsFenetre& options, float echelle) {
  const auto [ecran_l, ecran_h] = taille_ecran();
  glfwSetWindowSizeLimits(fenetre, cote_en_pixels(options.largeur_min, echelle, 1000, ecran_l),
                          cote_en_pixels(options.hauteur_min, echelle, 640, ecran_h), GLFW_DONT_CARE, GLFW_DONT_CARE);
}

// Fonts, style and icons for the display of another scale, between two frames: the application rebuilds
// the atlas, the shell uploads it again.
void suivre_echelle(Coquille& c, const OptionsFenetre& options, float& echelle) {
  const std::optional<float> nouvelle = std::exchange(echelle_demandee(), std::nullopt);
  if (!nouvelle || *nouvelle == echelle) return;
  echelle = *nouvelle;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  c.application->changer_echelle(echelle);
  ImGui_ImplOpenGL3_CreateFontsTexture();
  fixer_taille_minimale(c.fenetre, options, echelle);
}

using Horloge = std::chrono::steady_clock;

double secondes_depuis(Horloge::time_point debut) {
  return std::chrono::duration<double>(Horloge::now() - debut).count();
}

// One frame; the window's pixels when the application asked for them.
std::optional<ImageRgba> dessiner(Coquille& c, ContexteTrame& trame, MesureTrame& mesure) {
  const auto debut = Horloge::now();
  const double processeur = temps_processeur_fil();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  c.application->mise_a_jour(trame);
  ImGui::Render();
  mesure.processeur_interface_s = temps_processeur_fil() - processeur;
  mesure.duree_interface_s = secondes_depuis(debut);
  if (!trame.afficher && !trame.demander_capture) return std::nullopt;
  const auto debut_rendu = Horloge::now();
  int l = 0, h = 0;
  glfwGetFramebufferSize(c.fenetre, &l, &h);
  glViewport(0, 0, l, h);
  auto fond = c.application->couleur_fond();
  glClearColor(fond[0], fond[1], fond[2], fond[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  std::optional<ImageRgba> capture;
  if (trame.demander_capture) capture = lire_pixels(c.fenetre);
  glfwSwapBuffers(c.fenetre);
  mesure.duree_rendu_s = secondes_depuis(debut_rendu);
  return capture;
}

}  // namespace

namespace {

// A key that moves or edits, whose effect depends on the characters typed before or after it (not a
// printing key, a key of the keypad's digits or a modifier).
bool touche_d_edition(int touche) {
  if (touche < GLFW_KEY_ESCAPE) return false;
  if (touche >= GLFW_KEY_KP_0 && touche <= GLFW_KEY_KP_EQUAL && touche != GLFW_KEY_KP_ENTER) return false;
  return touche < GLFW_KEY_LEFT_SHIFT || touche > GLFW_KEY_MENU;
}

}  // namespace

void FileTouches::appliquer(ImGuiIO& io) {
  constexpr int nombre = IM_ARRAYSIZE(io.KeysDown);
  std::vector<int> prises;
  bool caracteres = false;  // characters taken this frame
  bool edition = false;     // a moving or editing key pressed this frame
  const bool pause = std::exchange(caracteres_en_pause, false);
  std::size_t i = 0;
  for (; i < attente.size(); ++i) {
    const Evenement e = attente[i];
    if (e.caractere != 0) {
      if (edition || pause) break;
      io.AddInputCharacter(e.caractere);
      caracteres = true;
      continue;
    }
    if (e.touche < 0 || e.touche >= nombre) continue;
    if (std::find(prises.begin(), prises.end(), e.touche) != prises.end()) break;
    const bool edite = e.enfoncee && touche_d_edition(e.touche);
    if (edite && caracteres) break;
    edition = edition || edite;
    caracteres_en_pause = caracteres_en_pause || edite;
    io.KeysDown[e.touche] = e.enfoncee;
    prises.push_back(e.touche);
  }
  attente.erase(attente.begin(), attente.begin() + static_cast<std::ptrdiff_t>(i));
  const auto bas = [&](int a, int b) { return io.KeysDown[a] || io.KeysDown[b]; };
  io.KeyCtrl = bas(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
  io.KeyShift = bas(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
  io.KeyAlt = bas(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
  io.KeySuper = bas(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER);
}

int trames_a_dessiner(int restantes, bool entree, bool etat_change) {
  if (entree) restantes = std::max(restantes, 3);
  if (etat_change) restantes = std::max(restantes, 2);
  return restantes;
}

int cote_en_pixels(double points, float echelle, double repli, int maximum) {
  maximum = std::max(maximum, 1);
  if (!std::isfinite(points) || points < 1.0) points = repli;
  double pixels = std::round(points * echelle);
  if (!(pixels >= 1.0)) return 1;
  if (pixels > maximum) return maximum;
  return static_cast<int>(pixels);
}

Resultat<void> lancer_fenetre(std::string_view nom_application, const OptionsFenetre& options,
                              const CreateurApplication& createur) {
  (void)nom_application;  // no settings are stored through the shell
  derniere_erreur_glfw().clear();
  file_touches() = {};
  glfwSetErrorCallback(noter_erreur_glfw);
  Coquille c;
  // The system's light or dark preference, asked on a worker at start and at each return of the focus;
  // released before the window system.
  LecturePreference preference([] { return lire_preference_systeme(); }, [] { glfwPostEmptyEvent(); });
  c.glfw = glfwInit() == GLFW_TRUE;
  if (!c.glfw) return echec("le système de fenêtres ne répond pas");
  // The window system frees the game-controller modules it loaded when it stops: they stay.
  garder_modules_manettes();
  preference.demander();

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.id_application.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.id_application.c_str());
#ifdef GLFW_WAYLAND_APP_ID
  glfwWindowHintString(GLFW_WAYLAND_APP_ID, options.id_application.c_str());
#endif

  float echelle = echelle_ecran();
  const auto [ecran_l, ecran_h] = taille_ecran();
  c.fenetre = glfwCreateWindow(cote_en_pixels(options.largeur, echelle, options.largeur_min, ecran_l),
                               cote_en_pixels(options.hauteur, echelle, options.hauteur_min, ecran_h),
                               options.titre.c_str(), nullptr, nullptr);
  if (!c.fenetre) return echec("création de la fenêtre OpenGL 3");
  // The fonts follow the display the window opened on (the primary display's scale sized it).
  echelle = echelle_fenetre(c.fenetre);
  fixer_taille_minimale(c.fenetre, options, echelle);
  if (options.icone && !options.icone->pixels.empty()) {
    GLFWimage image{static_cast<int>(options.icone->largeur), static_cast<int>(options.icone->hauteur),
                    const_cast<unsigned char*>(options.icone->pixels.data())};
    glfwSetWindowIcon(c.fenetre, 1, &image);
    derniere_erreur_glfw().clear();  // window systems without icons refuse it: no matter
  }
  glfwMakeContextCurrent(c.fenetre);
  glfwSwapInterval(1);

  installer_rappels(c.fenetre);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  c.imgui = true;
  ImGui::GetIO().IniFilename = nullptr;
  c.imgui_glfw = ImGui_ImplGlfw_InitForOpenGL(c.fenetre, true);
  if (!c.imgui_glfw) return echec("initialisation de l'interface");
  // Keys and characters reach the toolkit through the loop's queue only, not the back end's callbacks.
  glfwSetKeyCallback(c.fenetre, sur_touche);
  glfwSetCharCallback(c.fenetre, sur_caractere);
  c.imgui_gl = ImGui_ImplOpenGL3_Init("#version 130");
  if (!c.imgui_gl) return echec("initialisation d'OpenGL 3");

  ContexteCreation contexte{echelle, charger_texture_gl};
  c.application = createur(contexte);
  if (!c.application) return echec("application absente");
  // A short wait for the system's theme, so that a dark desktop does not see a light first frame; a
  // slower answer is applied when it comes.
  preference.attendre_premiere(std::chrono::milliseconds(500));
  glfwShowWindow(c.fenetre);

  // Frames are drawn while some are due (after an input, a change, or a timer); then the loop sleeps
  // until an input comes or the delay the application asked for runs out.
  int trames_restantes = 3;
  std::optional<double> delai;
  std::optional<ImageRgba> capture;
  std::uint64_t numero = 0;
  for (;;) {
    if (trames_restantes > 0) {
      glfwPollEvents();
    } else {
      if (delai)
        glfwWaitEventsTimeout(std::max(*delai, 0.0));
      else
        glfwWaitEvents();
      trames_restantes = 1;
    }
    const bool entree = std::exchange(entree_recue(), false);
    trames_restantes = trames_a_dessiner(trames_restantes, entree, false);
    if (std::exchange(focus_retrouve(), false)) preference.demander();
    suivre_echelle(c, options, echelle);
    ContexteTrame trame;
    trame.numero = numero;
    trame.preference = preference.valeur();
    trame.preference_connue = preference.lectures() > 0;
    trame.fermeture_demandee = glfwWindowShouldClose(c.fenetre) == GLFW_TRUE;
    trame.capture = std::move(capture);
    MesureTrame mesure;
    mesure.numero = numero;
    file_touches().appliquer(ImGui::GetIO());
    capture = dessiner(c, trame, mesure);
    if (options.mesure) options.mesure(mesure);
    ++numero;
    if (trame.fermer) break;
    if (trame.fermeture_demandee) {
      if (!trame.garder_ouverte) break;
      glfwSetWindowShouldClose(c.fenetre, GLFW_FALSE);
    }
    delai = trame.redessiner_dans;
    --trames_restantes;
    // Keys still waiting come with the next frames.
    trames_restantes = trames_a_dessiner(trames_restantes, !file_touches().vide(),
                                         trame.etat_change || capture.has_value());
  }
  return succes();
}
