/*
 * Builds the migration application's state and takes it to its first screen. `creer_app_migration`
 * first makes the state, whose constructor allocates every shared record the screens and
 * background workers exchange through. It then bakes the fonts into the toolkit's atlas with
 * `io.UserData` pointing at them, reads the user profiles, the theme choice, the icon and logo
 * textures and a protection code, and erases what earlier runs left in the temporary folder. Only
 * after that may `ouvrir_page_depart` jump to a screen. The destructor undoes this in order: it
 * stops a pending path dialog, erases secrets, then unhooks `UserData`.
 */
#include "ui/application.h"

#include <imgui.h>

#include <cstdio>

#include <fmt/format.h>

#include "capture/capture.h"
#include "commun/ressources.h"
#include "nettoyeur/categories_windows.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "reglages/restaurer_wifi.h"
#include "restauration/mots_de_passe.h"
#include "plateforme/plateforme.h"
#include "secret/code_protection.h"
#include "ui/actions.h"
#include "ui/mise_a_jour.h"
#include "ui/mode_capture.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "win/profils.h"
#include "socle/utf8.h"

namespace {

// An unknown resource name yields an empty span instead of an error, so the texture loader is
// always called, possibly with no bytes.
std::span<const unsigned char> ressource(std::string_view nom) {
  return ressource_embarquee(nom).value_or(std::span<const unsigned char>{});
}

// Sets `parcours` and `ecran` directly from the page named by KVT_CAPTURE_PAGE, bypassing normal
// navigation, except Nettoyage, which goes through `choisir_parcours`. Accueil leaves the state as
// constructed.
void ouvrir_page_depart(AppMigration& app) {
  switch (page_depart(variable_kvt("KVT_CAPTURE_PAGE"))) {
    case PageDepart::Accueil: break;
    case PageDepart::Attente:
      app.parcours = Parcours::Restauration;
      app.ecran = Ecran::SourceRestauration;  // where a reception that cannot start leaves its notice
      attendre_ancien_pc(app);
      break;
    case PageDepart::Elements:
    case PageDepart::Destination:
      app.parcours = Parcours::Migration;
      app.ecran = Ecran::ChoixElements;
      // Items are loaded for the first profile only when none are loaded yet, so both Elements and
      // Destination start with a filled list.
      if (app.elements.empty()) charger_elements_profil(app, app.profil, true, true);
      // Destination shares Elements' loading and then moves one screen further; the variable is
      // read a second time to tell the two cases apart.
      if (page_depart(variable_kvt("KVT_CAPTURE_PAGE")) == PageDepart::Destination) app.ecran = Ecran::Destination;
      break;
    case PageDepart::Nettoyage: choisir_parcours(app, Parcours::Migration); break;
    case PageDepart::Restaurer:
      // Without KVT_PAQUET, this case changes nothing and the state stays as constructed.
      if (auto paquet = variable_kvt("KVT_PAQUET")) {
        app.parcours = Parcours::Restauration;
        ouvrir_migration_maintenant(app, chemin_utf8(*paquet), std::nullopt);
      }
      break;
  }
}

}  // namespace

// Every shared record is created here, so a worker and a screen can each hold a `shared_ptr` to
// the same slot; the stop and done flags start false. The category source and cleaning context are
// stored as callables, so another source can be assigned later.
AppMigration::AppMigration()
    : mesures_nettoyage(std::make_shared<Partage<std::vector<std::pair<bool, std::uint64_t>>>>()),
      analyse_terminee(std::make_shared<std::atomic<bool>>(false)),
      arret_analyse(std::make_shared<std::atomic<bool>>(false)),
      source_categories([] { return categories_nettoyage_windows(); }),
      contexte_nettoyage([] { return contexte_systeme(); }),
      mesures_elements(std::make_shared<Partage<std::vector<std::optional<MesureElement>>>>()),
      arret_mesure(std::make_shared<std::atomic<bool>>(false)),
      resultat_recherche(std::make_shared<ResultatDecouverte>()),
      fermer_les_programmes([](const std::vector<std::string>& noms, bool linux) { fermer_programmes(noms, linux); }),
      resultat_capture(std::make_shared<Partage<std::optional<IssueCapture>>>()),
      resultat_ouverture(std::make_shared<EmplacementOuverture>()),
      resultat_verification(std::make_shared<Partage<std::optional<ListePaquets>>>()),
      etat_verification(std::make_shared<Partage<std::string>>()),
      erreur_verification(std::make_shared<Partage<std::optional<std::string>>>()),
      resultat_restauration(std::make_shared<EmplacementRestauration>()),
      resultat_plan_linux(std::make_shared<Partage<std::optional<ReponsePlanLinux>>>()),
      verification_code(std::make_shared<Partage<VerificationCode>>()),
      sous_linux(::sous_linux) {}

// Resetting the optional and the held value after erasing makes a second call a no-op; the
// destructor calls this even when a screen already has.
void AppMigration::effacer_fiche_privee() {
  if (!dossier_fiche_privee) return;
  effacer_dossier_secret(*dossier_fiche_privee);
  dossier_fiche_privee.reset();
  fiche_privee_tenue = {};
}

// `fermer_dialogue_chemin` may wait up to 10 seconds on Linux for the dialog thread. `UserData` is
// cleared only when the current context still points at this instance's fonts, so a context now
// serving another instance is left alone.
AppMigration::~AppMigration() {
  fermer_dialogue_chemin(*this);
  effacer_exports_mots_de_passe(*this);
  effacer_fiche_privee();
  if (ImGui::GetCurrentContext() && ImGui::GetIO().UserData == &polices) ImGui::GetIO().UserData = nullptr;
}

void AppMigration::mise_a_jour(ContexteTrame& trame) { ::mise_a_jour(*this, trame); }

// Clearing the atlas invalidates every `ImFont` pointer, so the fonts and the default font must be
// loaded again before the next frame uses them.
void AppMigration::changer_echelle(float pixels_par_point) {
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  polices = charger_polices(*io.Fonts, pixels_par_point);
  io.FontDefault = polices.police(Famille::Texte, 14);
  // New icon textures at the new size (the others stay cached); the style is scaled again next frame.
  cache_icones.pixels_par_point = polices.echelle;
  palette_appliquee = 2;
}

std::unique_ptr<AppMigration> creer_app_migration(ContexteCreation& contexte) {
  auto app = std::make_unique<AppMigration>();
  ImGuiIO& io = ImGui::GetIO();
  // The keyboard: the arrows, Space, Escape and Enter through the toolkit's navigation; Tab too (widgets.h).
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // Fonts, baked by the toolkit before the first frame.
  app->polices = charger_polices(*io.Fonts, contexte.pixels_par_point);
  // The destructor compares `UserData` with this same member before clearing it.
  io.UserData = &app->polices;
  io.FontDefault = app->polices.police(Famille::Texte, 14);

  // Each profile folder found starts unmarked (false). The first becomes the current profile; when
  // none is found, the current user's own profile is used.
  for (auto& dossier : profils_utilisateurs()) app->dossiers_profil.push_back({std::move(dossier), false});
  app->profil = app->dossiers_profil.empty() ? profil_courant_utilisateur() : app->dossiers_profil.front().dossier;

  // KVT_THEME is weighed with the contents of interface.json. A warning is printed and flushed at
  // once, but start-up goes on with the theme chosen.
  const FichierInterface interface = lire_fichier_interface();
  const ChoixTheme theme = theme_depart(variable_kvt("KVT_THEME"), interface.contenu, interface.chemin);
  if (theme.avertissement) {
    fmt::print(stderr, "{}\n", *theme.avertissement);
    std::fflush(stderr);
  }
  app->theme = theme.theme;

  app->cache_icones.charger = contexte.charger_texture;
  app->cache_icones.pixels_par_point = app->polices.echelle;
  app->texture_icone = charger_texture_png(contexte.charger_texture, ressource("ressources/icone.png"));
  app->texture_logo = charger_texture_png(contexte.charger_texture, ressource("ressources/logo.png"));

  // When no code can be generated, `code_protection` keeps its default value.
  if (auto code = generer_code_protection()) app->code_protection = *code;
  // Site-password files, Wi-Fi keys and printed sheets that an earlier run could not erase (it was killed, it
  // crashed).
  effacer_mots_de_passe_abandonnes(dossier_temporaire());
  effacer_dossiers_capture_abandonnes(dossier_temporaire());
  effacer_dossiers_wifi_abandonnes(dossier_temporaire());
  pour_dossiers_prives_abandonnes(dossier_temporaire(), prefixe_dossier_fiche, chiffres_dossier_fiche,
                                  effacer_dossier_secret);

  // The start page is opened last, once fonts, profile, theme and textures are in place, since it
  // may load items or start a restoration.
  ouvrir_page_depart(*app);
  return app;
}

// The shell's entry point returns the same object as `creer_app_migration`, held through its base
// type.
std::unique_ptr<ApplicationFenetre> creer_application(ContexteCreation& contexte) {
  return creer_app_migration(contexte);
}
