#include "audit/audit.h"

#include <array>
#include <charconv>
#include <functional>
#include <optional>
#include <span>

#include "audit/json_audit.h"

namespace {

using Genre = NoeudJson::Genre;

// ---- Writing ----

NoeudJson texte(std::string_view v) {
  NoeudJson n;
  n.genre = Genre::Texte;
  n.texte = std::string(v);
  return n;
}
NoeudJson nombre(std::uint64_t v) {
  NoeudJson n;
  n.genre = Genre::Nombre;
  n.texte = std::to_string(v);
  return n;
}
NoeudJson booleen(bool v) {
  NoeudJson n;
  n.genre = Genre::Booleen;
  n.booleen = v;
  return n;
}
NoeudJson booleen_optionnel(const std::optional<bool>& v) { return v ? booleen(*v) : NoeudJson{}; }
NoeudJson texte_optionnel(const std::optional<std::string>& v) { return v ? texte(*v) : NoeudJson{}; }

struct Objet {
  NoeudJson n = [] {
    NoeudJson o;
    o.genre = Genre::Objet;
    return o;
  }();
  Objet& operator()(std::string_view cle, NoeudJson v) {
    n.membres.emplace_back(std::string(cle), std::move(v));
    return *this;
  }
};

template <typename T, typename F>
NoeudJson liste(const std::vector<T>& v, F f) {
  NoeudJson n;
  n.genre = Genre::Tableau;
  for (const auto& e : v) n.elements.push_back(f(e));
  return n;
}

NoeudJson noeud_textes(const std::vector<std::string>& v) { return liste(v, [](const std::string& s) { return texte(s); }); }

NoeudJson noeud_carte(const Carte& c) {
  return Objet{}("nom", texte(c.nom))("vendeur", texte(c.vendeur))("pci", texte_optionnel(c.pci))(
             "sans_fil", booleen(c.sans_fil))
      .n;
}

NoeudJson ecrire_cartes(const std::vector<Carte>& cartes) { return liste(cartes, noeud_carte); }

NoeudJson noeud_inventaire(const Inventaire& i) {
  return Objet{}("fabricant", texte(i.fabricant))("modele", texte(i.modele))("ram", nombre(i.ram))(
             "portable", booleen(i.portable))("os_nom", texte(i.os_nom))("os_famille", texte(i.os_famille))(
             "os_arch", texte(i.os_arch))("lecteur_systeme", texte(i.lecteur_systeme))("cpu", texte(i.cpu))(
             "coeurs", nombre(i.coeurs))("data_width", nombre(i.data_width))("gpus", ecrire_cartes(i.gpus))(
             "reseau", ecrire_cartes(i.reseau))(
             "volumes", liste(i.volumes,
                              [](const std::pair<std::string, std::uint64_t>& v) {
                                NoeudJson p;
                                p.genre = Genre::Tableau;
                                p.elements.push_back(texte(v.first));
                                p.elements.push_back(nombre(v.second));
                                return p;
                              }))("schema", texte(i.schema))("controleurs", noeud_textes(i.controleurs))(
             "firmware", texte(i.firmware))("secure_boot", booleen_optionnel(i.secure_boot))(
             "demarrage_rapide", booleen_optionnel(i.demarrage_rapide))("bitlocker", booleen_optionnel(i.bitlocker))(
             "imprimantes", noeud_textes(i.imprimantes))("wifi", noeud_textes(i.wifi))
      .n;
}

NoeudJson noeud_audit(const Audit& a) {
  return Objet{}("verdict", texte(a.verdict))(
             "constats", liste(a.constats,
                               [](const Constat& c) {
                                 return Objet{}("id", texte(c.id))("gravite", texte(c.gravite))(
                                            "titre", texte(c.titre))("detail", texte(c.detail))(
                                            "action", texte(c.action))("sujet", texte(c.sujet))
                                     .n;
                               }))(
             "distributions",
             liste(a.distributions,
                   [](const Distro& d) { return Objet{}("nom", texte(d.nom))("raison", texte(d.raison)).n; }))(
             "logiciels", liste(a.logiciels,
                                [](const Correspondance& c) {
                                  return Objet{}("windows", texte(c.windows))("verdict", texte(c.verdict))(
                                             "cibles", liste(c.cibles,
                                                             [](const Cible& x) {
                                                               return Objet{}("kind", texte(x.kind))(
                                                                          "id", texte(x.id))("label", texte(x.label))
                                                                   .n;
                                                             }))("note", texte(c.note))
                                      .n;
                                }))("inventaire", noeud_inventaire(a.inventaire))
      .n;
}

// ---- Reading ----

struct ErreurLecture {
  std::string message;
};

[[noreturn]] void refuser(std::string message) { throw ErreurLecture{std::move(message)}; }

// Reads a record given as an object or as an array of its fields in order; `champ` reads field k.
void lire_enregistrement(const NoeudJson& n, std::string_view nom, std::span<const std::string_view> champs,
                         const std::function<void(std::size_t, const NoeudJson&)>& champ) {
  if (n.genre == Genre::Objet) {
    std::vector<bool> vus(champs.size(), false);
    for (const auto& [cle, valeur] : n.membres) {
      for (std::size_t k = 0; k < champs.size(); ++k) {
        if (champs[k] != cle) continue;
        if (vus[k]) refuser(std::string(nom) + " : clé répétée « " + cle + " »");
        vus[k] = true;
        champ(k, valeur);
      }
    }
    return;
  }
  if (n.genre == Genre::Tableau) {
    if (n.elements.size() > champs.size()) refuser(std::string(nom) + " : trop d'éléments dans le tableau");
    for (std::size_t k = 0; k < n.elements.size(); ++k) champ(k, n.elements[k]);
    return;
  }
  refuser(std::string(nom) + " : objet ou tableau attendu");
}

std::string lire_texte(const NoeudJson& n, std::string_view champ) {
  if (n.genre != Genre::Texte) refuser(std::string(champ) + " : texte attendu");
  return n.texte;
}

std::uint64_t lire_entier(const NoeudJson& n, std::string_view champ) {
  if (n.genre != Genre::Nombre || n.texte.empty() || n.texte.find_first_not_of("0123456789") != std::string::npos)
    refuser(std::string(champ) + " : entier positif attendu");
  std::uint64_t v = 0;
  auto [fin, ec] = std::from_chars(n.texte.data(), n.texte.data() + n.texte.size(), v);
  if (ec != std::errc{} || fin != n.texte.data() + n.texte.size()) refuser(std::string(champ) + " : entier hors limites");
  return v;
}

bool lire_booleen(const NoeudJson& n, std::string_view champ) {
  if (n.genre != Genre::Booleen) refuser(std::string(champ) + " : true ou false attendu");
  return n.booleen;
}

std::optional<bool> lire_booleen_optionnel(const NoeudJson& n, std::string_view champ) {
  if (n.genre == Genre::Nul) return std::nullopt;
  return lire_booleen(n, champ);
}

const std::vector<NoeudJson>& lire_tableau(const NoeudJson& n, std::string_view champ) {
  if (n.genre != Genre::Tableau) refuser(std::string(champ) + " : tableau attendu");
  return n.elements;
}

std::vector<std::string> lire_textes(const NoeudJson& n, std::string_view champ) {
  std::vector<std::string> v;
  for (const auto& e : lire_tableau(n, champ)) v.push_back(lire_texte(e, champ));
  return v;
}

template <typename T, typename F>
std::vector<T> lire_liste(const NoeudJson& n, std::string_view champ, F decodeur) {
  std::vector<T> v;
  for (const auto& e : lire_tableau(n, champ)) v.push_back(decodeur(e));
  return v;
}

constexpr std::array<std::string_view, 6> CHAMPS_CONSTAT{"id", "gravite", "titre", "detail", "action", "sujet"};
constexpr std::array<std::string_view, 2> CHAMPS_DISTRO{"nom", "raison"};
constexpr std::array<std::string_view, 3> CHAMPS_CIBLE{"kind", "id", "label"};
constexpr std::array<std::string_view, 4> CHAMPS_CORRESPONDANCE{"windows", "verdict", "cibles", "note"};
constexpr std::array<std::string_view, 5> CHAMPS_AUDIT{"verdict", "constats", "distributions", "logiciels",
                                                       "inventaire"};
constexpr std::array<std::string_view, 4> CHAMPS_CARTE{"nom", "vendeur", "pci", "sans_fil"};
constexpr std::array<std::string_view, 22> CHAMPS_INVENTAIRE{
    "fabricant", "modele",     "ram",         "portable",  "os_nom",           "os_famille",
    "os_arch",   "lecteur_systeme", "cpu",    "coeurs",    "data_width",       "gpus",
    "reseau",    "volumes",    "schema",      "controleurs", "firmware",       "secure_boot",
    "demarrage_rapide", "bitlocker", "imprimantes", "wifi"};

Constat decoder_un_constat(const NoeudJson& n) {
  Constat c;
  std::array<std::string*, 6> champs{&c.id, &c.gravite, &c.titre, &c.detail, &c.action, &c.sujet};
  lire_enregistrement(n, "Constat", CHAMPS_CONSTAT,
                      [&](std::size_t k, const NoeudJson& v) { *champs[k] = lire_texte(v, CHAMPS_CONSTAT[k]); });
  return c;
}

Distro decoder_une_distro(const NoeudJson& n) {
  Distro d;
  std::array<std::string*, 2> champs{&d.nom, &d.raison};
  lire_enregistrement(n, "Distro", CHAMPS_DISTRO,
                      [&](std::size_t k, const NoeudJson& v) { *champs[k] = lire_texte(v, CHAMPS_DISTRO[k]); });
  return d;
}

Cible decoder_une_cible(const NoeudJson& n) {
  Cible c;
  std::array<std::string*, 3> champs{&c.kind, &c.id, &c.label};
  lire_enregistrement(n, "Cible", CHAMPS_CIBLE,
                      [&](std::size_t k, const NoeudJson& v) { *champs[k] = lire_texte(v, CHAMPS_CIBLE[k]); });
  return c;
}

Correspondance decoder_une_correspondance(const NoeudJson& n) {
  Correspondance c;
  lire_enregistrement(n, "Correspondance", CHAMPS_CORRESPONDANCE, [&](std::size_t k, const NoeudJson& v) {
    switch (k) {
      case 0: c.windows = lire_texte(v, "windows"); break;
      case 1: c.verdict = lire_texte(v, "verdict"); break;
      case 2: c.cibles = lire_liste<Cible>(v, "cibles", decoder_une_cible); break;
      default: c.note = lire_texte(v, "note"); break;
    }
  });
  return c;
}

Carte decoder_une_carte(const NoeudJson& n) {
  Carte c;
  lire_enregistrement(n, "Carte", CHAMPS_CARTE, [&](std::size_t k, const NoeudJson& v) {
    switch (k) {
      case 0: c.nom = lire_texte(v, "nom"); break;
      case 1: c.vendeur = lire_texte(v, "vendeur"); break;
      case 2:
        if (v.genre == Genre::Nul) c.pci.reset();
        else c.pci = lire_texte(v, "pci");
        break;
      default: c.sans_fil = lire_booleen(v, "sans_fil"); break;
    }
  });
  return c;
}

std::pair<std::string, std::uint64_t> decoder_un_volume(const NoeudJson& n) {
  if (n.genre != Genre::Tableau || n.elements.size() != 2) refuser("volumes : paire [nom, octets libres] attendue");
  return {lire_texte(n.elements[0], "volumes"), lire_entier(n.elements[1], "volumes")};
}

Inventaire decoder_un_inventaire(const NoeudJson& n) {
  Inventaire i;
  lire_enregistrement(n, "Inventaire", CHAMPS_INVENTAIRE, [&](std::size_t k, const NoeudJson& v) {
    std::string_view nom = CHAMPS_INVENTAIRE[k];
    switch (k) {
      case 0: i.fabricant = lire_texte(v, nom); break;
      case 1: i.modele = lire_texte(v, nom); break;
      case 2: i.ram = lire_entier(v, nom); break;
      case 3: i.portable = lire_booleen(v, nom); break;
      case 4: i.os_nom = lire_texte(v, nom); break;
      case 5: i.os_famille = lire_texte(v, nom); break;
      case 6: i.os_arch = lire_texte(v, nom); break;
      case 7: i.lecteur_systeme = lire_texte(v, nom); break;
      case 8: i.cpu = lire_texte(v, nom); break;
      case 9: i.coeurs = lire_entier(v, nom); break;
      case 10: i.data_width = lire_entier(v, nom); break;
      case 11: i.gpus = lire_liste<Carte>(v, nom, decoder_une_carte); break;
      case 12: i.reseau = lire_liste<Carte>(v, nom, decoder_une_carte); break;
      case 13: i.volumes = lire_liste<std::pair<std::string, std::uint64_t>>(v, nom, decoder_un_volume); break;
      case 14: i.schema = lire_texte(v, nom); break;
      case 15: i.controleurs = lire_textes(v, nom); break;
      case 16: i.firmware = lire_texte(v, nom); break;
      case 17: i.secure_boot = lire_booleen_optionnel(v, nom); break;
      case 18: i.demarrage_rapide = lire_booleen_optionnel(v, nom); break;
      case 19: i.bitlocker = lire_booleen_optionnel(v, nom); break;
      case 20: i.imprimantes = lire_textes(v, nom); break;
      default: i.wifi = lire_textes(v, nom); break;
    }
  });
  return i;
}

Audit decoder_un_audit(const NoeudJson& n) {
  Audit a;
  lire_enregistrement(n, "Audit", CHAMPS_AUDIT, [&](std::size_t k, const NoeudJson& v) {
    switch (k) {
      case 0: a.verdict = lire_texte(v, "verdict"); break;
      case 1: a.constats = lire_liste<Constat>(v, "constats", decoder_un_constat); break;
      case 2: a.distributions = lire_liste<Distro>(v, "distributions", decoder_une_distro); break;
      case 3: a.logiciels = lire_liste<Correspondance>(v, "logiciels", decoder_une_correspondance); break;
      default: a.inventaire = decoder_un_inventaire(v); break;
    }
  });
  return a;
}

}  // namespace

std::string ecrire_audit(const Audit& audit) { return ecrire_json_joli(noeud_audit(audit)); }

Resultat<Audit> lire_audit(std::string_view octets) {
  auto arbre = analyser_json_strict(octets);
  if (!arbre) return arbre.erreur();
  try {
    return decoder_un_audit(*arbre);
  } catch (const ErreurLecture& e) {
    return Erreur{e.message};
  }
}
