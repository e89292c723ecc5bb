// Failures as values: Resultat<T> holds a value or an Erreur carrying the French text ready to show.
#pragma once

#include <string>
#include <utility>
#include <variant>

struct Erreur {
  std::string texte;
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

 private:
  Erreur erreur_;
  bool ok_ = true;
};

inline Resultat<void> succes() { return {}; }
