// The Linux-readiness audit record (verdict, findings, distributions, software equivalences, inventory)
// and its JSON text, the content of "reglages/audit-linux.json".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "audit/inventaire.h"
#include "socle/resultat.h"

struct Constat {
  std::string id;
  std::string gravite;  // "block", "warn" or "info"
  std::string titre;
  std::string detail;
  std::string action;
  std::string sujet;
  bool operator==(const Constat&) const = default;
};

struct Distro {
  std::string nom;
  std::string raison;
  bool operator==(const Distro&) const = default;
};

struct Cible {
  std::string kind;  // "natif", "flatpak", "wine" or "web"
  std::string id;
  std::string label;
  bool operator==(const Cible&) const = default;
};

struct Correspondance {
  std::string windows;
  std::string verdict;  // "same", "equivalent", "wine", "web", "none" or "unknown"
  std::vector<Cible> cibles;
  std::string note;
  bool operator==(const Correspondance&) const = default;
};

struct Audit {
  std::string verdict;  // "ok", "warn", "block" or "inconnu"
  std::vector<Constat> constats;
  std::vector<Distro> distributions;
  std::vector<Correspondance> logiciels;
  Inventaire inventaire;
  bool operator==(const Audit&) const = default;
};

template <class V>
void champs(V& v, Constat& c) {
  v.enregistrement("Constat");
  v("id", c.id);
  v("gravite", c.gravite);
  v("titre", c.titre);
  v("detail", c.detail);
  v("action", c.action);
  v("sujet", c.sujet);
}

template <class V>
void champs(V& v, Distro& d) {
  v.enregistrement("Distro");
  v("nom", d.nom);
  v("raison", d.raison);
}

template <class V>
void champs(V& v, Cible& c) {
  v.enregistrement("Cible");
  v("kind", c.kind);
  v("id", c.id);
  v("label", c.label);
}

template <class V>
void champs(V& v, Correspondance& c) {
  v.enregistrement("Correspondance");
  v("windows", c.windows);
  v("verdict", c.verdict);
  v("cibles", c.cibles);
  v("note", c.note);
}

template <class V>
void champs(V& v, Audit& a) {
  v.enregistrement("Audit");
  v("verdict", a.verdict);
  v("constats", a.constats);
  v("distributions", a.distributions);
  v("logiciels", a.logiciels);
  v("inventaire", a.inventaire);
}

// Pretty JSON, keys in declaration order, two spaces per level, no final line break; fails only on a text
// that is not valid UTF-8.
Resultat<std::string> ecrire_audit(const Audit& audit);
// Strict reader: object or array form for every record, missing keys take defaults, a repeated key, a wrong type,
// an extra array element or trailing text fails the whole read, as do records that would take more than three
// times the text (and 16 MiB).
Resultat<Audit> lire_audit(std::string_view octets);
