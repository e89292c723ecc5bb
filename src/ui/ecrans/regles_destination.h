// The decisions of the destination step and of the end of a capture, as plain functions: the start checks
// in their order with their messages and questions, the programs the ticked elements need closed, the
// name of the migration folder, and the texts of the end screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "audit/audit.h"
#include "elements/element.h"
#include "ui/app_migration.h"

// Names of each element's programs to close that run (compared lower-cased, and without a final ".exe":
// Linux lists programs without it), element by element, spelled as the element lists them.
std::vector<std::string> processus_ouverts_elements(const std::vector<Element>& elements,
                                                    const std::unordered_set<std::string>& en_cours);

// What the start button looked at (taken at the click on the window's thread).
struct EntreeDemarrage {
  Parcours parcours = Parcours::Migration;
  bool vers_reseau = false;
  std::vector<Element> coches;      // the ticked elements, with their measured sizes
  bool fichier_mots_de_passe = false;  // a site-password file is attached
  std::string adresse_ip;
  std::string code_nouveau_pc;
  std::string dossier_destination;
  bool destination_est_dossier = false;
  std::uint64_t espace_libre = 0;   // 0: unknown
  std::string code_protection;
  std::filesystem::path dossier_profil;
  // The destination, the ticked sources and the profile as the system reaches them (links, "..", a relative
  // path resolved), those that could be read: a destination inside one of them is refused too.
  std::optional<std::filesystem::path> destination_atteinte;
  std::vector<std::filesystem::path> sources_atteintes;
  // The migration folder the capture writes into (a cut one is taken up), as named and as reached: a ticked
  // folder in it, such as that very capture offered among a drive's folders, is refused too.
  std::optional<std::filesystem::path> dossier_capture;
  std::optional<std::filesystem::path> dossier_capture_atteint;
  bool profil_courant = true;
  bool avec_cliches = true;
  std::vector<std::string> ouverts;  // processus_ouverts_elements of the ticked elements
  // Whether the destination lies on the system's or the profile's volume, when the volumes could be read.
  std::optional<bool> meme_volume;
};

// The click's outcome: start the capture, a notice (nothing starts), or a question whose actions start it.
struct Refus {
  std::string message;
};
using IssueDemarrage = std::variant<std::monostate, Refus, Dialogue>;
// Where the checks begin: at the first, or just after a question the technician has answered (the checks
// after it then run in their order, each with its own question).
enum class EtapeDemarrage : std::uint8_t { Debut, ApresProgrammes, ApresMemeDisque };
IssueDemarrage verifier_demarrage(const EntreeDemarrage& entree, EtapeDemarrage depuis = EtapeDemarrage::Debut);

// "Migration_{computer}_{profile folder name}_{date}" passed whole through the slug.
std::string nom_dossier_migration(std::string_view machine, const std::filesystem::path& profil, std::string_view date);

// A PC found on the network as the list shows it: "{nom} — {adresse}". The name comes from a datagram
// anyone on the network may send: it is put on one line and cut after longueur_max_nom_pc characters
// (no computer name is longer), so that the address stays in sight on the same line.
inline constexpr std::size_t longueur_max_nom_pc = 64;
std::string ligne_pc_trouve(const PcDecouvert& pc);

// The end screen's texts.
std::string_view phrase_verdict(std::string_view verdict);
std::string resume_audit(const Audit& audit);
std::string_view conseil_fin_capture(bool vers_dossier, Parcours parcours);

inline constexpr std::string_view texte_code_vide =
    "Le code de protection est vide : les mots de passe Wi-Fi et des sites ne seraient pas copiés. Clique « Nouveau "
    "code ».";
inline constexpr std::string_view texte_fiche_sans_code =
    "Code de protection : noté sur le bon de travail (il n'est pas écrit sur cette copie, gardée avec la sauvegarde).";
inline constexpr std::string_view nom_fiche = "Fiche-de-sauvegarde.html";
