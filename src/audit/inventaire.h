// Hardware and system inventory of the audited Windows PC, and one graphics or network adapter in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One adapter as read from the probes; pci stays absent when no vendor id could be read from the
// device id, and the defaulted equality compares all four fields.
struct Carte {
  std::string nom;
  std::string vendeur;
  std::optional<std::string> pci;  // four lower-case hexadecimal digits
  bool sans_fil = false;
  bool operator==(const Carte&) const = default;
};

// Names the record, then hands each field with its key to the visitor v, so a single template
// serves any visitor type; the strings given here are the keys, so renaming one changes what every
// visitor sees.
template <class V>
void champs(V& v, Carte& c) {
  v.enregistrement("Carte");
  v("nom", c.nom);
  v("vendeur", c.vendeur);
  v("pci", c.pci);
  v("sans_fil", c.sans_fil);
}

// Fields the probes could not fill keep their defaults: empty strings, zero, empty lists or absent
// optionals.
struct Inventaire {
  std::string fabricant;
  std::string modele;
  std::uint64_t ram = 0;  // bytes
  bool portable = false;
  std::string os_nom;
  std::string os_famille;
  std::string os_arch;
  std::string lecteur_systeme;
  std::string cpu;
  std::uint64_t coeurs = 0;
  std::uint64_t data_width = 0;
  std::vector<Carte> gpus;
  std::vector<Carte> reseau;
  std::vector<std::pair<std::string, std::uint64_t>> volumes;  // device name, free bytes
  std::string schema;
  std::vector<std::string> controleurs;
  std::string firmware;
  // The three optional flags keep "could not be read" (absent) apart from a read false.
  std::optional<bool> secure_boot;
  std::optional<bool> demarrage_rapide;
  std::optional<bool> bitlocker;
  std::vector<std::string> imprimantes;
  std::vector<std::string> wifi;
  bool operator==(const Inventaire&) const = default;
};

// Same visitor protocol as for Carte; fields are passed in member order.
template <class V>
void champs(V& v, Inventaire& i) {
  v.enregistrement("Inventaire");
  v("fabricant", i.fabricant);
  v("modele", i.modele);
  v("ram", i.ram);
  v("portable", i.portable);
  v("os_nom", i.os_nom);
  v("os_famille", i.os_famille);
  v("os_arch", i.os_arch);
  v("lecteur_systeme", i.lecteur_systeme);
  v("cpu", i.cpu);
  v("coeurs", i.coeurs);
  v("data_width", i.data_width);
  v("gpus", i.gpus);
  v("reseau", i.reseau);
  v("volumes", i.volumes);
  v("schema", i.schema);
  v("controleurs", i.controleurs);
  v("firmware", i.firmware);
  v("secure_boot", i.secure_boot);
  v("demarrage_rapide", i.demarrage_rapide);
  v("bitlocker", i.bitlocker);
  v("imprimantes", i.imprimantes);
  v("wifi", i.wifi);
}
