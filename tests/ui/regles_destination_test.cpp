// The start checks of the destination step in their order, the programs to close, the migration folder's
// name, and the end screen's texts.
#include <gtest/gtest.h>

#include <functional>

#include "commun/texte.h"
#include "ui/ecrans/regles_destination.h"

namespace {

Element coche(std::string id, std::string source, std::uint64_t taille, std::vector<std::string> processus = {}) {
  Element e = nouvel_element(std::move(id), std::string(cat_fichiers), "x");
  if (!source.empty()) e.sources = {{source, "fichiers/x"}};
  e.taille = taille;
  e.processus = std::move(processus);
  return e;
}

// A folder capture that passes every check.
EntreeDemarrage base() {
  EntreeDemarrage e;
  e.coches = {coche("fichiers.Documents", "C:\\Users\\Jean\\Documents", 100000)};
  e.dossier_destination = "E:\\Sauvegardes";
  e.destination_est_dossier = true;
  e.espace_libre = 10'000'000;
  e.code_protection = "ABCD-EFGH";
  e.dossier_profil = "C:\\Users\\Jean";
  return e;
}

std::string issue_texte(const IssueDemarrage& i) {
  if (const auto* r = std::get_if<Refus>(&i)) return r->message;
  if (const auto* d = std::get_if<Dialogue>(&i)) return "? " + d->titre;
  return "démarre";
}

}  // namespace

TEST(RegleDestination, VerificationsDuDemarrage) {
  using Modif = std::function<void(EntreeDemarrage&)>;
  const std::string place = "La destination ne peut pas être dans un dossier qu'on copie.";
  struct Cas {
    const char* nom;
    Modif modif;
    std::string issue;
  };
  const Cas cas[] = {
      {"tout va", [](EntreeDemarrage&) {}, "démarre"},
      {"rien de coché", [](EntreeDemarrage& e) { e.coches.clear(); }, "Coche au moins un élément."},
      {"rien de coché mais un export joint",
       [](EntreeDemarrage& e) {
         e.coches.clear();
         e.fichier_mots_de_passe = true;
       },
       "démarre"},
      {"réseau sans adresse",
       [](EntreeDemarrage& e) {
         e.vers_reseau = true;
         e.adresse_ip = "   ";
         e.code_nouveau_pc = "123456";
       },
       "Choisis le nouveau PC (bouton Chercher) ou tape son adresse IP."},
      {"code à 5 chiffres",
       [](EntreeDemarrage& e) {
         e.vers_reseau = true;
         e.adresse_ip = "192.0.2.4";
         e.code_nouveau_pc = "12345";
       },
       "Entre le code à 6 chiffres affiché sur le nouveau PC."},
      {"code à 7 chiffres",
       [](EntreeDemarrage& e) {
         e.vers_reseau = true;
         e.adresse_ip = "192.0.2.4";
         e.code_nouveau_pc = "123-4567";
       },
       "Entre le code à 6 chiffres affiché sur le nouveau PC."},
      {"code en trois paires, secrets cochés, pas de code de protection",
       [](EntreeDemarrage& e) {
         e.vers_reseau = true;
         e.adresse_ip = "192.0.2.4";
         e.code_nouveau_pc = "12 34 56";
         e.code_protection.clear();
         e.coches.push_back(coche("reglages.wifi", "", 0));
         e.destination_est_dossier = false;
       },
       "démarre"},
      {"dossier vide", [](EntreeDemarrage& e) { e.dossier_destination = "  "; },
       "Choisis le dossier de destination (disque externe, clé USB, NAS…)."},
      {"pas un dossier", [](EntreeDemarrage& e) { e.destination_est_dossier = false; },
       "Choisis le dossier de destination (disque externe, clé USB, NAS…)."},
      {"dossier voisin",
       [](EntreeDemarrage& e) {
         e.coches = {coche("autre.docs", "C:\\Docs", 10)};
         e.dossier_destination = "C:\\Docs2";
       },
       "démarre"},
      {"sous une source",
       [](EntreeDemarrage& e) {
         e.coches = {coche("autre.docs", "C:\\Docs", 10)};
         e.dossier_destination = "c:/docs/Sauve/";
       },
       place},
      {"la source elle-même", [](EntreeDemarrage& e) { e.dossier_destination = "C:\\Users\\Jean\\Documents\\"; }, place},
      {"dans le profil sans rien de coché",
       [](EntreeDemarrage& e) {
         e.coches.clear();
         e.fichier_mots_de_passe = true;
         e.dossier_destination = "C:\\Users\\Jean\\Bureau\\x";
       },
       place},
      {"une capture coupée, cochée parmi les dossiers du disque, reprise dans elle-même",
       [](EntreeDemarrage& e) {
         e.coches = {coche("autre.migration", "E:\\Migration_PC_Jean_2026-12-17", 10)};
         e.dossier_destination = "E:\\";
         e.dossier_capture = "E:\\Migration_PC_Jean_2026-12-17";
       },
       place},
      {"la même, cochée par un lien qui y mène",
       [](EntreeDemarrage& e) {
         e.coches = {coche("autre.lien", "F:\\Ancienne", 10)};
         e.sources_atteintes = {"\\\\?\\E:\\Migration_PC_Jean_2026-12-17"};
         e.dossier_destination = "E:\\";
         e.dossier_capture = "E:\\Migration_PC_Jean_2026-12-17";
         e.dossier_capture_atteint = "\\\\?\\E:\\Migration_PC_Jean_2026-12-17";
       },
       place},
      {"une capture finie cochée, la nouvelle écrite à côté",
       [](EntreeDemarrage& e) {
         e.coches = {coche("autre.migration", "E:\\Migration_PC_Jean_2026-12-17", 10)};
         e.dossier_destination = "E:\\";
         e.dossier_capture = "E:\\Migration_PC_Jean_2026-12-17_2";
       },
       "démarre"},
      {"101 999 octets libres pour 100 000", [](EntreeDemarrage& e) { e.espace_libre = 101'999; },
       "Pas assez d'espace : " + taille_lisible(100000) + " nécessaires, " + taille_lisible(101999) + " libres."},
      {"102 000 octets libres", [](EntreeDemarrage& e) { e.espace_libre = 102'000; }, "démarre"},
      {"espace inconnu", [](EntreeDemarrage& e) { e.espace_libre = 0; }, "démarre"},
      {"code vide et Wi-Fi cochés",
       [](EntreeDemarrage& e) {
         e.code_protection = " -- ";
         e.coches.push_back(coche("reglages.wifi", "", 0));
       },
       std::string(texte_code_vide)},
      {"code vide et export joint",
       [](EntreeDemarrage& e) {
         e.code_protection.clear();
         e.fichier_mots_de_passe = true;
       },
       std::string(texte_code_vide)},
      {"code vide sans secret", [](EntreeDemarrage& e) { e.code_protection.clear(); }, "démarre"},
  };
  for (const auto& c : cas) {
    EntreeDemarrage e = base();
    c.modif(e);
    EXPECT_EQ(issue_texte(verifier_demarrage(e)), c.issue) << c.nom;
  }
}

TEST(RegleDestination, ProgrammesOuverts) {
  struct Cas {
    bool avec_cliches;
    bool profil_courant;
    std::vector<std::string> ouverts;
    std::string message;  // empty: no question
    bool second_bouton;
  };
  const Cas cas[] = {
      {false, true, {"winword.exe", "OUTLOOK.EXE", "winword.exe"},
       "Ces programmes doivent être fermés : OUTLOOK.EXE, winword.exe.\n\nLes fermer maintenant ? (les travaux non "
       "enregistrés seront perdus)",
       false},
      {true, true, {"thunderbird.exe"},
       "Ces programmes sont ouverts : thunderbird.exe.\n\nLeurs fichiers peuvent être copiés tels quels par cliché "
       "Windows, mais il vaut mieux les fermer pour avoir les dernières modifications.",
       true},
      {true, false, {"thunderbird.exe"}, "", false},
      {true, true, {}, "", false},
  };
  for (const auto& c : cas) {
    EntreeDemarrage e = base();
    e.avec_cliches = c.avec_cliches;
    e.profil_courant = c.profil_courant;
    e.ouverts = c.ouverts;
    e.parcours = Parcours::Formatage;  // the programs' question comes before the same-disk one
    e.dossier_destination = "C:\\Sauve";
    const IssueDemarrage i = verifier_demarrage(e);
    const auto* d = std::get_if<Dialogue>(&i);
    if (c.message.empty()) {
      EXPECT_TRUE(!d || d->titre == "Même disque");
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titre, "Programmes ouverts");
    EXPECT_EQ(d->message, c.message);
    EXPECT_EQ(d->bouton, "Les fermer et continuer");
    EXPECT_EQ(d->action, action_fermer_et_capturer);
    EXPECT_EQ(d->bouton_secondaire.has_value(), c.second_bouton);
    if (c.second_bouton) {
      EXPECT_EQ(*d->bouton_secondaire, "Continuer sans fermer");
      EXPECT_EQ(d->action_secondaire, action_capturer_sans_fermer);
    }
  }
  // The running set from a process list: lower case, with or without ".exe".
  const std::vector<Element> elements{coche("a", "", 0, {"Outlook.exe", "winword.exe"}), coche("b", "", 0, {"winword.exe"}),
                                      coche("c", "", 0, {"zen.exe"})};
  EXPECT_EQ(processus_ouverts_elements(elements, {"outlook.exe", "winword"}),
            (std::vector<std::string>{"Outlook.exe", "winword.exe", "winword.exe"}));
  EXPECT_TRUE(processus_ouverts_elements(elements, {}).empty());
}

TEST(RegleDestination, MemeDisque) {
  struct Cas {
    Parcours parcours;
    std::string destination;
    std::string profil;
    std::optional<bool> meme_volume;
    bool question;
  };
  const Cas cas[] = {
      {Parcours::Formatage, "/media/usb", "/home/jean", true, true},
      {Parcours::Formatage, "/media/usb", "/home/jean", false, false},
      {Parcours::Formatage, "c:\\Sauve", "C:\\Users\\Jean", std::nullopt, true},
      {Parcours::Formatage, "E:\\Sauve", "C:\\Users\\Jean", std::nullopt, false},
      {Parcours::Formatage, "\\\\NAS\\Sauve", "C:\\Users\\Jean", std::nullopt, false},
      {Parcours::Formatage, "C", "C:\\Users\\Jean", std::nullopt, false},
      {Parcours::Migration, "C:\\Sauve", "C:\\Users\\Jean", true, false},
  };
  for (const auto& c : cas) {
    EntreeDemarrage e = base();
    e.parcours = c.parcours;
    e.dossier_destination = c.destination;
    e.dossier_profil = c.profil;
    e.coches = {coche("fichiers.Documents", c.profil + "/Documents", 10)};
    e.meme_volume = c.meme_volume;
    const IssueDemarrage i = verifier_demarrage(e);
    const auto* d = std::get_if<Dialogue>(&i);
    EXPECT_EQ(d != nullptr, c.question) << c.destination;
    if (d) {
      EXPECT_EQ(d->titre, "Même disque");
      EXPECT_EQ(d->message, "Ce dossier est sur le disque du système, celui qui sera formaté.\n\nChoisis plutôt un "
                            "disque externe ou un NAS.");
      EXPECT_EQ(d->bouton, "Continuer quand même");
      EXPECT_EQ(d->action, action_capturer_quand_meme);
      EXPECT_FALSE(d->bouton_secondaire.has_value());
    }
  }
}

TEST(RegleDestination, NomDuDossierEtTextesDeFin) {
  EXPECT_EQ(nom_dossier_migration("PC-Jean", "/home/Jean Dupont", "2024-05-01"), "Migration_PC-Jean_Jean-Dupont_2024-05-01");
  EXPECT_EQ(nom_dossier_migration("PC", "/", "2024-05-01").substr(0, 13), "Migration_PC_");
  struct Cas {
    std::string verdict;
    std::string_view phrase;
  };
  const Cas cas[] = {{"ok", "Passage à Linux simple : aucun obstacle détecté."},
                     {"warn", "Passage à Linux possible, avec des points d'attention."},
                     {"inconnu", "Audit incomplet : les informations sur le matériel n'ont pas pu être lues."},
                     {"block", "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant."},
                     {"autre", "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant."}};
  for (const auto& c : cas) EXPECT_EQ(phrase_verdict(c.verdict), c.phrase);
  Audit a;
  a.constats = {{}, {}, {}};
  a.constats[0].gravite = "block";
  a.constats[1].gravite = "warn";
  a.constats[2].gravite = "warn";
  EXPECT_EQ(resume_audit(a), "1 point(s) bloquant(s), 2 à surveiller");
  a.logiciels.resize(2);
  a.logiciels[1].verdict = "none";
  a.distributions.resize(1);
  a.distributions[0].nom = "Linux Mint";
  EXPECT_EQ(resume_audit(a), "1 point(s) bloquant(s), 2 à surveiller ; 1 logiciel(s) sans équivalent. Conseillé : Linux Mint");
  EXPECT_EQ(conseil_fin_capture(false, Parcours::Formatage),
            "Le nouveau PC a reçu les données : continuer la restauration sur le nouveau PC.");
  EXPECT_EQ(conseil_fin_capture(true, Parcours::Formatage),
            "Après la réinstallation de Windows : brancher ce disque, ouvrir Korvanet Migration > « Restaurer ».");
  EXPECT_EQ(conseil_fin_capture(true, Parcours::Migration),
            "Sur le nouveau PC : ouvrir Korvanet Migration > « Restaurer » > depuis un dossier.");
}
