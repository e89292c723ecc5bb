#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logiciels/liste_winget.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace {

// One table line: each cell padded with spaces to its width in characters (the last one is not padded).
std::string ligne(const std::vector<std::string>& cellules, const std::vector<std::size_t>& largeurs) {
  std::string l;
  for (std::size_t i = 0; i < cellules.size(); ++i) {
    l += cellules[i];
    if (i + 1 < cellules.size())
      l.append(largeurs[i] > caracteres_utf8(cellules[i]).size() ? largeurs[i] - caracteres_utf8(cellules[i]).size() : 1,
               ' ');
  }
  return l;
}

const std::vector<std::size_t> largeurs = {36, 40, 16, 12, 8};

std::string tableau(const std::vector<std::string>& entete, const std::string& fin_ligne = "\n") {
  std::vector<std::vector<std::string>> lignes = {
      {"Mozilla Firefox (x64 fr)", "Mozilla.Firefox", "128.0", "", "winget"},
      {"7-Zip 23.01 (x64)", "7zip.7zip", "23.01", "24.07", "winget"},
      {"Microsoft Visual Studio Code (Us…", "Microsoft.VisualStudioCode", "1.85.1", "", "winget"},
      // Redirected, winget draws its table 120 characters wide and cuts a long id as it cuts a name.
      {"Texnomic SecureDNS Terminal", "Texnomic.SecureDNS-Termin…", "0.3", "", "winget"},
      {"Éditeur déjà vu", "Editeur.Deja", "2.0", "", "winget"},
      {"Netflix", "9WZDNCRFJ3TJ", "6.99.5", "", "msstore"},
      {"7-Zip", "ARP\\Machine\\X64\\7-Zip", "23.01", "", "winget"},
      {"Foo", "arp\\User\\X64\\Foo", "1.0", "", "winget"},
      {"Paint", "MSIX\\Microsoft.Paint_11.0_x64__8wekyb3d8bbwe", "11.2309.20.0", "", "msstore"},
      {"Sans source", "Sans.Source", "1.2.3"},
      {"Mauvais id", "Mauvais id", "1.0", "", "winget"},
      {"Sans id", "", "1.0", "", "winget"},
  };
  std::string t = "   -\r\\\r|\r" + std::string(" ") + fin_ligne;
  t += "  ██████▒▒▒▒  1.2 MB / 3.4 MB" + fin_ligne;
  t += ligne(entete, largeurs) + fin_ligne;
  t += std::string(110, '-') + fin_ligne;
  for (const auto& l : lignes) t += ligne(l, largeurs) + fin_ligne;
  t += "3 mises à niveau disponibles." + fin_ligne;
  return t;
}

struct AttenduWinget {
  std::string nom, id, version, source;
};

void comparer_paquets(const std::vector<Paquet>& paquets, const std::vector<AttenduWinget>& attendu,
                      const std::string& cas) {
  ASSERT_EQ(paquets.size(), attendu.size()) << cas;
  for (std::size_t i = 0; i < paquets.size(); ++i) {
    EXPECT_EQ(paquets[i].nom, attendu[i].nom) << cas;
    EXPECT_EQ(paquets[i].id, attendu[i].id) << cas;
    EXPECT_EQ(paquets[i].version, attendu[i].version) << cas;
    EXPECT_EQ(paquets[i].source, attendu[i].source) << cas;
  }
}

const std::vector<AttenduWinget> paquets_du_tableau = {
    {"Mozilla Firefox (x64 fr)", "Mozilla.Firefox", "128.0", "winget"},
    {"7-Zip 23.01 (x64)", "7zip.7zip", "23.01", "winget"},
    {"Microsoft Visual Studio Code (Us", "Microsoft.VisualStudioCode", "1.85.1", "winget"},
    {"Éditeur déjà vu", "Editeur.Deja", "2.0", "winget"},
    {"Netflix", "9WZDNCRFJ3TJ", "6.99.5", "msstore"},
};

}  // namespace

TEST(ListeWinget, Tableaux) {
  struct Cas {
    std::string nom;
    std::string texte;
    std::vector<AttenduWinget> attendu;
  };
  const std::vector<Cas> cas = {
      {"francais", tableau({"Nom", "ID", "Version", "Disponible", "Source"}), paquets_du_tableau},
      {"anglais", tableau({"Name", "Id", "Version", "Available", "Source"}), paquets_du_tableau},
      {"crlf", tableau({"Nom", "ID", "Version", "Disponible", "Source"}, "\r\n"), paquets_du_tableau},
      {"correspondance", tableau({"Nom", "ID", "Version", "Correspondance", "Source"}), paquets_du_tableau},
      {"premier mot en capitales", tableau({"NOM", "Id", "Version", "Disponible", "Source"}), {}},
      {"deuxieme mot trop long", tableau({"Name", "Ids", "Version", "Available", "Source"}), {}},
      {"sans colonne Version", tableau({"Nom", "ID", "Ver", "Disponible", "Source"}), {}},
      {"sans entete", "Aucun package installé ne correspond aux critères d'entrée.\n", {}},
      {"vide", "", {}},
      // A word outside the table makes no column: its text belongs to the column on its left.
      {"mot inconnu",
       ligne({"Nom", "Id", "Version", "Extra", "Source"}, largeurs) + "\n" +
           ligne({"A", "A.A", "1.0", "x", "winget"}, largeurs) + "\n",
       {{"A", "A.A", "1.0" + std::string(13, ' ') + "x", "winget"}}},
      // Without a Source column the last word of the row gives it.
      {"sans colonne Source",
       ligne({"Nom", "Id", "Version"}, largeurs) + "\n" + ligne({"A", "A.A", "1.0 winget"}, largeurs) + "\n" +
           ligne({"B", "B.B", "2.0"}, largeurs) + "\n",
       {{"A", "A.A", "1.0 winget", "winget"}}},
      {"source en capitales",
       ligne({"Nom", "Id", "Version", "Source"}, largeurs) + "\n" + ligne({"A", "A.A", "1.0", "WinGet"}, largeurs) + "\n",
       {{"A", "A.A", "1.0", "winget"}}},
      {"retours chariot",
       "abc\r" + ligne({"Nom", "Id", "Version", "Source"}, largeurs) + "\n" + ligne({"A", "A.A", "1.0", "winget"}, largeurs) +
           "\n",
       {{"A", "A.A", "1.0", "winget"}}},
      {"entete effacee",
       ligne({"Nom", "Id", "Version", "Source"}, largeurs) + "\r\r\n" + ligne({"A", "A.A", "1.0", "winget"}, largeurs) + "\n",
       {}},
  };
  for (const auto& c : cas) comparer_paquets(analyser_liste_winget(c.texte), c.attendu, c.nom);
}

TEST(ListeWinget, NettoyageDesLignes) {
  auto lignes = nettoyer_lignes_winget("   -\n\\\n██████▒▒▒▒  1.2 MB / 3.4 MB\n \t \nabc\rNom Id\nx\r\n  garde  \n");
  std::vector<std::string> attendu = {"██████▒▒▒▒  1.2 MB / 3.4 MB", "Nom Id", "  garde  "};
  EXPECT_EQ(lignes, attendu);
  auto entete = ligne({"Nom", "Id", "Version"}, largeurs) + "\n";
  EXPECT_TRUE(analyser_liste_winget("██████▒▒▒▒  1.2 MB / 3.4 MB\n" + entete).empty());
}

TEST(ListeWinget, Cellules) {
  // Header "Nom      Id       Version  Source": positions 0, 9, 18, 27.
  std::vector<ColonneWinget> colonnes = {{"nom", 0}, {"id", 9}, {"version", 18}, {"source", 27}};
  struct Cas {
    std::string ligne, colonne, attendu;
  };
  const Cas cas[] = {
      {"Éé       É.é      1.0      winget", "nom", "Éé"},
      {"Éé       É.é      1.0      winget", "id", "É.é"},
      {"Éé       É.é      1.0      winget", "source", "winget"},
      {"Court    C.c", "id", "C.c"},
      {"Court    C.c", "version", ""},
      {"Court    C.c", "source", ""},
      {"Court", "id", ""},
      {"A        B        1.0", "dispo", ""},
  };
  for (const auto& c : cas)
    EXPECT_EQ(colonne_winget(colonnes, caracteres_utf8(c.ligne), c.colonne), c.attendu) << c.ligne << " " << c.colonne;
}

TEST(ListeWinget, AvecFauxWinget) {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::VariableTemporaire var("KVT_FAUX_SORTIES", sorties.chemin.string());
  kvt_test::VariableTemporaire local("LOCALAPPDATA", std::nullopt);

  // winget does not answer its version test: no list at all, and "list" is never run.
  EXPECT_FALSE(liste_winget().has_value());
  EXPECT_EQ(faux.appels(), std::vector<std::string>{"winget.exe|--version"});

  kvt_test::ecrire_fichier(sorties / "winget_version.txt", "v1.9.25200\n");
  kvt_test::ecrire_fichier(sorties / "winget_list.txt", tableau({"Nom", "ID", "Version", "Disponible", "Source"}, "\r\n"));
  kvt_test::ecrire_fichier(sorties / "winget_list.code", "1\n");
  auto liste = liste_winget();
  ASSERT_TRUE(liste.has_value());
  comparer_paquets(*liste, paquets_du_tableau, "faux winget");
  auto appels = faux.appels();
  ASSERT_EQ(appels.size(), 3u);
  EXPECT_EQ(appels[2], "winget.exe|list|--accept-source-agreements|--disable-interactivity");

  // The table may come on the error output; a run without a table gives an empty list.
  kvt_test::ecrire_fichier(sorties / "winget_list.txt", "   -\r");
  kvt_test::ecrire_fichier(sorties / "winget_list_err.txt", tableau({"Name", "Id", "Version", "Available", "Source"}));
  liste = liste_winget();
  ASSERT_TRUE(liste.has_value());
  comparer_paquets(*liste, paquets_du_tableau, "sortie d'erreur");
  std::filesystem::remove(sorties / "winget_list_err.txt");
  liste = liste_winget();
  ASSERT_TRUE(liste.has_value());
  EXPECT_TRUE(liste->empty());
}

// winget pads each cell to its width on the screen, where an East Asian wide character (CJK, many emoji)
// takes two columns and an accent written as a combining mark none: the rows of such names still give their
// package.
TEST(ListeWinget, NomsEnCaracteresLarges) {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::VariableTemporaire var("KVT_FAUX_SORTIES", sorties.chemin.string());
  kvt_test::VariableTemporaire local("LOCALAPPDATA", std::nullopt);
  kvt_test::ecrire_fichier(sorties / "winget_version.txt", "v1.9.25200\n");
  // As winget prints it: the column "Nom" is 24 screen columns wide, "微信" takes 4 of them, "☕" 2 and
  // "e\u0301" 1.
  kvt_test::ecrire_fichier(sorties / "winget_list.txt",
                           "Nom                      ID              Version Source\r\n"
                           "-------------------------------------------------------\r\n"
                           "Mozilla Firefox (x64 fr) Mozilla.Firefox 128.0   winget\r\n"
                           "微信                     Tencent.WeChat  3.9.12  winget\r\n"
                           "Radio Café ☕            Radio.Cafe      2.1     winget\r\n"
                           "Cafe\u0301 Compta              Cafe.Compta     1.0     winget\r\n");
  auto liste = liste_winget();
  ASSERT_TRUE(liste.has_value());
  comparer_paquets(*liste,
                   {{"Mozilla Firefox (x64 fr)", "Mozilla.Firefox", "128.0", "winget"},
                    {"微信", "Tencent.WeChat", "3.9.12", "winget"},
                    {"Radio Café ☕", "Radio.Cafe", "2.1", "winget"},
                    {"Cafe\u0301 Compta", "Cafe.Compta", "1.0", "winget"}},
                   "caracteres larges");
}
