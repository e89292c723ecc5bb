/*
 * Reads mail accounts from the 16.0 and 15.0 profile keys of the current user's registry. In each
 * profile, each subkey under the fixed account key is one account, and lire_valeur_registre
 * decodes its name, address and incoming server from raw UTF-16LE values. Accounts are
 * deduplicated on profile and name across both versions.
 */
#include "reglages/comptes.h"

#include "commun/texte.h"
#include "plateforme/registre.h"
#include "plateforme/registre_brut.h"
#include "socle/utf8.h"

std::string lire_valeur_registre(std::string_view cle, std::string_view nom) {
  auto brut = valeur_brute_registre(cle, nom);
  if (!brut) return {};
  std::string texte = utf16le_vers_utf8(std::string_view(reinterpret_cast<const char*>(brut->data()), brut->size()));
  while (!texte.empty() && texte.back() == '\0') texte.pop_back();
  return std::string(rogner(texte));
}

std::vector<Compte> comptes_outlook() {
  std::vector<Compte> comptes;
  // 16.0 is read first, so when the same profile and account name appear under both, the 16.0
  // entry is the one kept.
  for (const char* version : {"16.0", "15.0"}) {
    const std::string racine = std::string("HKCU\\Software\\Microsoft\\Office\\") + version + "\\Outlook\\Profiles";
    auto profils = sous_cles_registre(racine);
    if (!profils) continue;
    for (const auto& profil : *profils) {
      const std::string cle_profil = racine + "\\" + profil + "\\9375CFF0413111d3B88A00104B2A6676";
      auto ids = sous_cles_registre(cle_profil);
      if (!ids) continue;
      for (const auto& id : *ids) {
        const std::string cle = cle_profil + "\\" + id;
        Compte c;
        c.profil = profil;
        c.nom = lire_valeur_registre(cle, "Account Name");
        // Subkeys with no account name are skipped entirely.
        if (c.nom.empty()) continue;
        c.courriel = lire_valeur_registre(cle, "Email");
        // With no Email value, an account name containing '@' is taken as the address.
        if (c.courriel.empty() && c.nom.find('@') != std::string::npos) c.courriel = c.nom;
        // IMAP is tested before POP3; with neither server the account is labelled "Exchange /
        // Microsoft 365" and its server stays empty.
        if (auto imap = lire_valeur_registre(cle, "IMAP Server"); !imap.empty()) {
          c.genre = "IMAP";
          c.serveur = std::move(imap);
        } else if (auto pop = lire_valeur_registre(cle, "POP3 Server"); !pop.empty()) {
          c.genre = "POP";
          c.serveur = std::move(pop);
        } else {
          c.genre = "Exchange / Microsoft 365";
        }
        const bool deja = std::any_of(comptes.begin(), comptes.end(), [&](const Compte& autre) {
          return autre.profil == c.profil && autre.nom == c.nom;
        });
        if (!deja) comptes.push_back(std::move(c));
      }
    }
  }
  return comptes;
}
