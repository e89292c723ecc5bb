// The JSON messages of a transfer. Fields are declared in byte order of their keys, the order in which
// the compact writer puts them on the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commun/json.h"
#include "reseau/canal.h"

// The "app" value of every message and beacon of the transfer protocol.
inline constexpr const char* app_protocole = "kvt-migration-3";

// Plain frame sent first by the new PC.
struct MessageSalut {
  std::string app = app_protocole;
  std::string pc;
};
template <class V> void champs(V& v, MessageSalut& m) {
  v.enregistrement("MessageSalut");
  v("app", m.app);
  v("pc", m.pc);
}

struct MessageBonjour {
  std::string pc;
  std::string t = "bonjour";
  std::uint64_t total = 0;
};
template <class V> void champs(V& v, MessageBonjour& m) {
  v.enregistrement("MessageBonjour");
  v("pc", m.pc);
  v("t", m.t);
  v("total", m.total);
}

// Messages made of their kind alone: "ok", "fin".
struct MessageSimple {
  std::string t;
};
template <class V> void champs(V& v, MessageSimple& m) {
  v.enregistrement("MessageSimple");
  v("t", m.t);
}

struct MessageFichier {
  std::optional<double> mtime;  // absent (null) when the time is not finite
  std::string rel;
  std::string t = "fichier";
  std::uint64_t taille = 0;
};
template <class V> void champs(V& v, MessageFichier& m) {
  v.enregistrement("MessageFichier");
  v("mtime", m.mtime);
  v("rel", m.rel);
  v("t", m.t);
  v("taille", m.taille);
}

struct MessageFinFichier {
  bool complet = false;
  std::string hash;
  std::string t = "fin_fichier";
};
template <class V> void champs(V& v, MessageFinFichier& m) {
  v.enregistrement("MessageFinFichier");
  v("complet", m.complet);
  v("hash", m.hash);
  v("t", m.t);
}

struct MessageRecu {
  std::vector<std::string> abimes;
  std::string t = "recu";
};
template <class V> void champs(V& v, MessageRecu& m) {
  v.enregistrement("MessageRecu");
  v("abimes", m.abimes);
  v("t", m.t);
}

// A message record as compact JSON text (keys in byte order), sent as a frame of kind 0.
template <class T> Resultat<void> envoyer_message(CanalChiffre& canal, const T& message) {
  auto texte = ecrire_json_compact(message);
  if (!texte) return texte.erreur();
  return envoyer_texte_message(canal, *texte);
}
