// A small migration folder written by a test: files with their digests in controle.json, sealed
// files, and the manifest listing the elements.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "commun/empreinte.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "secret/scelle.h"
#include "support/support.h"

namespace kvt_test {

struct MigrationEssai {
  DossierTemporaire dossier;
  Manifeste manifeste;
  Controle controle;

  MigrationEssai() {
    manifeste.app = app_manifeste;
    manifeste.format = format_manifeste;
    manifeste.version = version_manifeste;
    manifeste.mode = "migration";
    manifeste.date = "2026-12-01T10:00:00";
    manifeste.pc = "VIEUX-PC";
    manifeste.profil = "C:\\Users\\Client";
    manifeste.utilisateur = "Client";
    manifeste.client = "Client Essai";
    manifeste.tech = "Tech Essai";
  }

  std::filesystem::path operator/(const std::string& rel) const { return dossier / rel; }

  // A file of the folder; its digest goes into controle.json unless `digest` says otherwise.
  void fichier(const std::string& rel, const std::string& contenu, std::optional<std::string> digest = std::nullopt) {
    ecrire_fichier(dossier / rel, contenu);
    controle[rel] = digest.value_or(empreinte_hex(contenu));
  }
  // A file sealed with the code.
  void scelle(const std::string& rel, const std::string& code, const std::string& contenu) {
    auto octets = sceller(code, std::span(reinterpret_cast<const unsigned char*>(contenu.data()), contenu.size()));
    ASSERT_TRUE(octets.ok()) << octets.texte_erreur();
    fichier(rel, std::string(octets.valeur().begin(), octets.valeur().end()));
  }
  ManElement& element(std::string id, std::string nom, std::vector<std::string> prefixes = {},
                      std::optional<std::string> origine = std::nullopt) {
    ManElement e;
    e.id = std::move(id);
    e.nom = std::move(nom);
    e.prefixes = std::move(prefixes);
    e.origine = std::move(origine);
    manifeste.elements.push_back(std::move(e));
    return manifeste.elements.back();
  }
  void temoin(const std::string& code) {
    auto t = sceller_temoin(code);
    ASSERT_TRUE(t.ok());
    manifeste.temoin = t.valeur();
  }
  // manifest.json and controle.json.
  void ecrire() const {
    auto m = ecrire_manifeste(manifeste);
    ASSERT_TRUE(m.ok());
    ecrire_fichier(dossier / nom_fichier_manifeste, m.valeur());
    auto c = ecrire_controle(controle);
    ASSERT_TRUE(c.ok());
    ecrire_fichier(dossier / nom_fichier_controle, c.valeur());
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> r;
    for (const auto& e : manifeste.elements) r.push_back(e.id);
    return r;
  }
};

}  // namespace kvt_test
