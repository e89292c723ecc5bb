// The restore to Windows tests' bench: a migration folder, a target profile, fakes first on PATH and a
// private temporary folder; what a record says of an element.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commun/empreinte.h"
#include "elements/controle.h"
#include "plateforme/dossiers_connus.h"
#include "plateforme/fichiers.h"
#include "restauration/fichier_reg.h"
#include "restauration/vers_windows.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace kvt_test {

inline constexpr double date_capture = 1600000000.5;

// A migration folder, a target profile, fake reg first on PATH and a private temporary folder.
struct Banc {
  FauxProgrammes faux;
  DossierTemporaire migration;
  DossierTemporaire profil;
  DossierTemporaire sorties;
  DossierTemporaire temporaire;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", texte_chemin(sorties.chemin)};
  DossierTemporaireSysteme var_tmp{temporaire.chemin};
  // The running user's known folders are the target profile's own: the system's are never written to.
  GardeFournisseur<FournisseurDossiersConnus> dossiers_connus =
      fixer_fournisseur_dossiers_connus({[](DossierSysteme) { return std::optional<std::filesystem::path>(); }});
  Manifeste manifeste;
  Controle controle;
  Progression progression;

  Banc() { manifeste.profil = "C:\\Users\\Ancien"; }

  // A file of the migration folder, recorded in controle.json with its digest.
  void fichier(const std::string& rel, const std::string& contenu) {
    ecrire_fichier(migration / rel, contenu);
    fixer_date_ecriture(migration / rel, date_capture);
    controle[rel] = empreinte_hex(std::string_view(contenu));
  }
  ManElement& element(const std::string& id, std::vector<std::string> prefixes = {}) {
    ManElement e;
    e.id = id;
    e.nom = id;
    e.prefixes = std::move(prefixes);
    manifeste.elements.push_back(e);
    return manifeste.elements.back();
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> i;
    for (const auto& e : manifeste.elements) i.push_back(e.id);
    return i;
  }
  std::optional<BilanRestauration> restaurer(bool profil_courant = false,
                                             std::optional<std::string> code = std::nullopt) {
    ecrire_fichier(migration / "controle.json", *ecrire_controle(controle));
    return restaurer_vers_windows(migration.chemin, manifeste, ids(), profil.chemin, profil_courant, code,
                                  progression);
  }
  std::vector<std::string> appels(const std::string& programme) const {
    std::vector<std::string> a;
    for (auto& l : faux.appels())
      if (l.starts_with(programme + "|")) a.push_back(l);
    return a;
  }
};

// The record's line of that title, or null.
inline const ElementFait* ligne_faite(const BilanRestauration& b, const std::string& titre) {
  for (const auto& f : b.faits)
    if (f.titre == titre) return &f;
  return nullptr;
}

inline std::string detail(const BilanRestauration& b, const std::string& titre) {
  const ElementFait* f = ligne_faite(b, titre);
  return f ? f->detail : "<absent>";
}

// The element's line reads `texte`, failed or not as said, and the record counts it alone among the elements
// not restored when it failed.
inline void ligne_seule_attendue(const BilanRestauration& b, const std::string& titre, const std::string& texte,
                                 bool echec) {
  const ElementFait* f = ligne_faite(b, titre);
  ASSERT_TRUE(f) << titre;
  EXPECT_EQ(f->detail, texte);
  EXPECT_EQ(f->echec, echec);
  EXPECT_EQ(b.elements_non_restaures, echec ? 1u : 0u);
}

inline bool une_ligne_contient(const std::vector<std::string>& lignes, const std::string& morceau) {
  return std::any_of(lignes.begin(), lignes.end(), [&](const std::string& l) { return l.find(morceau) != std::string::npos; });
}

// Every file under a folder, '/'-separated and sorted.
inline std::vector<std::string> arbre(const std::filesystem::path& dossier) {
  std::vector<std::string> n;
  if (!std::filesystem::exists(dossier)) return n;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dossier))
    if (!e.is_directory()) {
      const std::u8string rel = std::filesystem::relative(e.path(), dossier).generic_u8string();
      n.emplace_back(rel.begin(), rel.end());
    }
  std::sort(n.begin(), n.end());
  return n;
}

inline std::string utf16(const std::string& texte) { return encoder_fichier_reg(texte); }

// A path under `base` as the program shows it: with the system's own separators.
inline std::string texte_sous(const std::filesystem::path& base, const std::string& rel = "") {
  std::filesystem::path p = rel.empty() ? base : base / chemin_utf8(rel);
  return texte_chemin(p.make_preferred());
}

}  // namespace kvt_test
