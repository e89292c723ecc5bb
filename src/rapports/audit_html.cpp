/*
 * Builds the printable Linux-readiness page of an audit as one HTML string. entete_html opens the
 * page. A banner coloured by the audit verdict comes next, then a table of the computer's
 * inventory. The findings, the suggested distributions and the software table follow, each only
 * when it is non-empty, with its verdict mapped to a label and colour by the helpers above.
 * pied_html closes the page. Data text is escaped at each insertion, while the fixed labels,
 * sentences and colours go in unchanged.
 */
#include "rapports/audit_html.h"

#include <fmt/format.h>

#include "commun/texte.h"
#include "rapports/page_html.h"

namespace {

// A verdict banner: couleurs is placed right after "background:" in the style attribute, so it
// carries the background and, after ";color:", the text colour; phrase is the sentence shown.
struct Bande {
  const char* couleurs;
  const char* phrase;
};

// Verdict to banner: "ok" is green, "warn" and "inconnu" are amber with different sentences, and
// any other value, an empty one included, gets the red blocking banner.
Bande bande_verdict(std::string_view verdict) {
  if (verdict == "ok") return {"#e3f4e8;color:#1d6b35", "Passage à Linux simple : aucun obstacle détecté."};
  if (verdict == "warn") return {"#fff2dc;color:#7a4a10", "Passage à Linux possible, avec des points d'attention."};
  if (verdict == "inconnu")
    return {"#fff2dc;color:#7a4a10", "Audit incomplet : les informations sur le matériel n'ont pas pu être lues."};
  return {"#fde4e4;color:#8a1f1f", "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant."};
}

// Severity to (label, colour), label first; anything other than "warn" or "block" is shown as grey
// "Info".
std::pair<const char*, const char*> etiquette_gravite(std::string_view gravite) {
  if (gravite == "warn") return {"Attention", "#b06000"};
  if (gravite == "block") return {"Bloquant", "#b3261e"};
  return {"Info", "#5b6475"};
}

// Software verdict to (colour, text): colour first, the reverse order of etiquette_gravite, and
// the caller unpacks it in that order.
std::pair<const char*, const char*> ligne_verdict(std::string_view verdict) {
  if (verdict == "same") return {"#1d6b35", "Le même logiciel existe sous Linux"};
  if (verdict == "equivalent") return {"#1d6b35", "Un équivalent couvre le même besoin"};
  if (verdict == "wine") return {"#b06000", "Fonctionne avec Wine"};
  if (verdict == "web") return {"#b06000", "Seule la version navigateur reste"};
  if (verdict == "none") return {"#b3261e", "Aucun équivalent : point bloquant"};
  if (verdict == "unknown") return {"#b06000", "Non reconnu : à examiner"};
  return {"#1d6b35", "Non reconnu : à examiner"};
}

}  // namespace

std::string audit_html(const Audit& audit, std::string_view nom_ordinateur, std::string_view date) {
  const Inventaire& inv = audit.inventaire;
  std::string page = entete_html("Passage à Linux — audit", nom_ordinateur, date);

  Bande bande = bande_verdict(audit.verdict);
  page += fmt::format("<p class=\"alerte\" style=\"background:{};font-weight:600;margin-top:14px\">{}</p>",
                      bande.couleurs, bande.phrase);

  page += "<h2>Ordinateur</h2><table>";
  // Rows with a blank value are dropped by ligne_rapport_html: with no maker, no model and not
  // portable the value is " ", so the Modèle row disappears.
  ligne_rapport_html(page, "Modèle", inv.fabricant + " " + inv.modele + (inv.portable ? " (portable)" : ""));
  ligne_rapport_html(page, "Windows", inv.os_nom + " " + inv.os_arch);
  // With zero cores only the processor name is shown; cpu "X" with 8 cores gives "X — 8 cœurs".
  ligne_rapport_html(page, "Processeur",
                     inv.coeurs != 0 ? fmt::format("{} — {} cœurs", inv.cpu, inv.coeurs) : inv.cpu);
  ligne_rapport_html(page, "Mémoire", inv.ram != 0 ? taille_lisible(inv.ram) : std::string());
  std::string graphiques, reseau;
  // Names are joined with " ; ", the separator going only before the second and later ones: two
  // cards A and B give "A ; B".
  for (const auto& c : inv.gpus) graphiques += (graphiques.empty() ? "" : " ; ") + c.nom;
  for (std::size_t k = 0; k < inv.reseau.size(); ++k)
    reseau += (k ? " ; " : "") + inv.reseau[k].nom + (inv.reseau[k].sans_fil ? " (Wi-Fi)" : "");
  ligne_rapport_html(page, "Graphiques", graphiques);
  ligne_rapport_html(page, "Réseau", reseau);
  // This value always contains " — disque ", so the Démarrage row is written even when both fields
  // are empty.
  ligne_rapport_html(page, "Démarrage", inv.firmware + " — disque " + inv.schema);
  page += "</table>";

  if (!audit.constats.empty()) {
    page += "<h2>Points relevés</h2><table>";
    for (const auto& c : audit.constats) {
      // Only the data text is escaped; the label and colour are constants and go into the markup
      // as they are.
      auto [libelle, couleur] = etiquette_gravite(c.gravite);
      std::string action = c.action.empty() ? "" : "<br><b>À faire :</b> " + echapper_html(c.action);
      std::string sujet = c.sujet.empty() ? "" : "<div class=\"err\">" + echapper_html(c.sujet) + "</div>";
      page += fmt::format("<tr><td><b style=\"color:{}\">{}</b><br>{}</td><td>{}{}{}</td></tr>", couleur, libelle,
                          echapper_html(c.titre), echapper_html(c.detail), action, sujet);
    }
    page += "</table>";
  }

  if (!audit.distributions.empty()) {
    page += "<h2>Distributions conseillées</h2><ul>";
    for (const auto& d : audit.distributions)
      page += fmt::format("<li><b>{}</b> — {}</li>", echapper_html(d.nom), echapper_html(d.raison));
    page += "</ul>";
  }

  if (!audit.logiciels.empty()) {
    // The heading carries the number of software lines, for example "Logiciels (12)".
    page += fmt::format("<h2>Logiciels ({})</h2><table><tr><th>Sous Windows</th><th>Sous Linux</th></tr>",
                        audit.logiciels.size());
    for (const auto& l : audit.logiciels) {
      auto [couleur, texte] = ligne_verdict(l.verdict);
      std::string cibles;
      // The first target is introduced by " : " and the rest by ", ": targets A and B give " : A,
      // B" after the verdict text.
      for (std::size_t k = 0; k < l.cibles.size(); ++k) cibles += (k ? ", " : " : ") + echapper_html(l.cibles[k].label);
      std::string note = l.note.empty() ? "" : "<div class=\"err\">" + echapper_html(l.note) + "</div>";
      page += fmt::format("<tr><td>{}</td><td><b style=\"color:{}\">{}</b>{}{}</td></tr>", echapper_html(l.windows),
                          couleur, texte, cibles, note);
    }
    page += "</table>";
  }

  page += "<p class=\"mut\" style=\"margin-top:12px\">Les données copiées par Migration se restaurent sur Linux avec "
          "le choix « Restaurer sur ce PC Linux ». Tester le Wi-Fi, l'écran et l'impression en session live avant "
          "d'effacer Windows.</p>";
  // Closes the section, body and html tags left open by entete_html.
  page += pied_html();
  return page;
}
