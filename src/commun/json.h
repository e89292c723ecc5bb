// The program's JSON layer: records declared once, written in declaration order (pretty, two spaces) or
// compact with keys in byte order, and read strictly with French fault texts "<faute> à la ligne L, colonne C".
#pragma once

// A record is declared once, next to its struct, by a visitor naming each key and member in order:
//
//   struct Paire { std::string nom; std::uint8_t age = 0; std::optional<std::string> note; };
//   template <class V> void champs(V& v, Paire& p) {
//     v.enregistrement("Paire");  // the name given in "attendu : struct Paire"
//     v("nom", p.nom);
//     v("age", p.age);
//     v("note", p.note);
//   }
//
// Writing and reading both go through champs (found by argument-dependent lookup):
//   ecrire_json(p)          -> pretty text, keys in declaration order;
//   ecrire_json_compact(p)  -> one line, keys in ascending byte order;
//   lire_json<Paire>(texte) -> the record, or "<faute> à la ligne L, colonne C".
// Any member type below works at the top too: lire_json<nlohmann::ordered_json>(texte) reads any
// value, lire_json<std::map<std::string, std::string>>(texte) an object of texts.
//
// Reading rules. A record is a JSON object (keys it does not have are skipped, a key given twice is
// "champ « k » en double", a missing key keeps the member's default) or a JSON array of its fields in
// declaration order (missing trailing values keep their defaults, more values than fields is a fault).
// Members may be: std::string (a JSON string, null refused), bool, every integer type (exact range:
// a std::uint8_t refuses 256, -1 and 1.5), double, std::optional<T> (null or T), std::vector<T>,
// std::pair<A, B> (an array of exactly two values), std::map<std::string, T> (an object; a repeated
// key keeps its last value), nlohmann::json and nlohmann::ordered_json (any value), and records.
// The text must hold one value and nothing but white space after it, nested at most
// json_profondeur_max levels deep ("imbrication trop profonde…"). The events of the text are kept packed
// while the records are built, never as a tree: reading takes about the text's size, plus the records.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "socle/resultat.h"

inline constexpr std::size_t json_profondeur_max = 128;

// Writers of an already built value. They fail only when nlohmann refuses a text (invalid UTF-8).
Resultat<std::string> json_joli(const nlohmann::ordered_json& valeur);
Resultat<std::string> json_compact(const nlohmann::json& valeur);

// French text of a fault that nlohmann reports while parsing `texte` (syntax, number overflow...), with its
// place: "<faute> à la ligne L, colonne C". For callers of nlohmann's own parser.
std::string texte_erreur_json(std::string_view texte, const nlohmann::json::parse_error& erreur);
// The French description alone of any fault nlohmann reports ("erreur de syntaxe dans une valeur : …").
std::string description_erreur_json(const nlohmann::json::exception& erreur);

// The members of a JSON object under the keys asked for, in the order of `cles`, each as a free value
// (a missing one null; an object or an array keeps only its kind, empty; a repeated key its last value),
// the other members skipped, a text that is not an object giving them all null: for short messages
// read by the thousand, without building the whole value. A text that is not JSON fails with
// lire_json's own text.
Resultat<std::vector<nlohmann::json>> lire_membres(std::string_view texte, std::span<const std::string_view> cles);

// How a reading may be limited and followed.
struct OptionsLectureJson {
  // Most bytes the records read may take (texts, list items, free values), estimated as they are built;
  // beyond it the reading fails ("trop de valeurs pour la taille du fichier"). 0: no limit.
  std::uint64_t memoire_max = 0;
  // Called every mebibyte or so of text read with the bytes read so far; false stops the reading, which
  // then fails with a failure of kind Annulee.
  std::function<bool(std::uint64_t)> suivi;
};

// memoire_max for an outside text of `taille_texte` bytes whose records take at most `fois` times their
// text: that, and 16 MiB. A hostile text of tiny values would take tens of times more.
inline std::uint64_t memoire_pour_texte(std::size_t taille_texte, std::uint64_t fois) {
  return fois * std::uint64_t(taille_texte) + (16u << 20);
}
// The options of such a reading.
inline OptionsLectureJson lecture_bornee(std::size_t taille_texte, std::uint64_t fois) {
  OptionsLectureJson options;
  options.memoire_max = memoire_pour_texte(taille_texte, fois);
  return options;
}

namespace json_detail {

// One parse event with the byte offset where it ends in the text.
enum class Genre : std::uint8_t {
  Nul, Booleen, Entier, NonSigne, Flottant, Texte, DebutObjet, Cle, FinObjet, DebutTableau, FinTableau, FinTexte
};

struct Jeton {
  Genre genre = Genre::FinTexte;
  bool booleen = false;
  std::int64_t entier = 0;
  std::uint64_t non_signe = 0;
  double flottant = 0;
  std::string texte;  // a string, a key, or the spelling of a floating-point number
  std::size_t fin = 0;
};

// A fault met while reading tokens; thrown inside lire_json only, never out of it.
struct Faute {
  std::string description;
  std::size_t position;
};

// The events of a whole text, packed in blocks of 1 MiB (the first one grows to it from a few bytes, so
// that a short text costs little): a byte for the kind
// (a small unsigned number inside it), the offset as a difference from the previous one, then the value
// (numbers as variable-length integers, texts and the spelling of a floating-point number as their
// bytes). Small tokens take about as many bytes as their text.
class FluxJetons {
 public:
  void ajouter(const Jeton& jeton);
  // Decodes the event at `position` into `jeton` and moves `position` past it; `fin` is the previous
  // event's offset, replaced by this one's.
  void lire(std::size_t& position, std::size_t& fin, Jeton& jeton) const;
  bool vide() const { return taille_ == 0; }

 private:
  static constexpr std::size_t bits_bloc = 20;
  void octet(unsigned char o);
  void octets(std::string_view o);
  void varint(std::uint64_t v);
  unsigned char octet_en(std::size_t i) const {
    return static_cast<unsigned char>(blocs_[i >> bits_bloc][i & ((std::size_t(1) << bits_bloc) - 1)]);
  }
  std::uint64_t lire_varint(std::size_t& i) const;
  // The block that takes the next bytes, with room for at least one.
  std::vector<char>& bloc_courant();
  std::vector<std::vector<char>> blocs_;
  std::size_t taille_ = 0;
  std::size_t derniere_fin_ = 0;
};

// Parses the whole text with nlohmann's parser into events; a syntax fault is returned with its position.
Resultat<FluxJetons> analyser(std::string_view texte, const OptionsLectureJson& options = {});
// "<description> à la ligne L, colonne C" for a byte offset of the text (the column counts characters).
std::string avec_position(std::string_view texte, const std::string& description, std::size_t position);

// Pull reader over the events; a copy reads on from the same place on its own.
class Lecteur {
 public:
  explicit Lecteur(const FluxJetons& flux, std::uint64_t memoire_max = 0);
  const Jeton& courant() const { return courant_; }
  // The current event, the reader moving to the next (it stays on the end of the text).
  Jeton prendre();
  // Skips one whole value (a nested object or array included).
  void sauter_valeur();
  // Builds any value from the events (a repeated key keeps its last value), keys in the text's order or
  // sorted (json): each built directly, never copied from the other kind.
  nlohmann::ordered_json valeur_libre();
  nlohmann::json valeur_libre_triee();
  // Counts bytes of records built; a fault at `jeton` past the limit.
  void compter(std::uint64_t octets, const Jeton& jeton);
  [[noreturn]] void faute(std::string description, const Jeton& jeton) const;
  // "type invalide : <what the token is>, attendu : <attendu>"
  [[noreturn]] void type_invalide(const Jeton& jeton, std::string_view attendu) const;

 private:
  void avancer();
  const FluxJetons* flux_;
  std::size_t position_ = 0;
  std::size_t fin_ = 0;
  Jeton courant_;
  std::uint64_t memoire_ = 0;
  std::uint64_t memoire_max_ = 0;
};

// Heap bytes of a text of that length, beyond the string object itself (short texts live inside it).
inline std::uint64_t octets_texte(std::size_t longueur) { return longueur > 15 ? longueur + 1 : 0; }

// How a token reads in fault texts: "entier `3`", "texte \"x\"", "objet"...
std::string decrire(const Jeton& jeton);

template <class T> struct est_optional : std::false_type {};
template <class T> struct est_optional<std::optional<T>> : std::true_type {};
template <class T> struct est_vector : std::false_type {};
template <class T, class A> struct est_vector<std::vector<T, A>> : std::true_type {};
template <class T> struct est_pair : std::false_type {};
template <class A, class B> struct est_pair<std::pair<A, B>> : std::true_type {};
template <class T> struct est_map : std::false_type {};
template <class T, class C, class A> struct est_map<std::map<std::string, T, C, A>> : std::true_type {};

// Collects the record's name and counts its fields.
struct Description {
  std::string nom = "enregistrement";
  std::size_t nb_champs = 0;
  void enregistrement(std::string_view n) { nom = n; }
  template <class M> void operator()(std::string_view, M&) { ++nb_champs; }
};

template <class T>
concept Enregistrement = requires(Description& d, T& t) { champs(d, t); };

template <class T> std::string nom_entier() {
  using Lim = std::numeric_limits<T>;
  return fmt::format("un entier de {} à {}", +Lim::min(), +Lim::max());
}

template <class J, class T> J vers_json(const T& valeur);

// An ordered object (ordered_json) keeps its members in a vector; appending to that vector directly skips
// the ordered map's linear search for each new key, which made objects of many keys quadratic.
template <class J> constexpr bool objet_ordonne = requires { typename J::object_t::Container; };
template <class J> auto& membres_en_suite(J& objet) {
  return static_cast<typename J::object_t::Container&>(objet.template get_ref<typename J::object_t&>());
}

template <class J>
struct Ecrivain {
  J objet = J::object();
  void enregistrement(std::string_view) {}
  template <class M> void operator()(std::string_view cle, const M& membre) {
    objet[std::string(cle)] = vers_json<J>(membre);
  }
};

// Value of a member as a JSON value of kind J (ordered_json keeps declaration order, json sorts keys).
template <class J, class T> J vers_json(const T& valeur) {
  if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>) {
    return J(valeur);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                       std::is_arithmetic_v<T>) {
    return J(valeur);
  } else if constexpr (est_optional<T>::value) {
    return valeur ? vers_json<J>(*valeur) : J(nullptr);
  } else if constexpr (est_vector<T>::value) {
    J tableau = J::array();
    for (const auto& v : valeur) tableau.push_back(vers_json<J>(v));
    return tableau;
  } else if constexpr (est_pair<T>::value) {
    J tableau = J::array();
    tableau.push_back(vers_json<J>(valeur.first));
    tableau.push_back(vers_json<J>(valeur.second));
    return tableau;
  } else if constexpr (est_map<T>::value) {
    J objet = J::object();
    if constexpr (objet_ordonne<J>) {
      // The keys of a map are unique already.
      auto& suite = membres_en_suite(objet);
      suite.reserve(valeur.size());
      for (const auto& [cle, v] : valeur) suite.emplace_back(cle, vers_json<J>(v));
    } else {
      auto& membres = objet.template get_ref<typename J::object_t&>();
      for (const auto& [cle, v] : valeur) membres.emplace_hint(membres.end(), cle, vers_json<J>(v));
    }
    return objet;
  } else {
    static_assert(Enregistrement<T>, "type sans champs(V&, T&) pour le JSON");
    Ecrivain<J> ecrivain;
    // Writing never changes the record: the visitor takes each member as const.
    champs(ecrivain, const_cast<T&>(valeur));
    return std::move(ecrivain.objet);
  }
}

// Compact text written straight from the values, every key and scalar through nlohmann's own writer:
// the bytes of dump() of the tree, without building it. Throws nlohmann's exceptions (invalid UTF-8).
class SortieCompacte {
 public:
  SortieCompacte();
  SortieCompacte(const SortieCompacte&) = delete;
  SortieCompacte& operator=(const SortieCompacte&) = delete;
  void caractere(char c) { texte.push_back(c); }
  void valeur(const nlohmann::json& v) { serialiseur_.dump(v, false, false, 0); }
  // A text as valeur() writes it; one of printable ASCII without quote or backslash is copied as it is.
  void texte_json(std::string_view t);
  std::string texte;

 private:
  nlohmann::detail::serializer<nlohmann::json> serialiseur_;  // writes into texte
};

// Whether a record declares its keys in ascending byte order, each once: it is then written as it is
// visited; otherwise through the tree, which sorts them.
struct ClesEnOrdre {
  std::string_view derniere;
  bool premiere = true;
  bool en_ordre = true;
  void enregistrement(std::string_view) {}
  template <class M> void operator()(std::string_view cle, const M&) {
    if (!premiere && !(derniere < cle)) en_ordre = false;
    premiere = false;
    derniere = cle;
  }
};

template <class T> void ecrire_compact(SortieCompacte& s, const T& valeur);

struct EcrivainCompact {
  SortieCompacte& s;
  bool premier = true;
  void enregistrement(std::string_view) {}
  template <class M> void operator()(std::string_view cle, const M& membre) {
    if (!premier) s.caractere(',');
    premier = false;
    s.texte_json(cle);
    s.caractere(':');
    ecrire_compact(s, membre);
  }
};

template <class T> void ecrire_compact(SortieCompacte& s, const T& valeur) {
  if constexpr (std::is_same_v<T, std::string>) {
    s.texte_json(valeur);
  } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
    s.valeur(nlohmann::json(valeur));
  } else if constexpr (est_optional<T>::value) {
    if (valeur)
      ecrire_compact(s, *valeur);
    else
      s.valeur(nlohmann::json(nullptr));
  } else if constexpr (est_vector<T>::value) {
    s.caractere('[');
    bool premier = true;
    for (const auto& v : valeur) {
      if (!premier) s.caractere(',');
      premier = false;
      ecrire_compact(s, v);
    }
    s.caractere(']');
  } else if constexpr (est_pair<T>::value) {
    s.caractere('[');
    ecrire_compact(s, valeur.first);
    s.caractere(',');
    ecrire_compact(s, valeur.second);
    s.caractere(']');
  } else if constexpr (Enregistrement<T>) {
    // Visiting never changes the record: the visitors take each member as const.
    ClesEnOrdre ordre;
    champs(ordre, const_cast<T&>(valeur));
    if (!ordre.en_ordre) {
      s.valeur(vers_json<nlohmann::json>(valeur));
      return;
    }
    s.caractere('{');
    EcrivainCompact ecrivain{s};
    champs(ecrivain, const_cast<T&>(valeur));
    s.caractere('}');
  } else {
    // Tables and free values: through the tree.
    s.valeur(vers_json<nlohmann::json>(valeur));
  }
}

// The failure of a writing that nlohmann refused.
Erreur erreur_ecriture(const nlohmann::json::exception& e);

// A table of texts as pretty text, written straight: the bytes of json_joli of its tree (a capture's
// table of digests holds one entry per file).
Resultat<std::string> joli_textes(const std::map<std::string, std::string>& table);

template <class T> void lire_valeur(Lecteur& l, T& valeur);

// Reads the value of the key it is looking for into the member that bears that key.
struct LecteurCle {
  Lecteur& l;
  std::string_view cle;
  bool trouve = false;
  void enregistrement(std::string_view) {}
  template <class M> void operator()(std::string_view nom, M& membre) {
    if (!trouve && nom == cle) {
      trouve = true;
      lire_valeur(l, membre);
    }
  }
};

// Reads the fields of the array form in order, until the array ends.
struct LecteurRang {
  Lecteur& l;
  bool fini = false;
  void enregistrement(std::string_view) {}
  template <class M> void operator()(std::string_view, M& membre) {
    if (fini || l.courant().genre == Genre::FinTableau) {
      fini = true;
      return;
    }
    lire_valeur(l, membre);
  }
};

template <class T> void lire_enregistrement(Lecteur& l, T& valeur) {
  Description d;
  champs(d, valeur);
  const std::string attendu = "struct " + d.nom;
  const Jeton debut = l.prendre();
  if (debut.genre == Genre::DebutObjet) {
    std::unordered_set<std::string> vues;
    while (l.courant().genre == Genre::Cle) {
      Jeton cle = l.prendre();
      if (!vues.insert(cle.texte).second) l.faute(fmt::format("champ « {} » en double", cle.texte), cle);
      LecteurCle lecteur{l, cle.texte};
      champs(lecteur, valeur);
      if (!lecteur.trouve) l.sauter_valeur();
    }
    l.prendre();  // end of object
  } else if (debut.genre == Genre::DebutTableau) {
    LecteurRang lecteur{l};
    champs(lecteur, valeur);
    if (l.courant().genre != Genre::FinTableau) {
      std::size_t n = d.nb_champs;
      while (l.courant().genre != Genre::FinTableau) {
        l.sauter_valeur();
        ++n;
      }
      l.faute(fmt::format("longueur invalide : {} valeurs, attendu : {} de {} valeurs au plus", n, attendu,
                          d.nb_champs),
              l.courant());
    }
    l.prendre();  // end of array
  } else {
    l.type_invalide(debut, attendu);
  }
}

template <class T> void lire_entier(Lecteur& l, T& valeur) {
  const Jeton j = l.prendre();
  using Lim = std::numeric_limits<T>;
  if (j.genre == Genre::NonSigne) {
    if (j.non_signe <= static_cast<std::uint64_t>(Lim::max())) {
      valeur = static_cast<T>(j.non_signe);
      return;
    }
  } else if (j.genre == Genre::Entier) {
    if constexpr (Lim::is_signed) {
      if (j.entier >= static_cast<std::int64_t>(Lim::min()) && j.entier <= static_cast<std::int64_t>(Lim::max())) {
        valeur = static_cast<T>(j.entier);
        return;
      }
    }
  } else {
    l.type_invalide(j, nom_entier<T>());
  }
  l.faute(fmt::format("valeur invalide : {}, attendu : {}", decrire(j), nom_entier<T>()), j);
}

template <class T> void lire_valeur(Lecteur& l, T& valeur) {
  if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
    valeur = l.valeur_libre();
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    valeur = l.valeur_libre_triee();
  } else if constexpr (std::is_same_v<T, std::string>) {
    Jeton j = l.prendre();
    if (j.genre != Genre::Texte) l.type_invalide(j, "un texte");
    l.compter(octets_texte(j.texte.size()), j);
    valeur = std::move(j.texte);
  } else if constexpr (std::is_same_v<T, bool>) {
    const Jeton j = l.prendre();
    if (j.genre != Genre::Booleen) l.type_invalide(j, "un booléen");
    valeur = j.booleen;
  } else if constexpr (std::is_integral_v<T>) {
    lire_entier(l, valeur);
  } else if constexpr (std::is_floating_point_v<T>) {
    const Jeton j = l.prendre();
    if (j.genre == Genre::Flottant)
      valeur = static_cast<T>(j.flottant);
    else if (j.genre == Genre::NonSigne)
      valeur = static_cast<T>(j.non_signe);
    else if (j.genre == Genre::Entier)
      valeur = static_cast<T>(j.entier);
    else
      l.type_invalide(j, "un nombre");
  } else if constexpr (est_optional<T>::value) {
    if (l.courant().genre == Genre::Nul) {
      l.prendre();
      valeur.reset();
    } else {
      lire_valeur(l, valeur.emplace());
    }
  } else if constexpr (est_vector<T>::value) {
    const Jeton j = l.prendre();
    if (j.genre != Genre::DebutTableau) l.type_invalide(j, "un tableau");
    valeur.clear();
    while (l.courant().genre != Genre::FinTableau) {
      l.compter(sizeof(typename T::value_type), l.courant());
      lire_valeur(l, valeur.emplace_back());
    }
    l.prendre();
  } else if constexpr (est_pair<T>::value) {
    const Jeton j = l.prendre();
    if (j.genre != Genre::DebutTableau) l.type_invalide(j, "un tableau de 2 valeurs");
    std::size_t n = 0;
    for (; n < 2 && l.courant().genre != Genre::FinTableau; ++n) {
      if (n == 0)
        lire_valeur(l, valeur.first);
      else
        lire_valeur(l, valeur.second);
    }
    while (l.courant().genre != Genre::FinTableau) {
      l.sauter_valeur();
      ++n;
    }
    if (n != 2)
      l.faute(fmt::format("longueur invalide : {} valeurs, attendu : un tableau de 2 valeurs", n), l.courant());
    l.prendre();
  } else if constexpr (est_map<T>::value) {
    const Jeton j = l.prendre();
    if (j.genre != Genre::DebutObjet) l.type_invalide(j, "un objet");
    valeur.clear();
    while (l.courant().genre == Genre::Cle) {
      // A tree node: its links and colour, the key and the value.
      l.compter(32 + sizeof(typename T::value_type) + octets_texte(l.courant().texte.size()), l.courant());
      std::string cle = l.prendre().texte;
      lire_valeur(l, valeur[std::move(cle)]);
    }
    l.prendre();
  } else {
    static_assert(Enregistrement<T>, "type sans champs(V&, T&) pour le JSON");
    lire_enregistrement(l, valeur);
  }
}

}  // namespace json_detail

// The value as a JSON tree, keys in declaration order.
template <class T> nlohmann::ordered_json en_json(const T& valeur) {
  return json_detail::vers_json<nlohmann::ordered_json>(valeur);
}

// Pretty text: two-space indent, keys in declaration order, no line break at the end.
template <class T> Resultat<std::string> ecrire_json(const T& valeur) {
  if constexpr (std::is_same_v<T, std::map<std::string, std::string>>)
    return json_detail::joli_textes(valeur);
  else
    return json_joli(en_json(valeur));
}

// One-line text, object keys in ascending byte order.
template <class T> Resultat<std::string> ecrire_json_compact(const T& valeur) {
  json_detail::SortieCompacte sortie;
  try {
    json_detail::ecrire_compact(sortie, valeur);
  } catch (const nlohmann::json::exception& e) {
    return json_detail::erreur_ecriture(e);
  }
  return std::move(sortie.texte);
}

// Strict reading of one value of type T (see the rules at the top); the error text is the fault's
// description followed by " à la ligne L, colonne C".
template <class T> Resultat<T> lire_json(std::string_view texte, const OptionsLectureJson& options = {}) {
  auto jetons = json_detail::analyser(texte, options);
  if (!jetons) return jetons.erreur();
  json_detail::Lecteur lecteur(*jetons, options.memoire_max);
  T valeur{};
  try {
    json_detail::lire_valeur(lecteur, valeur);
  } catch (const json_detail::Faute& f) {
    return Erreur{json_detail::avec_position(texte, f.description, f.position)};
  }
  return valeur;
}
