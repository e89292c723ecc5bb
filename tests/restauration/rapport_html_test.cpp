// The migration report.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "rapports/page_html.h"
#include "restauration/rapport_essai.h"
#include "restauration/rapport_html.h"
#include "support/support.h"

using kvt_test::contient;

namespace {

using kvt_test::VariableTemporaire;

// Counts non-overlapping matches, because each search resumes just past the end of the previous
// match.
std::size_t compter(const std::string& page, std::string_view morceau) {
  std::size_t n = 0;
  for (auto p = page.find(morceau); p != std::string::npos; p = page.find(morceau, p + morceau.size())) ++n;
  return n;
}

}  // namespace

using kvt_test::element;
using kvt_test::entree;
using kvt_test::identite_essai;
using kvt_test::manifeste_essai;
using kvt_test::manuel;
using kvt_test::mettre_plan;
using kvt_test::rapport;
using kvt_test::resultat;

namespace {

TEST(RapportHtml, BandeSelonMode) {
  // The new computer's name on the right of the band comes from COMPUTERNAME, while the old one
  // comes from the manifest's pc.
  VariableTemporaire machine("COMPUTERNAME", "PC-NEUF");
  struct Cas {
    std::string mode;
    std::string gauche;
    std::string droite;
  };
  // Only the exact lower-case "formatage" gets the before/after headings. "Formatage" falls back
  // to the old/new computer headings, so the mode comparison is case-sensitive.
  const Cas cas[] = {
      {"formatage", "Avant le formatage", "Après la réinstallation"},
      {"migration", "Ancien ordinateur", "Nouvel ordinateur"},
      {"Formatage", "Ancien ordinateur", "Nouvel ordinateur"},
  };
  for (const auto& c : cas) {
    auto m = manifeste_essai();
    m.mode = c.mode;
    auto page = rapport({}, m);
    EXPECT_TRUE(contient(page, "<title>Rapport de migration — Marie Tremblay</title>")) << c.mode;
    // The capture time is the manifest's with the 'T' turned into a space and the seconds dropped.
    // The heading time comes from the identity. "Données" sums the element sizes: 1024 + 2048 =
    // 3072 bytes, shown as "3,0 Ko" with a decimal comma.
    EXPECT_TRUE(contient(page, "<h1>Rapport de migration</h1><div>2026-03-05 14:30</div></div></div>"
                               "<div class=\"band\"><div class=\"bloc\"><h4>" + c.gauche + "</h4><div class=\"l\">"
                               "<b>Nom</b><span>PC-BUREAU</span><b>Utilisateur</b><span>marie</span><b>Capturé le</b>"
                               "<span>2026-03-04 09:08</span></div></div><div class=\"fl\">➜</div><div class=\"bloc\">"
                               "<h4>" + c.droite + "</h4><div class=\"l\"><b>Nom</b><span>PC-NEUF</span>"
                               "<b>Utilisateur</b><span>marie</span><b>Données</b><span>3,0 Ko</span></div></div>"
                               "</div>"))
        << c.mode;
  }
}

TEST(RapportHtml, PersonnesEtNettoyage) {
  struct Cas {
    std::string bon;
    nlohmann::ordered_json nettoyage;
    std::string attendu;  // the people line and what follows it, up to the elements heading
  };
  const std::string personnes = "<div class=\"l\" style=\"margin-bottom:6px\"><b>Client</b><span>Marie Tremblay</span>"
                                "<b>Technicien</b><span>Luc</span>";
  const std::string elements = "<h2>Éléments transférés</h2>";
  auto ligne = [](std::string taille) {
    return "<div class=\"l\"><b>Nettoyage avant transfert</b><span>" + taille + " libérés sur l'ancien PC</span></div>";
  };
  // Only positive integers count toward the cleanup size. In an object they are summed, so the
  // object case keeps 1024 alone and shows "1,0 Ko". A bare number counts as itself: 5000 / 1024 ≈
  // 4.88 gives "4,9 Ko", and 500 stays "500 o". A zero total, a negative, a float, a string or an
  // array gives no line. The work-order line appears only for a non-empty number.
  const Cas cas[] = {
      {"", nullptr, personnes + "</div>" + elements},
      {"1234", nullptr, personnes + "<b>Bon de travail</b><span>1234</span></div>" + elements},
      {"", {{"corbeille", 1024}, {"temp", 2048}}, personnes + "</div>" + ligne("3,0 Ko") + elements},
      {"", nlohmann::ordered_json::parse(R"({"a":1024,"b":-5,"c":1.5,"d":"2048","e":[1]})"),
       personnes + "</div>" + ligne("1,0 Ko") + elements},
      {"", nlohmann::ordered_json::parse("5000"), personnes + "</div>" + ligne("4,9 Ko") + elements},
      {"", 500, personnes + "</div>" + ligne("500 o") + elements},
      {"", -5, personnes + "</div>" + elements},
      {"", 1.5, personnes + "</div>" + elements},
      {"", "3072", personnes + "</div>" + elements},
      {"", 0, personnes + "</div>" + elements},
      {"", {{"a", 0}, {"b", -1}}, personnes + "</div>" + elements},
      {"", nlohmann::ordered_json::array({1024}), personnes + "</div>" + elements},
  };
  for (const auto& c : cas) {
    auto m = manifeste_essai();
    m.nettoyage = c.nettoyage;
    auto i = identite_essai();
    i.numero_bon = c.bon;
    EXPECT_TRUE(contient(rapport({}, m, i), c.attendu)) << c.nettoyage.dump();
  }
}

TEST(RapportHtml, RestaurationVide) {
  auto page = rapport({}, manifeste_essai());
  // With nothing restored, each section shows a placeholder row and the signature block is
  // followed directly by pied_html().
  EXPECT_TRUE(contient(page, "<h2>Éléments transférés</h2><table><tr><td colspan=2>Aucun élément restauré.</td></tr>"
                             "</table><h2>À faire / à savoir</h2><ul><li>Rien de particulier.</li></ul>"
                             "<div class=\"sig\"><div>Signature du technicien</div><div>Signature du client</div>"
                             "</div>" + pied_html()));
  EXPECT_TRUE(page.ends_with("</body></html>"));
}

TEST(RapportHtml, ElementsAFaireEtComptes) {
  BilanRestauration b;
  b.faits = {{"Documents", "12 fichiers"}, {"Wi-Fi", "2 réseaux"}};
  b.a_faire = {"Imprimante HP : pilote à installer.", "Rebrancher OneDrive."};
  // The first field of Compte is not shown. The table lists name, address, type and server, and an
  // empty server leaves an empty cell. A note about passwords always follows the table.
  b.comptes = {Compte{"Outlook", "Bureau", "marie@exemple.ca", "IMAP", "imap.exemple.ca"},
               Compte{"Outlook", "Travail", "m@firme.ca", "Exchange / Microsoft 365", ""}};
  auto page = rapport(b, manifeste_essai());
  EXPECT_TRUE(contient(
      page, "<h2>Éléments transférés</h2><table><tr><td><b>Documents</b></td><td>12 fichiers</td></tr><tr><td><b>Wi-Fi"
            "</b></td><td>2 réseaux</td></tr></table><h2>À faire / à savoir</h2><ul><li>Imprimante HP : pilote à "
            "installer.</li><li>Rebrancher OneDrive.</li></ul><h2>Comptes de courriel à reconfigurer</h2><table><tr>"
            "<th>Compte</th><th>Adresse</th><th>Type</th><th>Serveur</th></tr><tr><td><b>Bureau</b></td><td>"
            "marie@exemple.ca</td><td>IMAP</td><td>imap.exemple.ca</td></tr><tr><td><b>Travail</b></td><td>m@firme.ca"
            "</td><td>Exchange / Microsoft 365</td><td></td></tr></table><p class=\"mut\">Les mots de passe ne sont "
            "jamais copiés : les demander au client ou utiliser son compte Microsoft / Google.</p><div class=\"sig\">"));
}

TEST(RapportHtml, LogicielsReinstalles) {
  // Statuses 0 and 1 count as successes and 2 does not, so the heading reads "2 sur 3". An empty
  // name falls back to the id, and a failure appends its detail after a dash.
  std::vector<ResultatLogiciel> resultats = {
      resultat("Mozilla Firefox", "Mozilla.Firefox", 0),
      resultat("", "VideoLAN.VLC", 1, "déjà installé"),
      resultat("7-Zip", "7zip.7zip", 2, "Code de sortie 0x8A150014"),
  };
  auto page = rapport({}, manifeste_essai(), identite_essai(), {}, resultats);
  EXPECT_TRUE(contient(page, "</ul><h2>Logiciels réinstallés (2 sur 3)</h2><table><tr><td><b>Mozilla Firefox</b></td>"
                             "<td>Installé</td></tr><tr><td><b>VideoLAN.VLC</b></td><td>Déjà présent</td></tr><tr><td>"
                             "<b>7-Zip</b></td><td>Échec — Code de sortie 0x8A150014</td></tr></table><div"));
  // Without results the section is left out entirely.
  EXPECT_FALSE(contient(rapport({}, manifeste_essai()), "Logiciels réinstallés"));
}

TEST(RapportHtml, AReinstallerALaMain) {
  std::vector<LogicielRegistre> manuels;
  // All 150 names are listed, so this list has no cap, unlike the errors (60) and the cloud files
  // (40).
  for (int k = 0; k < 150; ++k) manuels.push_back(manuel(fmt::format("Logiciel {}", k)));
  auto page = rapport({}, manifeste_essai(), identite_essai(), manuels);
  EXPECT_TRUE(contient(page, "<h2>À réinstaller à la main (150)</h2><p class=\"mut\">Logiciels de l'ancien PC sans "
                             "paquet winget (licences, logiciels métier, versions anciennes).</p><ul class=\"logs\">"
                             "<li>Logiciel 0</li><li>Logiciel 1</li>"));
  EXPECT_TRUE(contient(page, "<li>Logiciel 149</li></ul><div class=\"sig\">"));
  EXPECT_EQ(compter(page, "<li>Logiciel "), 150u);
  EXPECT_FALSE(contient(rapport({}, manifeste_essai()), "À réinstaller à la main"));
}

TEST(RapportHtml, RestaurationLinuxSansListeALaMain) {
  BilanRestauration b;
  PlanLinux plan;
  plan.distribution.nom = "Linux Mint 22";
  mettre_plan(b, plan);
  // Once the record holds a Linux plan, the manual-reinstall list is dropped even when a manual
  // program is given, and the Linux section takes its place.
  auto page = rapport(b, manifeste_essai(), identite_essai(), {manuel("Sage 50")});
  EXPECT_TRUE(contient(page, "<h2>Logiciels sous Linux (Linux Mint 22)</h2>"));
  EXPECT_FALSE(contient(page, "À réinstaller à la main"));
  EXPECT_FALSE(contient(page, "Sage 50"));
}

TEST(RapportHtml, SectionLinux) {
  PlanLinux plan;
  plan.distribution.nom = "Ubuntu 24.04";
  // An empty plan yields one reassuring row.
  EXPECT_EQ(section_linux_html(plan), "<h2>Logiciels sous Linux (Ubuntu 24.04)</h2><table><tr><td colspan=2>Tous les "
                                      "logiciels reconnus ont un équivalent installé ou installable.</td></tr></table>");
  // Lists that the section does not show leave it as it is.
  plan.natifs = {entree("VLC media player", "VLC")};
  // Native and flatpak entries produce no rows, so the reassuring row remains.
  plan.flatpaks = {entree("GIMP", "GIMP")};
  EXPECT_TRUE(contient(section_linux_html(plan), "<tr><td colspan=2>Tous les logiciels reconnus"));

  plan.deja_fournis = {entree("Mozilla Firefox", "Firefox")};
  plan.sans_equivalent = {entree("Sage 50", "", "", "Logiciel comptable sans version Linux.")};
  plan.avec_wine = {entree("Notepad++", "Notepad++ (Wine)")};
  plan.a_telecharger = {entree("Zoom", "Zoom", "https://zoom.us/download")};
  plan.version_web = {entree("Microsoft 365", "Office en ligne")};
  plan.absents_depots = {entree("Skype", "Skype")};
  plan.non_reconnus = {"Outil A", "Outil B"};
  // The row order is set by the section, not by the order of assignment. Only the download row
  // adds a line break and its address, while the other rows end with a bare dash. Unrecognised
  // names go in a closing paragraph with their count.
  EXPECT_EQ(section_linux_html(plan),
            "<h2>Logiciels sous Linux (Ubuntu 24.04)</h2><table>"
            "<tr><td><b style=\"color:#b3261e\">Sans équivalent</b><br>Sage 50</td><td>point bloquant à régler avec le "
            "client<div class=\"err\">Logiciel comptable sans version Linux.</div></td></tr>"
            "<tr><td><b>À télécharger chez l'éditeur</b><br>Zoom</td><td><b>Zoom</b> — <br><span class=\"err\">"
            "https://zoom.us/download</span></td></tr>"
            "<tr><td><b>Absent des dépôts</b><br>Skype</td><td><b>Skype</b> — </td></tr>"
            "<tr><td><b>Version navigateur</b><br>Microsoft 365</td><td><b>Office en ligne</b> — </td></tr>"
            "<tr><td><b>Avec Wine</b><br>Notepad++</td><td><b>Notepad++ (Wine)</b> — </td></tr>"
            "<tr><td><b>Déjà fourni</b><br>Mozilla Firefox</td><td><b>Firefox</b> — </td></tr>"
            "</table><p class=\"mut\">Non reconnus, à examiner (2) : Outil A, Outil B</p>");
}

TEST(RapportHtml, FichiersAbimesEtNonCopies) {
  struct Cas {
    std::size_t abimes;
    std::size_t erreurs;
    std::size_t lignes_abimes;
    std::size_t lignes_erreurs;
    std::string fin_erreurs;
  };
  // Each list shows at most 60 lines, while its heading keeps the full count. Errors beyond 60 end
  // with a "… et N autre(s)" line, where N is the remainder, for example 70 − 60 = 10.
  const Cas cas[] = {
      {80, 70, 60, 60, "<li>erreur 59</li><li>… et 10 autre(s)</li></ul>"},
      {3, 60, 3, 60, "<li>erreur 59</li></ul>"},
      {0, 61, 0, 60, "<li>erreur 59</li><li>… et 1 autre(s)</li></ul>"},
      {1, 0, 1, 0, ""},
  };
  for (const auto& c : cas) {
    BilanRestauration b;
    auto m = manifeste_essai();
    for (std::size_t k = 0; k < c.abimes; ++k) b.abimes.push_back(fmt::format("abime {}", k));
    for (std::size_t k = 0; k < c.erreurs; ++k) m.erreurs.push_back(fmt::format("erreur {}", k));
    auto page = rapport(b, m);
    EXPECT_EQ(compter(page, "<li>abime "), c.lignes_abimes);
    EXPECT_EQ(compter(page, "<li>erreur "), c.lignes_erreurs);
    // The "autre(s)" line is tied to the error count alone, even when the damaged list is also
    // over 60.
    EXPECT_EQ(contient(page, "autre(s)"), c.erreurs > 60);
    if (c.abimes) {
      EXPECT_TRUE(contient(page, fmt::format("<h2>Fichiers abîmés ({})</h2><p class=\"mut\">Le contenu ne correspond "
                                             "pas à l'original (disque ou transport défectueux) : à recopier depuis "
                                             "l'ancien PC si possible.</p><ul class=\"err\"><li>abime 0</li>",
                                             c.abimes)));
    } else {
      EXPECT_FALSE(contient(page, "Fichiers abîmés"));
    }
    if (c.erreurs) {
      EXPECT_TRUE(contient(page, fmt::format("<h2>Fichiers non copiés ({})</h2><p class=\"mut\">Fichiers verrouillés, "
                                             "illisibles ou refusés.</p><ul class=\"err\"><li>erreur 0</li>",
                                             c.erreurs)));
      EXPECT_TRUE(contient(page, c.fin_erreurs + "<div class=\"sig\">"));
    } else {
      EXPECT_FALSE(contient(page, "Fichiers non copiés"));
    }
  }
}

TEST(RapportHtml, NonCopiesDeLaRestaurationPuisDeLaCapture) {
  BilanRestauration b;
  b.journal = {"Documents/a.txt : accès refusé (os error 13)", "Images/b.jpg : disque plein (os error 28)"};
  auto m = manifeste_essai();
  m.erreurs = {"Bureau/c.pst : fichier ouvert par un programme"};
  // The count merges the restoration journal and the capture errors, 2 + 1 = 3, with the journal
  // lines listed first.
  EXPECT_TRUE(contient(rapport(b, m), "<h2>Fichiers non copiés (3)</h2><p class=\"mut\">Fichiers verrouillés, "
                                      "illisibles ou refusés.</p><ul class=\"err\"><li>Documents/a.txt : accès refusé "
                                      "(os error 13)</li><li>Images/b.jpg : disque plein (os error 28)</li><li>Bureau/"
                                      "c.pst : fichier ouvert par un programme</li></ul><div class=\"sig\">"));
}

TEST(RapportHtml, FichiersDansLeNuage) {
  auto m = manifeste_essai();
  m.nb_en_ligne = 45;
  // The heading shows 45, but only the first 40 names, f0 through f39, are listed.
  for (int k = 0; k < 45; ++k) m.en_ligne.push_back(fmt::format("OneDrive/f{}", k));
  m.erreurs = {"x"};
  BilanRestauration b;
  b.abimes = {"y"};
  auto page = rapport(b, m);
  EXPECT_TRUE(contient(page, "</ul><h2>Fichiers restés dans le nuage (45)</h2><p class=\"mut\">Fichiers OneDrive"));
  // The cloud list comes right before the damaged-files section.
  EXPECT_TRUE(contient(page, "<li>OneDrive/f39</li></ul><h2>Fichiers abîmés (1)</h2>"));
  EXPECT_EQ(compter(page, "<li>OneDrive/"), 40u);
}

TEST(RapportHtml, TextesEchappes) {
  // The computer name from the environment is escaped too, like every field below.
  VariableTemporaire machine("COMPUTERNAME", "PC<\"neuf\">");
  auto m = manifeste_essai();
  m.pc = "<script>alert(\"pc\")</script>";
  m.utilisateur = "d'Arcy & <fils>";
  m.date = "<b>2026-03-04T09:08:07";
  m.nb_en_ligne = 1;
  m.en_ligne = {"<img src=x onerror=alert(1)>"};
  m.erreurs = {"C:/\"<erreur>\".txt"};
  BilanRestauration b;
  b.faits = {{"<script>titre</script>", "\"détail\" & <i>"}};
  b.a_faire = {"<script>à faire</script>"};
  b.abimes = {"<abîmé>&amp;"};
  b.comptes = {Compte{"p", "<nom>", "\"a\"@b", "<IMAP>", "&serveur"}};
  // The work-order field and the path fields are escaped as well. The path appears only as its
  // last folder name.
  IdentiteRapport i{"<script>client</script>", "Tech \"T\"", "<bon>", "/home/<marie>", "<date>", "/home/<marie>"};
  std::vector<LogicielRegistre> manuels = {manuel("<script>manuel</script>")};
  std::vector<ResultatLogiciel> resultats = {resultat("<nom>", "", 2, "<script>échec</script>")};
  auto page = rapport_html(b, m, i, manuels, resultats);
  // Every text field is escaped: <, >, & and " become entities, while the apostrophe stays as is.
  // Text already holding "&amp;" is escaped again.
  EXPECT_FALSE(contient(page, "<script>"));
  EXPECT_FALSE(contient(page, "<img src=x"));
  EXPECT_FALSE(contient(page, "<i>"));
  EXPECT_FALSE(contient(page, "<nom>"));
  for (std::string_view morceau :
       {"<title>Rapport de migration — &lt;script&gt;client&lt;/script&gt;</title>", "<div>&lt;date&gt;</div>",
        "<span>&lt;script&gt;alert(&quot;pc&quot;)&lt;/script&gt;</span>", "<span>d'Arcy &amp; &lt;fils&gt;</span>",
        "<span>PC&lt;&quot;neuf&quot;&gt;</span>", "<span>&lt;marie&gt;</span>", "<span>Tech &quot;T&quot;</span>",
        "<b>Bon de travail</b><span>&lt;bon&gt;</span>",
        "<td><b>&lt;script&gt;titre&lt;/script&gt;</b></td><td>&quot;détail&quot; &amp; &lt;i&gt;</td>",
        "<li>&lt;script&gt;à faire&lt;/script&gt;</li>",
        "<td><b>&lt;nom&gt;</b></td><td>&quot;a&quot;@b</td><td>&lt;IMAP&gt;</td><td>&amp;serveur</td>",
        "<td><b>&lt;nom&gt;</b></td><td>Échec — &lt;script&gt;échec&lt;/script&gt;</td>",
        "<li>&lt;script&gt;manuel&lt;/script&gt;</li>", "<li>&lt;img src=x onerror=alert(1)&gt;</li>",
        "<li>&lt;abîmé&gt;&amp;amp;</li>", "<li>C:/&quot;&lt;erreur&gt;&quot;.txt</li>"})
    EXPECT_TRUE(contient(page, morceau)) << morceau;

  PlanLinux plan;
  plan.distribution.nom = "<distro>";
  plan.sans_equivalent = {entree("<win>", "", "", "<note>")};
  plan.a_telecharger = {entree("w", "<lib>", "\"><script>")};
  plan.non_reconnus = {"<a>", "&b"};
  auto section = section_linux_html(plan);
  // The Linux section escapes its own fields too, including the download address placed inside an
  // err span.
  EXPECT_FALSE(contient(section, "<script>"));
  for (std::string_view morceau :
       {"(&lt;distro&gt;)", "<br>&lt;win&gt;</td>", "<div class=\"err\">&lt;note&gt;</div>", "<b>&lt;lib&gt;</b> — ",
        "<span class=\"err\">&quot;&gt;&lt;script&gt;</span>", ": &lt;a&gt;, &amp;b</p>"})
    EXPECT_TRUE(contient(section, morceau)) << morceau;
}

}  // namespace

#include "restauration/vers_windows_essai.h"

namespace {

// A folder of the old PC whose own place is a system or start-up place is copied elsewhere: the report
// tells where, and never counts it among the files that were not copied.
TEST(RapportHtml, DossierCopieAilleursPasParmiLesNonCopies) {
  kvt_test::Banc banc;
  banc.fichier("autres/Startup/x.bat", "x");
  // The recorded origin is a Windows start-up folder, which the restoration copies somewhere else
  // instead of to its own place.
  banc.element("autre.demarrage", {"autres/Startup"}).origine =
      "C:\\Users\\Ancien\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  auto m = manifeste_essai();
  // With the capture errors cleared, a "non copiés" section could only come from the restoration
  // itself.
  m.erreurs.clear();
  const auto page = rapport(*bilan, m);
  // On failure, the page is printed from the elements heading onward to show what the report
  // listed.
  EXPECT_FALSE(contient(page, "Fichiers non copiés")) << page.substr(page.find("<h2>Éléments"));
  EXPECT_TRUE(contient(page, "emplacement système ou de démarrage, dossier copié dans"));
}

}  // namespace
