/*
 * Dispatches the command-line test modes and provides the helpers they share: console lines
 * flushed at once, progress summaries, timed traces, cleanup of password files, and quoted,
 * escaped renderings of texts, optional texts and outcomes for debug output. A mode is chosen by
 * exact match of the first argument against a fixed table. A table entry without a function is
 * reported as unavailable.
 */
#include "main/essai.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "commun/texte.h"
#include "main/essai_modes.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/flux_fichier.h"

std::span<const ModeEssai> modes_essai() {
  // A mode not built yet has no function: its switch is known but answers "non disponible".
  // One entry per paragraph, so that modes added side by side merge without conflict.
  static constexpr std::array<ModeEssai, 7> modes{{
      {"--essai-linux", essai_linux},

      {"--essai-audit", essai_audit},

      {"--essai-winget", essai_winget},

      {"--essai-capture", essai_capture},

      {"--essai-envoyer", essai_envoyer},

      {"--essai-recevoir", essai_recevoir},

      {"--essai-restaurer", essai_restaurer},
  }};
  return modes;
}

// Linear, case-sensitive search. The first entry with the same option wins, and the result is
// nullptr when none matches.
const ModeEssai* trouver_mode_essai(std::span<const ModeEssai> modes, std::string_view option) {
  for (const auto& m : modes)
    if (m.option == option) return &m;
  return nullptr;
}

bool lancer_mode_essai(const std::vector<std::string>& arguments) {
  return lancer_mode_essai(arguments, modes_essai(), stderr);
}

// Only the first argument picks the mode, but the mode receives the whole list. Returns false when
// there is no argument, the switch is unknown or the mode is unavailable; otherwise returns
// whatever the mode itself returns.
bool lancer_mode_essai(const std::vector<std::string>& arguments, std::span<const ModeEssai> modes,
                       std::FILE* erreurs) {
  if (arguments.empty()) return false;
  const ModeEssai* mode = trouver_mode_essai(modes, arguments.front());
  if (!mode) return false;
  if (!mode->lancer) {
    afficher_ligne(fmt::format("Mode d'essai non disponible dans cette version : {}", mode->option), erreurs);
    return false;
  }
  return mode->lancer(arguments);
}

void ecrire_page_essai(const std::filesystem::path& chemin, std::string_view page) {
  (void)ecrire_fichier_entier(chemin, octets_texte(page));
}

// Each parent folder is collected once and then removed. A non-recursive remove only succeeds on
// an empty folder, and the error code keeps a failure silent.
void effacer_mots_de_passe_essai(const std::vector<FichierMotsDePasse>& fichiers) {
  std::vector<std::filesystem::path> dossiers;
  for (const auto& f : fichiers) {
    (void)effacer_fichier_secret(f.chemin);
    if (std::find(dossiers.begin(), dossiers.end(), f.chemin.parent_path()) == dossiers.end())
      dossiers.push_back(f.chemin.parent_path());
  }
  for (const auto& d : dossiers) {
    std::error_code e;
    std::filesystem::remove(d, e);  // only when empty
  }
}

void afficher_ligne(std::string_view ligne, std::FILE* sortie) {
  fmt::print(sortie, "{}\n", ligne);
  // Flushing after each line makes every line visible at once.
  std::fflush(sortie);
}

std::string ligne_bilan_essai(const Progression& p) {
  return fmt::format("  {} / {} — {} erreur(s)", taille_lisible(p.fait.load()), taille_lisible(p.total.load()),
                     nombre_lignes_journal(p));
}

void afficher_bilan_essai(const Progression& p, std::FILE* sortie) { afficher_ligne(ligne_bilan_essai(p), sortie); }

void sonde_console(std::string_view message, std::FILE* sortie) {
  afficher_ligne(fmt::format("sonde {}", message), sortie);
}

// Example: 3.14159 s and "prêt" give "[  3.1 s] prêt", with the seconds right-aligned on five
// characters and one decimal.
std::string ligne_minutee(double secondes, std::string_view message) {
  return fmt::format("[{:5.1f} s] {}", secondes, message);
}

void trace_minutee(std::chrono::steady_clock::time_point debut, std::string_view message, std::FILE* sortie) {
  std::chrono::duration<double> ecoule = std::chrono::steady_clock::now() - debut;
  afficher_ligne(ligne_minutee(ecoule.count(), message), sortie);
}

std::string texte_debogage(std::string_view texte) {
  std::string s = "\"";
  for (std::size_t i = 0; i < texte.size();) {
    // An ill-formed sequence shows as U+FFFD.
    const std::int32_t lu = lire_point_utf8(texte, i);
    const char32_t p = lu < 0 ? U'\uFFFD' : static_cast<char32_t>(lu);
    switch (p) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (p < 0x20 || (p >= 0x7F && p <= 0x9F))
          s += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(p));
        else
          ajouter_utf8(s, p);
    }
  }
  return s + "\"";
}

std::string liste_debogage(std::span<const std::string> textes) {
  std::string s = "[";
  for (std::size_t i = 0; i < textes.size(); ++i) {
    if (i) s += ", ";
    s += texte_debogage(textes[i]);
  }
  return s + "]";
}

std::string optionnel_debogage(const std::optional<std::string>& texte) {
  return texte ? "Some(" + texte_debogage(*texte) + ")" : "None";
}

std::string issue_debogage(const Resultat<void>& issue) {
  return issue.ok() ? "Ok(())" : "Err(" + texte_debogage(issue.texte_erreur()) + ")";
}
