// What the cleaning engine's tests of both systems and those of Linux alone share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nettoyeur/moteur.h"

namespace kvt_test {

inline ModeNettoyage mode_de(bool nettoyer) { return nettoyer ? ModeNettoyage::Nettoyage : ModeNettoyage::Analyse; }
inline InviteAdministrateur invite_de(bool permise) {
  return permise ? InviteAdministrateur::Permise : InviteAdministrateur::Interdite;
}

struct Evenements {
  std::vector<ProgresNettoyage> progres;
  std::vector<ResultatNettoyage> resultats;
  std::vector<std::string> ordre;  // "P" or "R" per event
  RappelNettoyage rappel() {
    return [this](const EvenementNettoyage& e) {
      if (auto* p = std::get_if<ProgresNettoyage>(&e)) {
        progres.push_back(*p);
        ordre.push_back("P");
      } else {
        resultats.push_back(std::get<ResultatNettoyage>(e));
        ordre.push_back("R");
      }
    };
  }
};

inline ContexteNettoyage contexte_test(const GardeNettoyage& garde, bool admin = false,
                                       EnsembleProcessus en_cours = {}) {
  ContexteNettoyage ctx = contexte_systeme();
  ctx.garde = &garde;
  ctx.processus = [en_cours] { return en_cours; };
  ctx.administrateur = [admin] { return admin; };
  ctx.interroger_corbeille = [] { return std::optional<EtatCorbeille>(); };
  ctx.vider_corbeille = [] { return false; };
  return ctx;
}

inline EmplacementNettoyage cible(const std::filesystem::path& p, std::optional<std::string> motif = std::nullopt,
                                  std::uint64_t age = 0) {
  return EmplacementDossier{p, std::move(motif), age, true};
}

inline CategorieNettoyage fichiers(const std::string& id, std::vector<EmplacementNettoyage> cibles) {
  auto c = nouvelle_categorie(id, "Windows", "Libellé " + id, true);
  c.emplacements = std::move(cibles);
  return c;
}

// Every entry under the folder, links not followed: "path" with "/" after folders and "@" after links.
inline std::set<std::string> inventaire(const std::filesystem::path& racine) {
  std::set<std::string> r;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it) {
    std::string nom = it->path().lexically_relative(racine).generic_string();
    if (it->is_symlink())
      nom += "@";
    else if (it->is_directory())
      nom += "/";
    r.insert(nom);
  }
  return r;
}

}  // namespace kvt_test
