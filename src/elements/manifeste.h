// manifest.json: the description of a migration folder (Manifeste) and of each captured element
// (ManElement), its writer and its strict reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/json.h"
#include "socle/resultat.h"

// Ids, prefixes and paths read from a manifest are outside input: they stay texts here, and any use of
// one as a path inside the folder goes through joindre_chemin_relatif (commun/chemins.h), which refuses
// "..", rooted and drive components.

inline constexpr const char* nom_fichier_manifeste = "manifest.json";
inline constexpr const char* app_manifeste = "Korvanet Migration";
inline constexpr std::uint32_t format_manifeste = 2;
inline constexpr const char* version_manifeste = "3.0.0";
// At most this many journal lines in "erreurs" and online-only paths in "en_ligne".
inline constexpr std::size_t max_lignes_manifeste = 500;

// One captured element.
struct ManElement {
  std::string id;
  std::string cat;
  std::string nom;
  std::uint64_t fichiers = 0;  // files captured
  std::uint64_t taille = 0;    // bytes captured
  std::string note;
  std::optional<std::string> origine;  // path of an extra folder on the old PC
  // Each registry key exported with success and the relative path of its ".reg" file.
  std::vector<std::pair<std::string, std::string>> registre;
  std::vector<std::string> prefixes;  // the prefix of each source, in order
  bool operator==(const ManElement&) const = default;
};

template <class V> void champs(V& v, ManElement& e) {
  v.enregistrement("ManElement");
  v("id", e.id);
  v("cat", e.cat);
  v("nom", e.nom);
  v("fichiers", e.fichiers);
  v("taille", e.taille);
  v("note", e.note);
  v("origine", e.origine);
  v("registre", e.registre);
  v("prefixes", e.prefixes);
}

// The content of manifest.json. Every field defaults to empty, 0, false or absent: the capture fills
// "app", "format" and "version" with the constants above.
struct Manifeste {
  std::string app;
  std::uint32_t format = 0;
  std::string version;
  std::string mode;  // "migration" or "formatage"
  std::string date;  // "%Y-%m-%dT%H:%M:%S", local time
  std::string pc;
  std::string profil;
  std::string utilisateur;
  std::string client;
  std::string tech;
  std::vector<ManElement> elements;
  std::vector<std::string> erreurs;
  nlohmann::ordered_json nettoyage;     // any value; the capture writes the bytes freed
  std::optional<std::string> temoin;    // Base64 of the sealed witness; absent without protection code
  std::vector<std::string> mots_de_passe;  // browser keys whose password file was sealed
  bool vss = false;
  std::vector<std::string> en_ligne;  // online-only files left in the cloud (the first 500)
  std::uint64_t nb_en_ligne = 0;      // all of them
  bool operator==(const Manifeste&) const = default;
};

template <class V> void champs(V& v, Manifeste& m) {
  v.enregistrement("Manifeste");
  v("app", m.app);
  v("format", m.format);
  v("version", m.version);
  v("mode", m.mode);
  v("date", m.date);
  v("pc", m.pc);
  v("profil", m.profil);
  v("utilisateur", m.utilisateur);
  v("client", m.client);
  v("tech", m.tech);
  v("elements", m.elements);
  v("erreurs", m.erreurs);
  v("nettoyage", m.nettoyage);
  v("temoin", m.temoin);
  v("mots_de_passe", m.mots_de_passe);
  v("vss", m.vss);
  v("en_ligne", m.en_ligne);
  v("nb_en_ligne", m.nb_en_ligne);
}

// The text of manifest.json (two-space indent, keys in the order above); fails only with the JSON
// writer's text.
Resultat<std::string> ecrire_manifeste(const Manifeste& manifeste);
// Reads folder/manifest.json. A missing file gives "Ce dossier ne contient pas de migration complète
// (manifest.json absent)."; a link, what is not a regular file, a file over taille_max_texte_entrant and a
// text that is not UTF-8 are refused, each said as such; a fault of the JSON reader gives
// "manifest.json illisible : {}" with its description in French and its line and column; a value that is
// not an object, or an object with neither an element nor the program's name ("app"), gives
// "manifest.json invalide : {}". The records read may take about the text's size and 16 MiB more (beyond:
// "trop de valeurs pour la taille du fichier"). `suivi`, when given, is told the bytes read out of the
// whole every mebibyte or so; false stops the reading (a failure of kind Annulee).
using SuiviLecture = std::function<bool(std::uint64_t lus, std::uint64_t total)>;
Resultat<Manifeste> lire_manifeste(const std::filesystem::path& dossier, const SuiviLecture& suivi = {});
// The text of a manifest, read by the same rules (the error is the reader's description alone).
Resultat<Manifeste> decoder_manifeste(std::string_view texte);
Resultat<ManElement> decoder_man_element(std::string_view texte);
