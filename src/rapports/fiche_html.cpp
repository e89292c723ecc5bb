/*
 * Builds the printable capture sheet, plus the cloud-files section it shares with the migration
 * report. fiche_html opens the page with entete_html and adds the identity block, then the
 * protection code when one is given, then a row per captured element. The reinstallation steps
 * follow in formatting mode, then the cloud section, a failure count and the signature boxes, and
 * pied_html closes the page. Every value taken from the manifest is escaped before it enters the
 * markup.
 */
#include "rapports/fiche_html.h"

#include <algorithm>

#include <fmt/format.h>

#include "commun/texte.h"
#include "rapports/page_html.h"

namespace {

// Cap on the cloud paths listed on the page; the heading still shows the full count.
constexpr std::size_t max_chemins_nuage = 40;

}  // namespace

std::string section_nuage_html(const Manifeste& m) {
  // The section depends on the count, not the list: a zero count gives nothing even if paths are
  // recorded, and a nonzero count with no paths gives the heading and an empty list.
  if (m.nb_en_ligne == 0) return {};
  std::string section = fmt::format(
      "<h2>Fichiers restés dans le nuage ({})</h2><p class=\"mut\">Fichiers OneDrive / Dropbox / Google Drive "
      "« en ligne seulement » : ils n'étaient pas sur le disque et n'ont pas été copiés. Ils reviennent en "
      "connectant le même compte sur le nouvel ordinateur.</p><ul class=\"err\">",
      m.nb_en_ligne);
  // With 55 recorded paths only the first 40 are listed, in manifest order.
  const std::size_t n = std::min(m.en_ligne.size(), max_chemins_nuage);
  for (std::size_t k = 0; k < n; ++k) section += fmt::format("<li>{}</li>", echapper_html(m.en_ligne[k]));
  section += "</ul>";
  return section;
}

std::string fiche_html(const Manifeste& m, std::string_view enregistre_dans,
                       const std::optional<std::string>& code_protection) {
  // Only the exact mode "formatage" switches the title and adds the reinstallation steps; any
  // other mode gives a plain capture sheet.
  const bool formatage = m.mode == "formatage";
  std::string page = entete_html(formatage ? "Fiche de sauvegarde avant formatage" : "Fiche de capture", m.client,
                                 date_affichage(m.date));

  page += fmt::format(
      "<div class=\"l\" style=\"margin:14px 0 6px\"><b>Ordinateur</b><span>{}</span><b>Utilisateur</b><span>{}"
      "</span><b>Client</b><span>{}</span><b>Technicien</b><span>{}</span><b>Enregistré dans</b><span>{}</span>"
      "</div>",
      echapper_html(m.pc), echapper_html(m.utilisateur), echapper_html(m.client), echapper_html(m.tech),
      echapper_html(enregistre_dans));

  // The protection code block appears only when a code was given, escaped like the other data
  // text.
  if (code_protection)
    page += fmt::format(
        "<h2>Code de protection</h2><p>Nécessaire pour remettre les mots de passe Wi-Fi et des sites :</p>"
        "<div class=\"code\">{}</div><p class=\"mut\">Garder cette fiche à part du disque de sauvegarde.</p>",
        echapper_html(*code_protection));

  page += "<h2>Contenu</h2><table>";
  for (const auto& e : m.elements)
    page += fmt::format("<tr><td><b>{}</b></td><td>{} fichier(s), {}</td></tr>", echapper_html(e.nom), e.fichiers,
                        taille_lisible(e.taille));
  page += "</table>";

  if (formatage)
    page += "<h2>Après la réinstallation</h2><ol><li>Installer Windows et créer le compte de l'utilisateur.</li>"
            "<li>Brancher le disque de sauvegarde, lancer Korvanet Migration, choisir « Restaurer ».</li>"
            "<li>Choisir le dossier indiqué ci-dessus ; les logiciels seront réinstallés avant les données.</li></ol>";

  page += section_nuage_html(m);

  // Only the number of failed files is printed; the list itself is left to the screen and
  // manifest.json.
  if (!m.erreurs.empty())
    page += fmt::format("<div class=\"alerte\">{} fichier(s) n'ont pas pu être copiés : voir la liste à l'écran ou "
                        "dans manifest.json.</div>",
                        m.erreurs.size());

  page += "<div class=\"sig\"><div>Signature du technicien</div><div>Signature du client</div></div>";
  page += pied_html();
  return page;
}
