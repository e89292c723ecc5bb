/*
 * Two lookups: whether a name is found as a non-folder entry in any folder listed in PATH, and the
 * decoded text of the first non-blank element with a given tag in an XML text. The element is
 * found with a regular expression, not an XML parser.
 */
#include "vers_linux/appuis_provisoires.h"

#include <filesystem>
#include <regex>

#include "plateforme/environnement.h"
#include "vers_linux/texte_linux.h"

namespace provisoire {

bool chercher_dans_path(std::string_view nom) {
  auto path = variable_environnement("PATH");
  if (!path) return false;
  std::string_view reste = *path;
  // Folders are tried in PATH's order, stopping at the first match. An empty entry gives an empty
  // folder, so the bare name is tried relative to the current folder. Errors go to `e`, so an
  // unreadable folder counts as not holding the name.
  for (;;) {
    auto fin = reste.find(':');
    std::filesystem::path dossier(std::string(reste.substr(0, fin)));
    std::error_code e;
    auto chemin = dossier / std::string(nom);
    if (std::filesystem::exists(chemin, e) && !std::filesystem::is_directory(chemin, e)) return true;
    if (fin == std::string_view::npos) return false;
    reste.remove_prefix(fin + 1);
  }
}

namespace {

void remplacer_tout(std::string& texte, std::string_view de, std::string_view par) {
  // Searching resumes after the inserted text, so a replacement that itself contains `de` is not
  // replaced again.
  for (std::size_t i = 0; (i = texte.find(de, i)) != std::string::npos; i += par.size())
    texte.replace(i, de.size(), par);
}

}  // namespace

std::optional<std::string> texte_balise_xml(std::string_view texte, std::string_view balise) {
  std::regex motif;
  try {
    std::string b(balise);
    // The tag goes into the pattern as given. A tag that makes an invalid pattern gives nothing
    // instead of an exception.
    motif = std::regex("<(?:\\w+:)?" + b + ">([^<]*)</(?:\\w+:)?" + b + ">");
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
  std::string t(texte);
  for (auto it = std::sregex_iterator(t.begin(), t.end(), motif); it != std::sregex_iterator(); ++it) {
    std::string valeur = (*it)[1].str();
    if (sans_blancs(valeur).empty()) continue;
    remplacer_tout(valeur, "&lt;", "<");
    remplacer_tout(valeur, "&gt;", ">");
    remplacer_tout(valeur, "&quot;", "\"");
    remplacer_tout(valeur, "&apos;", "'");
    // "&amp;" is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
    remplacer_tout(valeur, "&amp;", "&");
    return valeur;
  }
  return std::nullopt;
}

}  // namespace provisoire
