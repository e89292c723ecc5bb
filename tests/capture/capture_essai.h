// The capture tests' bench: fakes on PATH, a temporary folder of the test's own, a profile, and a folder
// destination that counts its calls and can cancel or fail on cue.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.h"
#include "capture/destination_dossier.h"
#include "elements/manifeste.h"
#include "plateforme/arret_programme.h"
#include "secret/scelle.h"
#include "socle/utf8.h"
#include "support/support.h"
#include "vss/cliches.h"

namespace kvt_test {

// What the test sees of a destination while the job owns it.
struct Temoins {
  int fichiers = 0;  // envoyer_fichier calls
  std::vector<std::string> octets;  // envoyer_octets paths
  int terminer = 0;
};

// A folder destination that counts its calls and can cancel or fail on cue.
struct DestinationObservee final : DestinationCapture {
  DestinationDossier dossier;
  Temoins* temoins;
  int annuler_au_fichier = -1;  // raise `annuler` while sending the file of this number (1-based)
  bool terminer_echoue = false;

  std::function<void(std::string_view)> pendant;  // called with each file's path before it is sent

  DestinationObservee(std::filesystem::path d, Temoins* t) : dossier(std::move(d)), temoins(t) {}
  ResultatEnvoi envoyer_fichier(std::string_view rel, SourceOctets& source, std::uint64_t taille, double mtime,
                                Progression& p) override {
    if (pendant) pendant(rel);
    temoins->fichiers += 1;
    if (temoins->fichiers == annuler_au_fichier) p.annuler = true;
    return dossier.envoyer_fichier(rel, source, taille, mtime, p);
  }
  Resultat<void> envoyer_octets(std::string_view rel, std::span<const unsigned char> octets) override {
    temoins->octets.emplace_back(rel);
    return dossier.envoyer_octets(rel, octets);
  }
  Resultat<std::vector<std::string>> terminer_envoi() override {
    temoins->terminer += 1;
    if (terminer_echoue) return Erreur{"connexion perdue"};
    return dossier.terminer_envoi();
  }
  std::optional<std::string> empreinte_existante(std::string_view rel, std::uint64_t taille, double mtime,
                                                 const std::atomic<bool>* annuler = nullptr) override {
    return dossier.empreinte_existante(rel, taille, mtime, annuler);
  }
  bool tenait_des_fichiers() const override { return dossier.tenait_des_fichiers(); }
  Resultat<void> retirer_restes(const std::vector<std::string>& prefixes,
                                const std::function<bool(const std::string&)>& garder) override {
    return dossier.retirer_restes(prefixes, garder);
  }
};

// Fakes on PATH, a temporary folder of our own (to see the job's folder go), a profile and a destination.
struct EnvCapture {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  DossierTemporaire temp;
  DossierTemporaire profil;
  DossierTemporaire migration;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", texte_chemin(sorties.chemin)};
  DossierTemporaireSysteme var_temp{temp.chemin};
  Temoins temoins;
  Progression p;

  EnvCapture() { std::filesystem::create_directories(sorties / "powershell"); }

  std::unique_ptr<DestinationObservee> destination() {
    return std::make_unique<DestinationObservee>(migration.chemin, &temoins);
  }
  Resultat<BilanCapture> capturer(const std::vector<Element>& elements, const OptionsCapture& options,
                                  std::unique_ptr<DestinationObservee> d = nullptr) {
    if (!d) d = destination();
    return executer_capture(elements, std::move(d), p, profil.chemin, false, options);
  }
  std::vector<std::string> journal() const { return p.journal.lire(); }
  bool temp_vide() const { return std::filesystem::is_empty(temp.chemin); }
};

inline OptionsCapture options_essai(std::optional<std::string> code = std::nullopt) {
  OptionsCapture o;
  o.mode = "migration";
  o.client = "Client";
  o.technicien = "Tech";
  o.code_protection = std::move(code);
  return o;
}

inline Element element(std::string id, std::vector<SourceElement> sources, std::vector<std::string> registre = {}) {
  Element e = nouvel_element(id, std::string(cat_fichiers), "Élément " + id);
  e.sources = std::move(sources);
  e.registre = std::move(registre);
  return e;
}

inline std::vector<std::string> partiels(const std::filesystem::path& dossier) {
  std::vector<std::string> r;
  for (auto& e : std::filesystem::recursive_directory_iterator(dossier))
    if (e.path().extension() == ".kvtpart") r.push_back(texte_chemin(e.path()));
  return r;
}

// Every file of the folder (recursively) and its bytes.
inline std::vector<std::pair<std::filesystem::path, std::string>> contenus(const std::filesystem::path& dossier) {
  std::vector<std::pair<std::filesystem::path, std::string>> r;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dossier))
    if (e.is_regular_file()) r.emplace_back(e.path(), lire_fichier(e.path()));
  return r;
}


// What a capture does with a site-password export attached: `joint` is the path attached, relative to the
// profile (Downloads holds the export); `preparer` adds the other names it may be reached by.
struct CasExport {
  const char* nom;
  std::string joint;
  bool supprimer;
  std::function<void(const std::filesystem::path& profil)> preparer;
};

// The export travels sealed only: the element that holds its folder leaves it out, whatever the path it
// was attached by, while another file of the same size is copied.
inline void verifier_export_scelle(const std::vector<CasExport>& cas) {
  const std::string csv = "name,url,username,password\nbanque,https://banque.example,marie,Tr3s-S3cret!\n";
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    ecrire_fichier(env.profil / "Downloads/Mots de passe Chrome.csv", csv);
    ecrire_fichier(env.profil / "Downloads/même-taille.csv", std::string(csv.size(), 'm'));
    ecrire_fichier(env.profil / "Downloads/facture.pdf", "PDF");
    if (c.preparer) c.preparer(env.profil.chemin);
    std::filesystem::create_hard_link(env.profil / "Downloads/Mots de passe Chrome.csv", env.sorties / "lien-dur.csv");
    Element telechargements =
        element("fichiers.telechargements", {{env.profil / "Downloads", "fichiers/Téléchargements"}});
    Element seul = element("un.fichier", {{env.profil / "Downloads/Mots de passe Chrome.csv", "seul/export.csv"}});
    OptionsCapture o = options_essai("ABCD-EFGH");
    o.fichiers_mots_de_passe = {{"chrome", env.profil / c.joint}};
    o.supprimer_exports = c.supprimer;
    auto bilan = env.capturer({telechargements, seul}, o);
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();

    // Not one line of the export anywhere in the folder but in its sealed file, which opens to it.
    const std::filesystem::path scelle = env.migration / "secrets/motsdepasse/chrome.csv.chiffre";
    for (const auto& [fichier, octets] : contenus(env.migration.chemin)) {
      if (fichier == scelle) continue;
      EXPECT_EQ(octets.find("Tr3s-S3cret!"), std::string::npos) << fichier;
      EXPECT_EQ(octets.find("name,url,username,password"), std::string::npos) << fichier;
    }
    const std::string octets = lire_fichier(scelle);
    auto clair = ouvrir_scelle("ABCD-EFGH", std::span(reinterpret_cast<const unsigned char*>(octets.data()),
                                                      octets.size()));
    ASSERT_TRUE(clair.ok());
    EXPECT_EQ(std::string(clair->begin(), clair->end()), csv);
    EXPECT_EQ(lire_fichier(env.migration / "fichiers/Téléchargements/même-taille.csv"), std::string(csv.size(), 'm'));
    EXPECT_TRUE(std::filesystem::exists(env.migration / "fichiers/Téléchargements/facture.pdf"));
    ASSERT_EQ(bilan->manifeste.elements.size(), 2u);
    EXPECT_EQ(bilan->manifeste.elements[0].fichiers, 2u);
    EXPECT_EQ(bilan->manifeste.elements[1].fichiers, 0u);
    EXPECT_EQ(bilan->manifeste.mots_de_passe, std::vector<std::string>{"chrome"});
    // Erased once the capture is complete: its bytes zeroed first.
    EXPECT_EQ(std::filesystem::exists(env.profil / "Downloads/Mots de passe Chrome.csv"), !c.supprimer);
    EXPECT_EQ(lire_fichier(env.sorties / "lien-dur.csv"), c.supprimer ? std::string(csv.size(), '\0') : csv);
  }
}

// How many times the fake PowerShell (outputs in `sorties`) was given the script deleting shadow copy `id`.
inline std::size_t suppressions_du_cliche(const std::filesystem::path& sorties, const std::string& id) {
  const std::filesystem::path log = sorties / "powershell_scripts.log";
  const std::string scripts = std::filesystem::exists(log) ? lire_fichier(log) : "";
  const std::string s = script_suppression_cliche(id);
  std::size_t n = 0;
  for (auto i = scripts.find(s); i != std::string::npos; i = scripts.find(s, i + 1)) ++n;
  return n;
}

// What the program does on its way out while a worker still runs; `pendant` looks at the state then, before
// the test's process goes on as usual.
inline void fin_du_programme_pendant_le_travail(const std::function<void()>& pendant) {
  supprimer_cliches_restants();
  marquer_fin_programme(true);
  effacer_secrets_inscrits();
  pendant();
  marquer_fin_programme(false);
}

}  // namespace kvt_test
