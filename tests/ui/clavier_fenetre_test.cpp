// The keyboard in the real window, under a virtual X server of its own: keys typed on the X server go
// through the window system's events, the toolkit's back end and the shell's loop, as a user's do.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outils_ecrans.h"
#include "support/support.h"
#include "ui/application.h"
#include "ui/temoin.h"

namespace {

bool dans_xvfb() { return std::getenv("KVT_ESSAI_DANS_XVFB") != nullptr; }

// Runs this test again under a virtual X server; its exit code. Leak checks are off there: the OpenGL
// driver leaves a few unnamed allocations behind.
int relancer_sous_xvfb(const std::string& test) {
  const auto soi = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string commande = kvt_test::sous_xvfb() +
                               " env KVT_ESSAI_DANS_XVFB=1 LSAN_OPTIONS=detect_leaks=0 timeout 300 '" + soi +
                               "' --gtest_filter=" + test + " 1>&2";
  const int statut = std::system(commande.c_str());
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

// What the window showed last, shared between the window's thread and the test's.
struct Vu {
  std::mutex verrou;
  std::condition_variable change;
  std::string focus;  // the widget holding the keyboard focus, empty when none
  std::optional<ImVec2> champ_client;  // the centre of the field under the label "Client"
  std::string client, technicien;
  bool saisie = false;  // a text field has the keyboard
  bool premiere_trame = false;
  bool fermer = false;

  // Waits until `condition` holds (generous deadline); whether it does.
  template <typename Condition>
  bool attendre(Condition condition) {
    std::unique_lock<std::mutex> l(verrou);
    return change.wait_for(l, std::chrono::seconds(90), condition);
  }
};

// The program's application, with the widgets of each frame noted to read where the focus is.
struct AppObservee : ApplicationFenetre {
  std::unique_ptr<AppMigration> app;
  Vu& vu;
  JournalTrame journal;
  AppObservee(std::unique_ptr<AppMigration> a, Vu& v) : app(std::move(a)), vu(v) {}
  void mise_a_jour(ContexteTrame& t) override {
    journal.elements.clear();
    ouvrir_journal_trame(&journal);
    app->mise_a_jour(t);
    ouvrir_journal_trame(nullptr);
    // The focused widget's label and its rank among the widgets of that label: "Commencer n° 2".
    std::string focus;
    for (const auto& e : journal.elements) {
      if (!e.focus) continue;
      int rang = 0;
      for (const auto& autre : journal.elements) {
        rang += autre.genre == e.genre && autre.libelle == e.libelle;
        if (&autre == &e) break;
      }
      focus = e.libelle + " n° " + std::to_string(rang);
      break;
    }
    std::optional<ImVec2> champ_client;
    for (const auto& etiquette : journal.elements) {
      if (etiquette.genre != GenreTrace::Texte || etiquette.libelle != "Client") continue;
      for (const auto& e : journal.elements)
        if (e.genre == GenreTrace::Champ && e.min.y > etiquette.max.y && std::abs(e.min.x - etiquette.min.x) < 20 &&
            (!champ_client || e.centre().y < champ_client->y))
          champ_client = e.centre();
    }
    {
      std::lock_guard<std::mutex> l(vu.verrou);
      vu.focus = focus;
      vu.champ_client = champ_client;
      vu.client = app->client;
      vu.technicien = app->technicien;
      vu.saisie = ImGui::GetIO().WantTextInput;
      vu.premiere_trame = true;
      if (vu.fermer) t.fermer = true;
    }
    vu.change.notify_all();
    t.redessiner_dans = 0.05;  // the close request is seen without input
  }
  void changer_echelle(float echelle) override { app->changer_echelle(echelle); }
  std::array<float, 4> couleur_fond() const override { return app->couleur_fond(); }
};

bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

// The program's application in a window titled "Essai clavier", until the test's thread has it closed.
Resultat<void> lancer_observee(Vu& vu) {
  OptionsFenetre o;
  o.titre = "Essai clavier";
  o.id_application = "essai";
  return lancer_fenetre("Essai", o, [&](ContexteCreation& c) {
    return std::make_unique<AppObservee>(creer_app_migration(c), vu);
  });
}

}  // namespace

// The home page's three cards each have a "Commencer" button; three Tabs typed in a row mark the third. The
// taps are 40 ms apart: closer, the window system takes a release and a press for the key held down.
TEST(ClavierFenetre, TroisTabMarquentLeTroisiemeControle) {
  if (!dans_xvfb()) {
    EXPECT_EQ(relancer_sous_xvfb("ClavierFenetre.TroisTabMarquentLeTroisiemeControle"), 0);
    return;
  }
  kvt_test::EnvironnementFenetre env;
  Vu vu;
  const std::string attendu = "Commencer n° 3";
  std::string obtenu;
  std::thread clavier([&] {
    const auto attendre = [&](auto condition) { return vu.attendre(condition); };
    if (attendre([&] { return vu.premiere_trame; }) &&
        xdotool("search --sync --name '^Essai clavier$' windowfocus --sync") && xdotool("key --delay 40 Tab Tab Tab"))
      attendre([&] { return vu.focus == attendu; });
    std::lock_guard<std::mutex> l(vu.verrou);
    obtenu = vu.focus;
    vu.fermer = true;
  });
  auto r = lancer_observee(vu);
  clavier.join();
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_EQ(obtenu, attendu);
}

// Text, Tab and text typed in one burst, quicker than the frames: each text lands in its own field.
TEST(ClavierFenetre, TexteTabTexteDansDeuxChamps) {
  if (!dans_xvfb()) {
    EXPECT_EQ(relancer_sous_xvfb("ClavierFenetre.TexteTabTexteDansDeuxChamps"), 0);
    return;
  }
  kvt_test::EnvironnementFenetre env;
  kvt_test::VariableTemporaire page{"KVT_CAPTURE_PAGE", "elements"};
  Vu vu;
  std::string client, technicien;
  std::thread clavier([&] {
    const auto attendre = [&](auto condition) { return vu.attendre(condition); };
    if (attendre([&] { return vu.champ_client.has_value(); })) {
      ImVec2 centre;
      {
        std::lock_guard<std::mutex> l(vu.verrou);
        centre = *vu.champ_client;
      }
      const std::string clic = "mousemove --sync " + std::to_string(int(centre.x)) + " " +
                               std::to_string(int(centre.y)) + " click 1";
      if (xdotool("search --sync --name '^Essai clavier$' windowfocus --sync") && xdotool(clic) &&
          attendre([&] { return vu.saisie; }) &&
          xdotool("type --delay 0 'ab\tcd'"))
        attendre([&] { return vu.client == "ab" && vu.technicien == "cd"; });
    }
    std::lock_guard<std::mutex> l(vu.verrou);
    client = vu.client;
    technicien = vu.technicien;
    vu.fermer = true;
  });
  auto r = lancer_observee(vu);
  clavier.join();
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_EQ(client, "ab");
  EXPECT_EQ(technicien, "cd");
}
