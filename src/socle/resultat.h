// Failures as values: Resultat<T> holds a value or an Erreur carrying the French text ready to show and the
// kind of failure, for the callers that decide on it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

enum class GenreErreur : std::uint8_t {
  Autre,
  CodeIncorrect,         // data that does not open with the key or the code given (or was changed)
  FichierVerrouille,     // another program holds the file open
  ProgrammeIntrouvable,  // the program to run does not exist
  Annulee,               // the job's cancel flag was raised
  EntreeRefusee,         // outside input refused for what it is: a link, not a regular file
};

struct Erreur {
  std::string texte;
  GenreErreur genre = GenreErreur::Autre;
};

template <typename T>
class [[nodiscard]] Resultat {
 public:
  Resultat(T valeur) : contenu_(std::in_place_index<0>, std::move(valeur)) {}
  Resultat(Erreur erreur) : contenu_(std::in_place_index<1>, std::move(erreur)) {}

  bool ok() const { return contenu_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& valeur() & { return std::get<0>(contenu_); }
  const T& valeur() const& { return std::get<0>(contenu_); }
  T&& valeur() && { return std::get<0>(std::move(contenu_)); }
  T* operator->() { return &valeur(); }
  const T* operator->() const { return &valeur(); }
  T& operator*() & { return valeur(); }
  const T& operator*() const& { return valeur(); }

  const Erreur& erreur() const { return std::get<1>(contenu_); }
  const std::string& texte_erreur() const { return erreur().texte; }
  GenreErreur genre_erreur() const { return erreur().genre; }

 private:
  std::variant<T, Erreur> contenu_;
};

template <>
class [[nodiscard]] Resultat<void> {
 public:
  Resultat() = default;
  Resultat(Erreur erreur) : erreur_(std::move(erreur)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Erreur& erreur() const { return erreur_; }
  const std::string& texte_erreur() const { return erreur_.texte; }
  GenreErreur genre_erreur() const { return erreur_.genre; }

 private:
  Erreur erreur_;
  bool ok_ = true;
};

inline Resultat<void> succes() { return {}; }
