#include "vers_linux/wifi_linux.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>
#include <sodium.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/machine.h"
#include "commun/texte.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_exclusif.h"
#include "plateforme/processus.h"
#include "reglages/restaurer_wifi.h"
#include "secret/scelle.h"
#include "vers_linux/maison.h"
#include "vers_linux/texte_linux.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t delai_liste = 20;
constexpr std::uint64_t delai_ajout = 60;
// nmcli waits up to 60 s for the activation that takes the key; the runner a little longer.
constexpr std::uint64_t delai_activation = 75;
constexpr std::size_t longueur_journal_wifi = 140;
constexpr std::size_t noms_affiches = 8;

// Text that overwrites itself with zeros when it goes away (profile texts and keys).
struct TexteSecret {
  std::string texte;
  TexteSecret() = default;
  explicit TexteSecret(std::string t) : texte(std::move(t)) {}
  TexteSecret(const TexteSecret&) = delete;
  TexteSecret& operator=(const TexteSecret&) = delete;
  ~TexteSecret() {
    if (!texte.empty()) sodium_memzero(texte.data(), texte.size());
  }
};

// The key file given to nmcli, created new with mode 0600 alone in a private folder of the temporary folder.
// The folder is held while nmcli runs (the end-of-program guard erases it if the program is ended meanwhile,
// the next start if it is killed), and erased, its file zero-filled first, when the object goes away.
struct FichierCle {
  fs::path dossier;
  fs::path chemin;
  GardeDossierSecret garde;
  FichierCle() = default;
  FichierCle(const FichierCle&) = delete;
  FichierCle& operator=(const FichierCle&) = delete;
  ~FichierCle() {
    if (!dossier.empty()) effacer_dossier_secret(dossier);
  }
};

enum class Securite { Aucune, Sae, WpaPsk, Identite };

Securite gestion_cle(const std::string& authentification, const std::string& cle) {
  if (cle.empty()) return authentification == "open" ? Securite::Aucune : Securite::Identite;
  if (authentification == "wpa3sae" || authentification == "wpa3") return Securite::Sae;
  return Securite::WpaPsk;
}

std::string sans_suffixes(std::string nom) {
  auto retirer = [&](std::string_view s) {
    while (nom.size() >= s.size() && nom.compare(nom.size() - s.size(), s.size(), s) == 0)
      nom.resize(nom.size() - s.size());
  };
  retirer(".chiffre");
  retirer(".xml");
  return nom;
}

// The first field of a line of nmcli's terse output: fields end at a bare ':', and a backslash escapes the
// character after it (':' and '\' inside a value).
std::string premier_champ_nmcli(std::string_view ligne) {
  std::string champ;
  for (std::size_t i = 0; i < ligne.size(); ++i) {
    if (ligne[i] == ':') break;
    if (ligne[i] == '\\' && i + 1 < ligne.size()) ++i;
    champ.push_back(ligne[i]);
  }
  return champ;
}

// The names of the connections listed (blanks and escaped characters count).
std::vector<std::string> noms_connexions() {
  auto r = executer_avec_delai({"nmcli", "-t", "-f", "NAME", "connection", "show"}, delai_liste);
  std::vector<std::string> noms;
  std::string_view sortie = r.sortie;
  while (!sortie.empty()) {
    auto fin = sortie.find('\n');
    auto ligne = sortie.substr(0, fin);
    if (ligne.ends_with('\r')) ligne.remove_suffix(1);
    noms.push_back(premier_champ_nmcli(ligne));
    if (fin == std::string_view::npos) break;
    sortie.remove_prefix(fin + 1);
  }
  return noms;
}

bool contient(const std::vector<std::string>& noms, const std::string& nom) {
  return std::find(noms.begin(), noms.end(), nom) != noms.end();
}

// The name a network with a key is added under, until nmcli has taken its key: a run cut meanwhile leaves a
// connection of this name, which the next run replaces, never one of the network's name that would pass for
// restored without its key.
std::string nom_provisoire(const std::string& nom) { return nom + " (migration inachevée)"; }

std::string joindre_noms(const std::vector<std::string>& noms, std::size_t max) {
  std::string r;
  for (std::size_t i = 0; i < noms.size() && i < max; ++i) {
    if (i) r += ", ";
    r += noms[i];
  }
  return r;
}

// Appends the key as nmcli's file of secrets reads it back: there a backslash escapes the next
// character, and blanks at either end are dropped unless escaped; each backslash and blank is escaped.
void ajouter_cle_echappee(std::string& texte, const std::string& cle) {
  for (char c : cle) {
    if (c == '\\' || c == ' ' || c == '\t' || c == '\v' || c == '\f') texte += '\\';
    texte += c;
  }
}

// Activates the new connection with its key read from a private file. An error text on failure.
std::optional<std::string> donner_cle(const std::string& nom, const std::string& cle) {
  if (cle.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
    return std::string("clé invalide (saut de ligne)");
  FichierCle fichier;
  const fs::path dossier =
      dossier_temporaire() / (std::string(prefixe_dossier_wifi) + hex_aleatoire(chiffres_dossier_wifi / 2));
  if (auto cree = creer_dossier_prive(dossier); !cree) return cree.texte_erreur();
  fichier.dossier = dossier;
  fichier.garde = garder_dossier_secret(dossier);
  fichier.chemin = dossier / "cle";
  // Reserved whole first: no copy of the key is left in memory given back.
  const std::string_view entete = "802-11-wireless-security.psk:";
  TexteSecret contenu;
  contenu.texte.reserve(entete.size() + 2 * cle.size() + 1);
  contenu.texte = entete;
  ajouter_cle_echappee(contenu.texte, cle);
  contenu.texte += '\n';
  if (auto ecrit = creer_fichier_exclusif(fichier.chemin, contenu.texte); !ecrit) return ecrit.texte_erreur();
  auto r = executer_avec_delai({"nmcli", "-w", "60", "connection", "up", "id", nom, "passwd-file",
                                texte_natif_chemin(fichier.chemin)},
                               delai_activation);
  if (r.code == 0) return std::nullopt;
  return resume_sortie(r.sortie, r.erreur, longueur_journal_wifi);
}

// Gives the connection `nom` in place of `provisoire`. An error text on failure.
std::optional<std::string> renommer_connexion(const std::string& provisoire, const std::string& nom) {
  auto r = executer_avec_delai({"nmcli", "connection", "modify", "id", provisoire, "connection.id", nom}, delai_ajout);
  if (r.code == 0) return std::nullopt;
  return resume_sortie(r.sortie, r.erreur, longueur_journal_wifi);
}

// The profile's text: the file read, opened with the code when one is given.
bool lire_profil(const fs::path& fichier, const std::optional<std::string>& code, std::string& texte) {
  auto octets = lire_fichier_entrant(fichier, code ? taille_max_scelle : taille_max_texte_entrant);
  if (!octets) return false;
  bool lu = true;
  if (code) {
    auto clair = ouvrir_scelle(*code, std::span(reinterpret_cast<const unsigned char*>(octets->data()),
                                                octets->size()));
    if (clair) {
      texte = utf8_avec_remplacement(std::string_view(reinterpret_cast<const char*>(clair->data()), clair->size()));
      sodium_memzero(clair->data(), clair->size());
    } else {
      lu = false;
    }
  } else {
    texte = utf8_avec_remplacement(*octets);
  }
  sodium_memzero(octets->data(), octets->size());
  return lu;
}

}  // namespace

std::string restaurer_wifi_linux(const fs::path& dossier_wifi, const std::optional<std::string>& code,
                                 Progression& progression, std::vector<std::string>& a_faire) {
  if (!chercher_dans_path("nmcli")) {
    a_faire.push_back("Réseaux Wi-Fi : NetworkManager (nmcli) absent, réseaux à ajouter à la main.");
    return "non restaurés (NetworkManager absent)";
  }

  std::vector<fs::path> fichiers;
  std::error_code e;
  for (auto it = fs::directory_iterator(dossier_wifi, e); !e && it != fs::directory_iterator(); it.increment(e))
    fichiers.push_back(it->path());
  std::sort(fichiers.begin(), fichiers.end());

  std::vector<std::string> restaures;
  std::vector<std::string> a_la_main;  // need an identity, or have no name
  std::vector<std::string> non_enregistres;  // refused name, or the key could not be given

  for (const auto& fichier : fichiers) {
    // A cancel stops between two networks; the caller ends the restore.
    if (progression.annuler.load()) break;
    TexteSecret texte;
    if (!lire_profil(fichier, code, texte.texte)) {
      ajouter_journal(progression, fmt::format("Wi-Fi {} : déchiffrement impossible", texte_chemin(fichier)));
      continue;
    }

    std::optional<std::string> nom;
    if (auto ssid = texte.texte.find("<SSIDConfig>"); ssid != std::string::npos)
      nom = texte_balise_xml(std::string_view(texte.texte).substr(ssid), "name");
    if (!nom) nom = texte_balise_xml(texte.texte, "name");
    auto authentification = minuscules(texte_balise_xml(texte.texte, "authentication").value_or(""));
    TexteSecret cle(texte_balise_xml(texte.texte, "keyMaterial").value_or(""));
    auto securite = gestion_cle(authentification, cle.texte);

    if (!nom || securite == Securite::Identite) {
      a_la_main.push_back(sans_suffixes(chemin_texte(fichier)));
      continue;
    }
    auto mode = texte_balise_xml(texte.texte, "connectionMode");
    const bool auto_connexion = !mode || minuscules(*mode) == "auto";

    fixer_statut_partage(progression, fmt::format("Wi-Fi {}", *nom));
    // nmcli reads some words anywhere on its command line as its own options.
    if (!nom->empty() && nom->front() == '-') {
      ajouter_journal(progression, fmt::format("Wi-Fi {} : nom de réseau refusé (commence par un tiret)", *nom));
      non_enregistres.push_back(*nom);
      continue;
    }
    const std::vector<std::string> noms = noms_connexions();
    const std::string provisoire = nom_provisoire(*nom);
    // What a cut run left of this network: a connection without its key.
    if (contient(noms, provisoire))
      (void)executer_avec_delai({"nmcli", "connection", "delete", "id", provisoire}, delai_liste);
    if (contient(noms, *nom)) {
      restaures.push_back(*nom);
      continue;
    }

    const bool avec_cle = securite != Securite::Aucune;
    const std::string& nom_ajout = avec_cle ? provisoire : *nom;
    std::vector<std::string> commande{"nmcli", "connection", "add", "type", "wifi", "con-name", nom_ajout, "ssid", *nom,
                                      "connection.autoconnect", auto_connexion ? "yes" : "no"};
    // A network that does not broadcast its name is found only by asking for it.
    if (minuscules(texte_balise_xml(texte.texte, "nonBroadcast").value_or("")) == "true") {
      commande.push_back("802-11-wireless.hidden");
      commande.push_back("yes");
    }
    if (avec_cle) {
      commande.push_back("wifi-sec.key-mgmt");
      commande.push_back(securite == Securite::Sae ? "sae" : "wpa-psk");
    }
    auto ajout = executer_avec_delai(commande, delai_ajout);
    if (ajout.code != 0) {
      ajouter_journal(progression, fmt::format("Wi-Fi {} : {}", *nom,
                                               resume_sortie(ajout.sortie, ajout.erreur, longueur_journal_wifi)));
      continue;
    }
    if (avec_cle) {
      auto echec = donner_cle(provisoire, cle.texte);
      // The key taken, the connection gets the network's name.
      if (!echec) echec = renommer_connexion(provisoire, *nom);
      if (echec) {
        ajouter_journal(progression, fmt::format("Wi-Fi {} : {}", *nom, *echec));
        // Gone, so that a run within reach adds the network again.
        (void)executer_avec_delai({"nmcli", "connection", "delete", "id", provisoire}, delai_liste);
        non_enregistres.push_back(*nom);
        continue;
      }
    }
    restaures.push_back(*nom);
  }

  if (!a_la_main.empty())
    a_faire.push_back(fmt::format("Wi-Fi d'entreprise (identifiant + mot de passe) à configurer à la main : {}.",
                                  joindre_noms(a_la_main, a_la_main.size())));
  if (!non_enregistres.empty())
    a_faire.push_back(fmt::format(
        "Réseaux Wi-Fi non enregistrés (voir le journal ; un réseau hors de portée s'enregistre en relançant la "
        "restauration à sa portée) : {}.",
        joindre_noms(non_enregistres, non_enregistres.size())));
  return fmt::format("{} réseau(x){}", restaures.size(),
                     restaures.empty() ? "" : " : " + joindre_noms(restaures, noms_affiches));
}
