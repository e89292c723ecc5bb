/*
 * Draws the restore-source screen as two cards, each a row of icon, wrapped title and description,
 * with a button at the right end; a click opens the folder dialog or starts waiting for the old
 * PC. The waiting screen reads the reception's current code and counters each frame and shows them
 * centred in a card. Its "Annuler" raises the reception's stop flag before releasing it and
 * returning to the source screen. Both card clicks are collected first and acted on only after
 * every card is drawn.
 */
#include "ui/ecrans/source_restauration.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string_view>

#include "commun/machine.h"
#include "plateforme/sockets.h"
#include "ui/actions.h"
#include "ui/dialogue_fichier.h"
#include "ui/ecrans/outils_restauration.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/widgets.h"

namespace {

struct CarteSource {
  std::string_view icone;
  std::string_view titre;
  std::string_view description;
  std::string_view bouton;
};

// Order matters: ecran_source_restauration treats index 0 as the folder card and any other index
// as the network card.
constexpr CarteSource cartes_source[] = {
    {"dossier_ouvrir", "Depuis un dossier",
     "Le dossier « Migration_… » créé sur le disque externe ou le NAS (migration ou sauvegarde avant formatage).",
     "Choisir le dossier…"},
    {"reseau", "Recevoir par le réseau",
     "L'ancien PC envoie ses données directement à celui-ci, chiffrées. Ce PC affiche un code à 6 chiffres.",
     "Recevoir"},
};

// Button width: two 14-pt paddings, an 18-pt icon, an 8-pt gap and the label in bold 14 pt; the
// same sum places the button flush right.
float largeur_bouton_icone(std::string_view libelle) {
  return pt(14) * 2 + pt(18) + pt(8) + mesurer_texte(libelle, Famille::Gras, 14).x;
}

// One card: icon, title and description, and its button at the right end; true when the button was clicked.
bool vignette_source(AppMigration& app, const CarteSource& c) {
  const Palette& p = app.palette;
  const float largeur = ImGui::GetContentRegionAvail().x;
  // Scoped by the card's title, so the two cards' identical inner widgets get distinct IDs.
  ImGui::PushID(c.titre.data(), c.titre.data() + c.titre.size());
  bool clique = false;
  {
    CarteEncadree cadre(p, p[FondCarte], largeur, pt(20), pt(20), pt(14));
    const float interieur = cadre.largeur_interieure();
    const float bouton = largeur_bouton_icone(c.bouton);
    // Text column: inner width less the 36-pt icon, its 8-pt gap, the button and a 16-pt margin,
    // never under 80 pt; e.g. inner 600 and button 150 give 600−36−8−150−16 = 390.
    const float colonne = std::max(interieur - pt(36) - pt(8) - bouton - pt(16), pt(80));
    ImFont* gras = polices_courantes().police(Famille::Gras, 17);
    ImFont* fin = polices_courantes().police(Famille::Texte, 14);
    const float h_titre = gras->CalcTextSizeA(gras->FontSize, FLT_MAX, colonne, c.titre.data(),
                                              c.titre.data() + c.titre.size()).y;
    const float h_desc = fin->CalcTextSizeA(fin->FontSize, FLT_MAX, colonne, c.description.data(),
                                            c.description.data() + c.description.size()).y;
    // Row height is the taller of the 36-pt icon and the wrapped title plus spacing plus
    // description, so long text grows the card instead of overlapping.
    const float hauteur = std::max({pt(36), h_titre + ImGui::GetStyle().ItemSpacing.y + h_desc, pt(36)});
    const ImVec2 haut = ImGui::GetCursorPos();
    // Each item centred on the row's height.
    ImGui::SetCursorPos(ImVec2(haut.x, haut.y + (hauteur - pt(36)) / 2));
    image_icone(app.cache_icones, c.icone, p[Accent], 36, 1.6f);
    const float x_colonne = haut.x + pt(36) + pt(8);
    // The text block is centred the same way as the icon and button, from its measured height.
    ImGui::SetCursorPos(ImVec2(x_colonne, haut.y + (hauteur - h_titre - ImGui::GetStyle().ItemSpacing.y - h_desc) / 2));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(x_colonne + colonne);
    texte_enroule(c.titre, std::nullopt, 17, Famille::Gras);
    texte_enroule(c.description, p[TexteSecondaire]);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    ImGui::SetCursorPos(ImVec2(haut.x + interieur - bouton, haut.y + (hauteur - pt(36)) / 2));
    clique = bouton_icone(p, app.cache_icones, "fleche", c.bouton, true, true).clique;
    // Steps back one item spacing and places an empty item there, so the card ends at the row's
    // bottom rather than at the last drawn widget.
    ImGui::SetCursorPos(ImVec2(haut.x, haut.y + hauteur - ImGui::GetStyle().ItemSpacing.y));
    ImGui::Dummy(ImVec2(1, 0));
  }
  ImGui::PopID();
  return clique;
}

}  // namespace

std::string adresse_ipv4_locale() { return adresse_ipv4_sortante().value_or("127.0.0.1"); }

void ecran_source_restauration(AppMigration& app) {
  titre_ecran(app.palette[TexteSecondaire], "D'où viennent les données ?", "");
  bool dossier = false, reseau = false;
  for (std::size_t i = 0; i < std::size(cartes_source); ++i) {
    const bool clique = vignette_source(app, cartes_source[i]);
    (i == 0 ? dossier : reseau) = clique;
    espace(10);
  }
  if (dossier) choisir_dossier_migration(app);
  if (reseau) attendre_ancien_pc(app);
}

void ecran_attente(AppMigration& app) {
  const Palette& p = app.palette;
  titre_ecran(p[TexteSecondaire], titre_attente, sous_titre_attente);
  // Without a reception only the titles show.
  if (!app.reception) return;
  // Any shared field may be absent; the code then shows empty and the counters count as 0.
  const std::string code = app.reception->code_courant ? app.reception->code_courant->lire() : std::string();
  const std::uint32_t faux = app.reception->codes_faux ? app.reception->codes_faux->load() : 0;
  const std::uint32_t ecartees = app.reception->connexions_ecartees ? app.reception->connexions_ecartees->load() : 0;
  {
    CarteEncadree cadre(p, p[FondCarte], ImGui::GetContentRegionAvail().x, pt(26), pt(26), pt(14));
    const float l = cadre.largeur_interieure();
    texte_centre_ligne(code_appairage_affiche(code), l, Famille::Mono, 64, p[Accent]);
    espace(8);
    texte_centre_ligne(ligne_ce_pc(nom_machine(), adresse_ipv4_locale()), l, Famille::Texte, 14, p[Texte]);
    if (faux > 0) texte_centre_ligne(ligne_mauvais_codes(faux), l, Famille::Texte, 14, p[Avertissement]);
    if (ecartees > 0) texte_centre_ligne(ligne_connexions_ecartees(ecartees), l, Famille::Texte, 14, p[Avertissement]);
    espace(6);
    texte_centre_ligne(texte_pare_feu, l, Famille::Texte, 12.5f, p[TexteFaible]);
  }
  espace(10);
  texte_enroule(ligne_dossier_reception(app.reception->dossier), p[TexteSecondaire], 12.5f);
  espace(10);
  if (bouton_texte(p, "Annuler", false).clique) {
    // The stop flag is raised before the reception is released, so whatever still holds it can see
    // the request.
    if (app.reception->arret) app.reception->arret->store(true);
    app.reception.reset();
    app.progression_reception.reset();
    app.ecran = Ecran::SourceRestauration;
  }
}

void choisir_dossier_migration(AppMigration& app) {
  demander_dossier(app, "Dossier Migration_… (celui qui contient manifest.json)", {},
                   [](AppMigration& a, const std::filesystem::path& dossier) {
                     ouvrir_migration(a, dossier, std::nullopt);
                   });
}
