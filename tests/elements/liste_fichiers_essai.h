// The listing tests' trees: cache folders at several depths, a Downloads folder holding a password export,
// and the check of a listing that keeps files out by identity.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/liste_fichiers.h"
#include "support/support.h"

namespace kvt_test {

inline std::vector<std::string> rels_dans_l_ordre(const std::vector<FichierListe>& liste) {
  std::vector<std::string> r;
  for (const auto& f : liste) r.push_back(f.rel);
  return r;
}
inline std::vector<std::string> rels(const std::vector<FichierListe>& liste) {
  std::vector<std::string> r = rels_dans_l_ordre(liste);
  std::sort(r.begin(), r.end());
  return r;
}

// A small tree with cache folders at several depths and a file named like one.
inline void arbre(const std::filesystem::path& d) {
  ecrire_fichier(d / "a.txt", "aaa");
  ecrire_fichier(d / "desktop.ini", "x");
  ecrire_fichier(d / "Cache" / "c0", "x");
  ecrire_fichier(d / "sous" / "CACHE" / "c1", "x");
  ecrire_fichier(d / "garde" / "Cache", "fichier nommé Cache");
  ecrire_fichier(d / "sous" / "garde.txt", "gg");
  ecrire_fichier(d / "Service Worker" / "CacheStorage" / "s0", "x");
  ecrire_fichier(d / "Service Worker" / "ScriptCache" / "s1", "x");
  ecrire_fichier(d / "Default" / "Service Worker" / "CacheStorage" / "s2", "x");
}

// Downloads with a password export, a file of the same size, the same name elsewhere, an invoice.
inline void telechargements(const std::filesystem::path& t) {
  ecrire_fichier(t / "Downloads/Mots de passe Chrome.csv", "name,url,username,password\n");
  ecrire_fichier(t / "Downloads/meme-taille.csv", std::string(27, 'm'));
  ecrire_fichier(t / "Downloads/sous/Mots de passe Chrome.csv", "une autre copie, autre fichier\n");
  ecrire_fichier(t / "Downloads/facture.pdf", "PDF");
}

struct CasEcartes {
  const char* nom;
  std::vector<std::filesystem::path> ecartes;
  std::vector<std::string> attendus;
};

// The listing of `dossier` without each case's files, and its count: the same files, the same bytes.
inline void verifier_ecartes(const std::filesystem::path& dossier, const std::vector<CasEcartes>& cas) {
  for (const auto& c : cas) {
    const FichiersEcartes ecartes = fichiers_ecartes(c.ecartes);
    const auto liste = lister_fichiers(dossier, {}, nullptr, &ecartes);
    EXPECT_EQ(rels(liste), c.attendus) << c.nom;
    std::uint64_t octets = 0;
    for (const auto& f : liste) octets += f.taille;
    const CompteFichiers compte = compter_fichiers(dossier, {}, nullptr, &ecartes);
    EXPECT_EQ(compte.fichiers, liste.size()) << c.nom;
    EXPECT_EQ(compte.octets, octets) << c.nom;
  }
}

}  // namespace kvt_test
