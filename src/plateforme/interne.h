// What each system's side of a service gives the portable part of the same service. For the platform
// layer's own sources only.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/flux_fichier.h"
#include "plateforme/plateforme.h"
#include "socle/resultat.h"

// processus: the file that starting a program of this name would run, looked for in `dossiers` (then on
// the search path) when the name holds no folder.
std::optional<std::filesystem::path> chercher_pour_lancer(std::string_view nom,
                                                          const std::vector<std::filesystem::path>& dossiers);
// processus: the system's own folders looked in before PATH.
std::vector<std::filesystem::path> dossiers_programmes_systeme();
// processus: a program's name as terminer_programmes compares it (ASCII lower case, without ".exe").
std::string nom_programme_compare(std::string_view nom);
// processus: calls `fn(pid, name)` for each running program, its executable's name as the system gives it.
void parcourir_programmes(const std::function<void(long, std::string)>& fn);
// processus: asks the program of this id to end (Linux: TERM; Windows: ended at once); true when asked.
bool demander_fin_programme(long pid);

// flux_fichier: the system's own opening of an entry of an open folder for reading.
class DossierOuvert;
OuvertureLecture ouvrir_lecture_systeme_dans(const DossierOuvert& dossier, const std::filesystem::path::string_type& nom);

// bureau: the system's own answer to est_administrateur.
bool administrateur_systeme();

// dossiers_connus: the system's own path of a known folder.
enum class DossierSysteme;
std::optional<std::filesystem::path> dossier_connu_systeme(DossierSysteme d);

// registre, registre_brut: the system's registry readers.
struct FournisseurRegistre;
FournisseurRegistre registre_systeme();
Resultat<std::vector<unsigned char>> valeur_brute_systeme(std::string_view cle, std::string_view nom);
// registre (Windows side): a value's type (REG_SZ...) and bytes as the registry holds them.
enum class VueRegistre : std::uint8_t;
struct ValeurRegistre {
  std::uint32_t type = 0;
  std::vector<unsigned char> octets;
};
Resultat<ValeurRegistre> lire_valeur_registre_systeme(std::string_view cle, std::string_view nom, VueRegistre vue);

// volumes: the drives present and the free bytes of a volume, as the system says.
struct Lecteur;
std::vector<Lecteur> lecteurs_systeme();
Resultat<std::uint64_t> espace_libre_systeme(const std::filesystem::path& chemin);

// heure_locale: the current local time, broken down; absent when the clock cannot be read.
std::optional<std::tm> temps_local_maintenant();

// fichier_entrant: the size of the regular file behind an open handle; absent when the system cannot say.
std::optional<std::uint64_t> taille_fichier_ouvert(PoigneeSysteme poignee);
// flux_fichier and fichier_entrant: what a pipe, a device or another kind of file that is not a regular one
// is refused with, whether read or written.
inline constexpr const char* texte_pas_un_fichier = "pas un fichier ordinaire";
// fichier_entrant: "fichier trop grand ({} octets, au plus {})".
std::string texte_trop_grand(std::uint64_t taille, std::uint64_t taille_max);

// sockets: after `envoyes` more bytes of the pieces went, counted from piece `premier` less its first `deja`
// bytes: the first piece not wholly sent and how many of its bytes went.
void avancer_morceaux(std::span<const std::span<const unsigned char>> morceaux, std::size_t& premier,
                      std::size_t& deja, std::size_t envoyes);
// sockets: 4 for an IPv4 address written as the system writes it, 6 for an IPv6 one (without brackets),
// 0 for anything else.
int famille_adresse_ip(const std::string& ip);
