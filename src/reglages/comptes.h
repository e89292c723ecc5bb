// Outlook mail accounts of the old PC ("reglages/comptes-courriel.json"): read from the Outlook profiles
// of the registry by the capture, read back by the restores. No password is kept.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "socle/resultat.h"

struct Compte {
  std::string profil;   // Outlook profile name
  std::string nom;      // account name
  std::string courriel;
  std::string genre;    // "IMAP", "POP" or "Exchange / Microsoft 365"
  std::string serveur;  // incoming server; empty for Exchange / Microsoft 365
  bool operator==(const Compte&) const = default;
};

template <class V> void champs(V& v, Compte& c) {
  v.enregistrement("Compte");
  v("profil", c.profil);
  v("nom", c.nom);
  v("courriel", c.courriel);
  v("genre", c.genre);
  v("serveur", c.serveur);
}

// The accounts of the Office 16.0 then 15.0 profiles; a profile seen under both is listed once.
std::vector<Compte> comptes_outlook();
// A registry value's raw bytes read as UTF-16LE text (odd last byte dropped, invalid parts replaced),
// trailing NULs and surrounding white space removed; empty on any failure.
std::string lire_valeur_registre(std::string_view cle, std::string_view nom);
// UTF-16 little-endian bytes to UTF-8, each invalid part replaced by U+FFFD; an odd last byte is dropped.
std::string utf16le_vers_utf8(const std::vector<unsigned char>& octets);
