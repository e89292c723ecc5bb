#include "ui/fenetre_app.h"

#include <GLFW/glfw3.h>
#include <fmt/format.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <utility>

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
  if (!std::isfinite(x) || x < 0.5f || x > 8.0f) x = 1.0f;
  return x;
}

void dessiner(Coquille& c, ContexteTrame& trame) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  c.application->mise_a_jour(trame);
  ImGui::Render();
  int l = 0, h = 0;
  glfwGetFramebufferSize(c.fenetre, &l, &h);
  glViewport(0, 0, l, h);
  auto fond = c.application->couleur_fond();
  glClearColor(fond[0], fond[1], fond[2], fond[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(c.fenetre);
}

}  // namespace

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
  glfwSetErrorCallback(noter_erreur_glfw);
  Coquille c;
  c.glfw = glfwInit() == GLFW_TRUE;
  if (!c.glfw) return echec("le système de fenêtres ne répond pas");

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.id_application.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.id_application.c_str());
#ifdef GLFW_WAYLAND_APP_ID
  glfwWindowHintString(GLFW_WAYLAND_APP_ID, options.id_application.c_str());
#endif

  const float echelle = echelle_ecran();
  const auto [ecran_l, ecran_h] = taille_ecran();
  const int min_l = cote_en_pixels(options.largeur_min, echelle, 1000, ecran_l);
  const int min_h = cote_en_pixels(options.hauteur_min, echelle, 640, ecran_h);
  c.fenetre = glfwCreateWindow(cote_en_pixels(options.largeur, echelle, options.largeur_min, ecran_l),
                               cote_en_pixels(options.hauteur, echelle, options.hauteur_min, ecran_h),
                               options.titre.c_str(), nullptr, nullptr);
  if (!c.fenetre) return echec("création de la fenêtre OpenGL 3");
  glfwSetWindowSizeLimits(c.fenetre, min_l, min_h, GLFW_DONT_CARE, GLFW_DONT_CARE);
  if (options.icone && !options.icone->pixels.empty()) {
    GLFWimage image{static_cast<int>(options.icone->largeur), static_cast<int>(options.icone->hauteur),
                    const_cast<unsigned char*>(options.icone->pixels.data())};
    glfwSetWindowIcon(c.fenetre, 1, &image);
    derniere_erreur_glfw().clear();  // window systems without icons refuse it: no matter
  }
  glfwMakeContextCurrent(c.fenetre);
  glfwSwapInterval(1);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  c.imgui = true;
  ImGui::GetIO().IniFilename = nullptr;
  c.imgui_glfw = ImGui_ImplGlfw_InitForOpenGL(c.fenetre, true);
  if (!c.imgui_glfw) return echec("initialisation de l'interface");
  c.imgui_gl = ImGui_ImplOpenGL3_Init("#version 130");
  if (!c.imgui_gl) return echec("initialisation d'OpenGL 3");

  ContexteCreation contexte{echelle};
  c.application = createur(contexte);
  if (!c.application) return echec("application absente");
  glfwShowWindow(c.fenetre);

  // Draw a few frames after each wake-up so the toolkit settles, then wait for input
  // (or for the delay the application asked for).
  int trames_restantes = 3;
  std::optional<double> delai;
  for (;;) {
    if (trames_restantes > 0) {
      glfwPollEvents();
    } else {
      if (delai)
        glfwWaitEventsTimeout(std::max(*delai, 0.0));
      else
        glfwWaitEvents();
      trames_restantes = 3;
    }
    ContexteTrame trame;
    trame.fermeture_demandee = glfwWindowShouldClose(c.fenetre) == GLFW_TRUE;
    dessiner(c, trame);
    if (trame.fermer) break;
    if (trame.fermeture_demandee) {
      if (!trame.garder_ouverte) break;
      glfwSetWindowShouldClose(c.fenetre, GLFW_FALSE);
    }
    delai = trame.redessiner_dans;
    --trames_restantes;
  }
  return succes();
}
