/*
 * Builds the customer's migration report as one HTML string. It opens with a header and the old
 * and new computer side by side, then the people. Sections follow for restored items, to-dos, mail
 * accounts and software installs, then either the Linux package plan or the list of programs to
 * reinstall by hand. Cloud folders, damaged files, files not copied and the signature block close
 * it. rapport_html reads the restore record, the manifest and the identity without changing them
 * and appends the sections in a set order. Each text taken from them goes through echapper_html
 * before it is placed in markup.
 */
#include "restauration/rapport_html.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "rapports/fiche_html.h"
#include "rapports/page_html.h"
#include "socle/utf8.h"

namespace {

// Most lines listed for the damaged files and for the files not copied; the second list then ends
// with a count of the rest.
constexpr std::size_t max_lignes_fichiers = 60;

// Saturating addition: a sum past the largest uint64 stays at that maximum instead of wrapping.
// For example, max − 5 plus 10 gives max, so a total of sizes never comes out small.
std::uint64_t ajouter_borne(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A JSON value as a byte count: an unsigned integer as is, and a signed one only when it is zero
// or more. A negative number, a float, a string or any other type gives nothing.
std::optional<std::uint64_t> entier_positif(const nlohmann::ordered_json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// The Linux package plan that the Linux restore job puts in the record; none for a Windows restore.
const PlanLinux* plan_du_bilan(const BilanRestauration& bilan) {
  return bilan.plan_paquets ? &*bilan.plan_paquets : nullptr;
}

// The first `limite` lines as escaped <li> items, without the surrounding <ul>, so the caller can
// add items after them.
std::string liste_html(const std::vector<std::string>& lignes, std::size_t limite) {
  std::string liste;
  const std::size_t n = std::min(lignes.size(), limite);
  for (std::size_t k = 0; k < n; ++k) liste += fmt::format("<li>{}</li>", echapper_html(lignes[k]));
  return liste;
}

}  // namespace

// An object with no integer member gives 0, which is present, unlike a value of another type. For
// example, {"a":100,"b":-3,"c":"x"} gives 100, since -3 and "x" are skipped.
std::optional<std::uint64_t> octets_nettoyage(const nlohmann::ordered_json& nettoyage) {
  if (nettoyage.is_object()) {
    std::uint64_t somme = 0;
    for (const auto& [cle, valeur] : nettoyage.items())
      if (auto n = entier_positif(valeur)) somme = ajouter_borne(somme, *n);
    return somme;
  }
  return entier_positif(nettoyage);
}

// Lists every entry of the plan's six groups, one row each, in the order of `groupes`; the group
// name heads each row and the Windows program's name sits under it.
std::string section_linux_html(const PlanLinux& plan) {
  std::string section = fmt::format("<h2>Logiciels sous Linux ({})</h2><table>", echapper_html(plan.distribution.nom));
  // Holds references to the plan's vectors; `groupes` lives only inside this call, so the plan
  // outlives it.
  struct Groupe {
    const char* nom;
    const std::vector<EntreePlan>& entrees;
  };
  const Groupe groupes[] = {
      {"Sans équivalent", plan.sans_equivalent}, {"À télécharger chez l'éditeur", plan.a_telecharger},
      {"Absent des dépôts", plan.absents_depots}, {"Version navigateur", plan.version_web},
      {"Avec Wine", plan.avec_wine},             {"Déjà fourni", plan.deja_fournis},
  };
  bool vide = true;
  for (const auto& g : groupes) {
    // The blocking group is recognised by the address of its vector, not by its label, so changing
    // a label keeps the red colour on the right rows.
    const bool rouge = &g.entrees == &plan.sans_equivalent;
    for (const auto& e : g.entrees) {
      vide = false;
      // Without a Linux label the row shows the blocking note in its place; an address and a note
      // are added only when non-empty.
      section += fmt::format(
          "<tr><td><b{}>{}</b><br>{}</td><td>{}{}{}{}</td></tr>", rouge ? " style=\"color:#b3261e\"" : "", g.nom,
          echapper_html(e.windows), e.libelle.empty() ? "" : "<b>" + echapper_html(e.libelle) + "</b> — ",
          e.libelle.empty() ? "point bloquant à régler avec le client" : "",
          e.adresse.empty() ? "" : "<br><span class=\"err\">" + echapper_html(e.adresse) + "</span>",
          e.note.empty() ? "" : "<div class=\"err\">" + echapper_html(e.note) + "</div>");
    }
  }
  // Cleared by the first entry of any group, so the "all have an equivalent" row appears only when
  // all six groups are empty.
  if (vide)
    section += "<tr><td colspan=2>Tous les logiciels reconnus ont un équivalent installé ou installable.</td></tr>";
  section += "</table>";
  if (!plan.non_reconnus.empty()) {
    std::string noms;
    // Joins the unrecognised names with ", ", with no separator before the first.
    for (const auto& n : plan.non_reconnus) noms += (noms.empty() ? "" : ", ") + echapper_html(n);
    section += fmt::format("<p class=\"mut\">Non reconnus, à examiner ({}) : {}</p>", plan.non_reconnus.size(), noms);
  }
  return section;
}

std::string rapport_html(const BilanRestauration& bilan, const Manifeste& m, const IdentiteRapport& identite,
                         const std::vector<LogicielRegistre>& manuels, const std::vector<ResultatLogiciel>& resultats) {
  std::string page = entete_html("Rapport de migration", identite.client, identite.date);

  // `formatage` changes only the two column headings; the values are still the manifest's PC and
  // user, then this machine's name and the target folder.
  const bool formatage = m.mode == "formatage";
  // Sum of the sizes the manifest recorded for every element, saturating: 3 GB and 2 GB give 5 GB
  // in the "Données" cell. It counts the capture, not what the restore copied.
  std::uint64_t taille_totale = 0;
  for (const auto& e : m.elements) taille_totale = ajouter_borne(taille_totale, e.taille);
  page += fmt::format(
      "<div class=\"band\"><div class=\"bloc\"><h4>{}</h4><div class=\"l\"><b>Nom</b><span>{}</span><b>Utilisateur"
      "</b><span>{}</span><b>Capturé le</b><span>{}</span></div></div><div class=\"fl\">➜</div><div class=\"bloc\">"
      "<h4>{}</h4><div class=\"l\"><b>Nom</b><span>{}</span><b>Utilisateur</b><span>{}</span><b>Données</b><span>{}"
      "</span></div></div></div>",
      formatage ? "Avant le formatage" : "Ancien ordinateur", echapper_html(m.pc), echapper_html(m.utilisateur),
      echapper_html(date_affichage(m.date)), formatage ? "Après la réinstallation" : "Nouvel ordinateur",
      echapper_html(nom_machine()), echapper_html(chemin_texte(chemin_utf8(identite.cible))),
      taille_lisible(taille_totale));

  // The work-order number is shown only when non-empty, so its label never appears without a
  // value.
  page += fmt::format("<div class=\"l\" style=\"margin-bottom:6px\"><b>Client</b><span>{}</span><b>Technicien</b>"
                      "<span>{}</span>{}</div>",
                      echapper_html(identite.client), echapper_html(identite.technicien),
                      identite.numero_bon.empty()
                          ? std::string()
                          : "<b>Bon de travail</b><span>" + echapper_html(identite.numero_bon) + "</span>");

  // Shown only when the manifest's cleaning value yields a non-zero count; an absent, malformed or
  // zero value hides the line.
  if (auto liberes = octets_nettoyage(m.nettoyage); liberes && *liberes != 0)
    page += fmt::format("<div class=\"l\"><b>Nettoyage avant transfert</b><span>{} libérés sur l'ancien PC</span>"
                        "</div>",
                        taille_lisible(*liberes));

  page += "<h2>Éléments transférés</h2><table>";
  // Each restored item is a bold title and its detail; an empty record still gets one row, so the
  // table is never empty.
  for (const auto& f : bilan.faits)
    page += fmt::format("<tr><td><b>{}</b></td><td>{}</td></tr>", echapper_html(f.titre), echapper_html(f.detail));
  if (bilan.faits.empty()) page += "<tr><td colspan=2>Aucun élément restauré.</td></tr>";

  page += "</table><h2>À faire / à savoir</h2><ul>";
  // Same rule for the to-do list: "Rien de particulier." when it holds nothing.
  for (const auto& l : bilan.a_faire) page += fmt::format("<li>{}</li>", echapper_html(l));
  if (bilan.a_faire.empty()) page += "<li>Rien de particulier.</li>";
  page += "</ul>";

  // The mail account table appears only when the restore read at least one account.
  if (!bilan.comptes.empty()) {
    page += "<h2>Comptes de courriel à reconfigurer</h2><table><tr><th>Compte</th><th>Adresse</th><th>Type</th>"
            "<th>Serveur</th></tr>";
    for (const auto& c : bilan.comptes)
      page += fmt::format("<tr><td><b>{}</b></td><td>{}</td><td>{}</td><td>{}</td></tr>", echapper_html(c.nom),
                          echapper_html(c.courriel), echapper_html(c.genre), echapper_html(c.serveur));
    page += "</table><p class=\"mut\">Les mots de passe ne sont jamais copiés : les demander au client ou utiliser "
            "son compte Microsoft / Google.</p>";
  }

  if (!resultats.empty()) {
    // Counted as done: every result whose statut is not 2, so "Déjà présent" counts with
    // "Installé". For example, statuts 0, 1 and 2 give "2 sur 3".
    const auto reussis = std::count_if(resultats.begin(), resultats.end(), [](const auto& r) { return r.statut != 2; });
    page += fmt::format("<h2>Logiciels réinstallés ({} sur {})</h2><table>", reussis, resultats.size());
    for (const auto& r : resultats) {
      // Statuts 0 and 1 have set labels; any other shows the failure with its escaped detail.
      std::string etat = r.statut == 0   ? std::string("Installé")
                         : r.statut == 1 ? std::string("Déjà présent")
                                         : "Échec — " + echapper_html(r.detail);
      // The package id stands in when the display name is empty.
      page += fmt::format("<tr><td><b>{}</b></td><td>{}</td></tr>", echapper_html(r.nom.empty() ? r.id : r.nom), etat);
    }
    page += "</table>";
  }

  // A Linux plan replaces the manual-reinstall list entirely: `manuels` is shown only for a
  // restore without a plan.
  if (const PlanLinux* plan = plan_du_bilan(bilan)) {
    page += section_linux_html(*plan);
  } else if (!manuels.empty()) {
    page += fmt::format("<h2>À réinstaller à la main ({})</h2><p class=\"mut\">Logiciels de l'ancien PC sans paquet "
                        "winget (licences, logiciels métier, versions anciennes).</p><ul class=\"logs\">",
                        manuels.size());
    for (const auto& l : manuels) page += fmt::format("<li>{}</li>", echapper_html(l.nom));
    page += "</ul>";
  }

  page += section_nuage_html(m);

  // At most max_lignes_fichiers damaged files are listed.
  if (!bilan.abimes.empty())
    page += fmt::format("<h2>Fichiers abîmés ({})</h2><p class=\"mut\">Le contenu ne correspond pas à l'original "
                        "(disque ou transport défectueux) : à recopier depuis l'ancien PC si possible.</p>"
                        "<ul class=\"err\">{}</ul>",
                        bilan.abimes.size(), liste_html(bilan.abimes, max_lignes_fichiers));

  // The restore's journal holds the files it failed to copy; the capture's ones follow.
  std::vector<std::string> non_copies = bilan.journal;
  // Capture errors come after the restore's, so the first 60 lines shown are the restore's own.
  non_copies.insert(non_copies.end(), m.erreurs.begin(), m.erreurs.end());
  if (!non_copies.empty()) {
    // The <ul> is left open so the overflow line lands inside the list. For example, 75 entries
    // show 60 items and "… et 15 autre(s)", then the list is closed.
    page += fmt::format("<h2>Fichiers non copiés ({})</h2><p class=\"mut\">Fichiers verrouillés, illisibles ou "
                        "refusés.</p><ul class=\"err\">{}",
                        non_copies.size(), liste_html(non_copies, max_lignes_fichiers));
    if (non_copies.size() > max_lignes_fichiers)
      page += fmt::format("<li>… et {} autre(s)</li>", non_copies.size() - max_lignes_fichiers);
    page += "</ul>";
  }

  // The signature block and the footer close every report, whatever sections came before.
  page += "<div class=\"sig\"><div>Signature du technicien</div><div>Signature du client</div></div>";
  page += pied_html();
  return page;
}
