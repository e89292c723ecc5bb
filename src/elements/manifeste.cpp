#include "elements/manifeste.h"

#include <fmt/format.h>

#include "commun/texte.h"
#include "plateforme/fichier_entrant.h"
#include "socle/utf8.h"

namespace {

constexpr const char* texte_absent = "Ce dossier ne contient pas de migration complète (manifest.json absent).";

Erreur refus_lecture(const RefusEntree& refus) {
  switch (refus.motif) {
    case MotifRefusEntree::Absent: return Erreur{texte_absent};
    case MotifRefusEntree::Lien:
      return Erreur{"manifest.json refusé : c'est un lien symbolique, pas le fichier lui-même.",
                    GenreErreur::EntreeRefusee};
    case MotifRefusEntree::Dossier:
      return Erreur{"manifest.json refusé : c'est un dossier, pas un fichier.", GenreErreur::EntreeRefusee};
    case MotifRefusEntree::PasUnFichier:
      return Erreur{"manifest.json refusé : ce n'est pas un fichier ordinaire (tube, périphérique ou autre).",
                    GenreErreur::EntreeRefusee};
    case MotifRefusEntree::TropGrand:
      return Erreur{fmt::format("manifest.json refusé : fichier trop grand ({}, au plus {}).",
                                taille_lisible(refus.taille), taille_lisible(taille_max_texte_entrant))};
    case MotifRefusEntree::Systeme: break;
  }
  return Erreur{fmt::format("manifest.json illisible : {}", refus.texte)};
}

// Line and column (the rank in its line of the first ill-formed UTF-8 sequence, counting characters from 1).
std::pair<std::size_t, std::size_t> position_utf8_invalide(std::string_view texte) {
  std::size_t ligne = 1, colonne = 1, i = 0;
  while (i < texte.size()) {
    const std::int32_t c = lire_point_utf8(texte, i);
    if (c < 0) return {ligne, colonne};
    ++colonne;
    if (c == '\n') {
      ++ligne;
      colonne = 1;
    }
  }
  return {ligne, 0};
}

}  // namespace

Resultat<std::string> ecrire_manifeste(const Manifeste& manifeste) { return ecrire_json(manifeste); }

Resultat<Manifeste> decoder_manifeste(std::string_view texte) { return lire_json<Manifeste>(texte); }

Resultat<ManElement> decoder_man_element(std::string_view texte) { return lire_json<ManElement>(texte); }

Resultat<Manifeste> lire_manifeste(const std::filesystem::path& dossier, const SuiviLecture& suivi) {
  // Never through a link, never a pipe or a device, never a huge file read whole.
  auto lu = lire_entree_bornee(dossier / nom_fichier_manifeste, taille_max_texte_entrant);
  if (auto* refus = std::get_if<RefusEntree>(&lu)) return refus_lecture(*refus);
  const std::string& texte = std::get<std::string>(lu);
  if (!utf8_valide(texte)) {
    const auto [ligne, colonne] = position_utf8_invalide(texte);
    return Erreur{fmt::format("manifest.json illisible : ce n'est pas du texte UTF-8 (octet invalide à la ligne {}, "
                              "colonne {}).",
                              ligne, colonne)};
  }
  // What describes a migration is an object; a list, a number or nothing at all is no migration.
  std::string_view debut = texte;
  if (debut.starts_with("\xEF\xBB\xBF")) debut.remove_prefix(3);  // a byte order mark, as JSON readers allow
  debut.remove_prefix(std::min(debut.find_first_not_of(" \t\r\n"), debut.size()));
  if (debut.empty()) return Erreur{"manifest.json invalide : le fichier est vide."};
  if (debut.front() != '{')
    return Erreur{"manifest.json invalide : ce n'est pas un objet JSON décrivant une migration."};
  // The records take about as much as the text (an element of the capture's pretty text about 1.4 times,
  // its lists of texts at most 500 lines each).
  OptionsLectureJson options = lecture_bornee(texte.size(), 1);
  if (suivi) options.suivi = [&](std::uint64_t lus) { return suivi(lus, texte.size()); };
  auto manifeste = lire_json<Manifeste>(texte, options);
  if (!manifeste) {
    if (manifeste.genre_erreur() == GenreErreur::Annulee) return manifeste.erreur();
    return Erreur{fmt::format("manifest.json illisible : {}", manifeste.texte_erreur())};
  }
  // The program always names itself in what it writes: a capture may hold no element (only the browsers'
  // passwords, or nothing chosen), an object that is neither is no migration.
  if (manifeste->elements.empty() && manifeste->app.empty())
    return Erreur{"manifest.json invalide : il ne décrit aucun élément à restaurer."};
  return manifeste;
}
