#include "logiciels/inventaire_logiciels.h"

#include <algorithm>

#include "commun/json.h"
#include "commun/texte.h"
#include "logiciels/inventaire_registre.h"
#include "logiciels/liste_winget.h"
#include "logiciels/nom_logiciel.h"
#include "logiciels/winget.h"
#include "plateforme/fichier_entrant.h"

namespace {

// Older layout: a root array of programs; an element that does not read is skipped.
// A program's record takes about as much as its text, and is kept twice in the old form.
constexpr std::uint64_t fois_texte = 3;

InventaireLogiciels lire_ancienne_forme(const json_detail::FluxJetons& jetons, std::size_t taille_texte) {
  using json_detail::Genre;
  InventaireLogiciels inventaire;
  json_detail::Lecteur lecteur(jetons, memoire_pour_texte(taille_texte, fois_texte));
  lecteur.prendre();  // start of the array
  while (lecteur.courant().genre != Genre::FinTableau && lecteur.courant().genre != Genre::FinTexte) {
    try {
      lecteur.compter(2 * sizeof(LogicielRegistre), lecteur.courant());
    } catch (const json_detail::Faute&) {
      return {};
    }
    json_detail::Lecteur essai(lecteur);
    LogicielRegistre l;
    try {
      json_detail::lire_valeur(essai, l);
      inventaire.registre.push_back(std::move(l));
    } catch (const json_detail::Faute&) {
    }
    lecteur.sauter_valeur();
  }
  for (const auto& l : inventaire.registre)
    if (!l.nom.empty()) inventaire.manuels.push_back(l);
  return inventaire;
}

bool source_vendrix(std::string_view source) {
  std::string s(source);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s.empty() || s == "winget";
}

}  // namespace

std::vector<LogicielRegistre> filtrer_manuels(const std::vector<LogicielRegistre>& registre,
                                              const std::vector<std::string>& cles_winget) {
  std::vector<LogicielRegistre> manuels;
  for (const auto& l : registre) {
    if (l.bruit) continue;
    std::string cle = cle_nom_logiciel(l.nom);
    // A name written only in another script (Cyrillic, Chinese...) has the empty key, a prefix of every
    // winget key: it is compared with none.
    const bool autre_ecriture = cle.empty() && std::any_of(l.nom.begin(), l.nom.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x80;
    });
    const auto couvre = [&](const std::string& w) {
      return cle == w || (w.size() > 4 && (cle.starts_with(w) || w.starts_with(cle)));
    };
    const bool couvert = !autre_ecriture && std::any_of(cles_winget.begin(), cles_winget.end(), couvre);
    if (!couvert) manuels.push_back(l);
  }
  return manuels;
}

InventaireLogiciels analyser_logiciels(std::string_view texte) {
  if (!utf8_valide(texte)) return {};
  auto jetons = json_detail::analyser(texte);
  if (!jetons) return {};
  switch (json_detail::Lecteur(*jetons).courant().genre) {
    case json_detail::Genre::DebutTableau:
      return lire_ancienne_forme(*jetons, texte.size());
    case json_detail::Genre::DebutObjet: {
      auto inventaire = lire_json<InventaireLogiciels>(texte, lecture_bornee(texte.size(), fois_texte));
      return inventaire ? std::move(inventaire).valeur() : InventaireLogiciels{};
    }
    default:
      return {};
  }
}

InventaireLogiciels lire_logiciels(const std::filesystem::path& dossier_migration) {
  auto texte = lire_fichier_entrant(dossier_migration / "reglages" / "logiciels.json", taille_max_texte_entrant);
  if (!texte) return {};
  return analyser_logiciels(*texte);
}

void ecrire_logiciels_registre(nlohmann::ordered_json& objet, std::string_view cle,
                               const std::vector<LogicielRegistre>& liste) {
  objet[std::string(cle)] = en_json(liste);
}

Resultat<std::string> texte_logiciels(const InventaireLogiciels& inventaire) {
  nlohmann::ordered_json racine = nlohmann::ordered_json::object();
  racine["winget"] = en_json(inventaire.winget);
  ecrire_logiciels_registre(racine, "registre", inventaire.registre);
  ecrire_logiciels_registre(racine, "manuels", inventaire.manuels);
  return json_joli(racine);
}

nlohmann::json profil_vendrix(std::string_view nom, const std::vector<Paquet>& winget) {
  nlohmann::json paquets = nlohmann::json::array();
  for (const auto& p : winget) {
    if (!source_vendrix(p.source)) continue;
    paquets.push_back({{"id", p.id}, {"name", p.nom.empty() ? p.id : p.nom}, {"source", "winget"}});
  }
  nlohmann::json profil = nlohmann::json::object();
  profil["installers"] = nlohmann::json::array();
  profil["name"] = std::string(nom);
  profil["packages"] = std::move(paquets);
  profil["settings"] = nlohmann::json::object();
  return profil;
}

Resultat<std::string> texte_profil_vendrix(std::string_view nom, const std::vector<Paquet>& winget) {
  return json_joli(nlohmann::ordered_json(profil_vendrix(nom, winget)));
}

InventaireLogiciels inventorier_logiciels() { return inventorier_logiciels(pause_entre_tests_winget); }

InventaireLogiciels inventorier_logiciels(const std::function<void()>& pause) {
  if (!winget_disponible()) (void)activer_winget([](const std::string&) {}, pause);
  InventaireLogiciels inventaire;
  inventaire.winget = liste_winget().value_or(std::vector<Paquet>{});
  inventaire.registre = inventaire_registre();
  std::vector<std::string> cles;
  cles.reserve(inventaire.winget.size());
  for (const auto& p : inventaire.winget) cles.push_back(cle_nom_logiciel(p.nom));
  inventaire.manuels = filtrer_manuels(inventaire.registre, cles);
  return inventaire;
}
