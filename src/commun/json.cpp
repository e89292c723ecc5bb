#include "commun/json.h"

#include <iterator>

namespace {

std::string sans_prefixe_nlohmann(const std::string& message) {
  // "[json.exception.type_error.316] invalid UTF-8 byte..." -> "invalid UTF-8 byte..."
  if (!message.empty() && message[0] == '[') {
    auto fin = message.find("] ");
    if (fin != std::string::npos) return message.substr(fin + 2);
  }
  return message;
}

template <class J> Resultat<std::string> ecrire(const J& valeur, int retrait) {
  try {
    return valeur.dump(retrait);
  } catch (const nlohmann::json::exception& e) {
    return Erreur{sans_prefixe_nlohmann(e.what())};
  }
}

// Input iterator over the text that publishes how many bytes nlohmann's lexer has pulled, so that
// each parse event gets the offset where its token ends.
class CurseurSuivi {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CurseurSuivi(const char* p, const char** suivi) : p_(p), suivi_(suivi) {}
  reference operator*() const { return *p_; }
  CurseurSuivi& operator++() {
    ++p_;
    *suivi_ = p_;
    return *this;
  }
  CurseurSuivi operator++(int) {
    CurseurSuivi avant = *this;
    ++*this;
    return avant;
  }
  bool operator==(const CurseurSuivi& o) const { return p_ == o.p_; }
  bool operator!=(const CurseurSuivi& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  const char** suivi_;
};

using json_detail::Genre;
using json_detail::Jeton;

// SAX handler that records the events with their end offsets.
struct Collecteur {
  std::string_view texte;
  const char* suivi;
  std::vector<Jeton> jetons;
  std::optional<json_detail::Faute> faute;
  std::size_t profondeur = 0;

  std::size_t fin() const { return static_cast<std::size_t>(suivi - texte.data()); }
  // The lexer reads one byte past a number before giving it back.
  std::size_t fin_nombre() const {
    std::size_t f = fin();
    if (f > 0 && f <= texte.size()) {
      char c = texte[f - 1];
      bool chiffre = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
      if (!chiffre) --f;
    }
    return f;
  }
  Jeton& ajouter(Genre genre, std::size_t position) {
    Jeton& j = jetons.emplace_back();
    j.genre = genre;
    j.fin = position;
    return j;
  }
  Jeton& ajouter(Genre genre) { return ajouter(genre, fin()); }

  bool null() { return ajouter(Genre::Nul), true; }
  bool boolean(bool b) { return ajouter(Genre::Booleen).booleen = b, true; }
  bool number_integer(std::int64_t v) { return ajouter(Genre::Entier, fin_nombre()).entier = v, true; }
  bool number_unsigned(std::uint64_t v) { return ajouter(Genre::NonSigne, fin_nombre()).non_signe = v, true; }
  bool number_float(double v, const std::string& s) {
    Jeton& j = ajouter(Genre::Flottant, fin_nombre());
    j.flottant = v;
    j.texte = s;
    return true;
  }
  bool string(std::string& s) { return ajouter(Genre::Texte).texte = std::move(s), true; }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) { return ouvrir(Genre::DebutObjet); }
  bool key(std::string& s) { return ajouter(Genre::Cle).texte = std::move(s), true; }
  bool end_object() { return --profondeur, ajouter(Genre::FinObjet), true; }
  bool start_array(std::size_t) { return ouvrir(Genre::DebutTableau); }
  bool end_array() { return --profondeur, ajouter(Genre::FinTableau), true; }
  // Deeper values are refused: nlohmann copies, compares and writes values recursively.
  bool ouvrir(Genre genre) {
    if (++profondeur > json_profondeur_max) {
      faute = json_detail::Faute{"recursion limit exceeded", fin()};
      return false;
    }
    ajouter(genre);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) {
    // "... parse error at line 1, column 2: syntax error while ..." -> "syntax error while ..."
    std::string message = e.what();
    auto colonne = message.find(", column ");
    if (colonne != std::string::npos) {
      auto deux_points = message.find(": ", colonne);
      if (deux_points != std::string::npos) message = message.substr(deux_points + 2);
    } else {
      message = sans_prefixe_nlohmann(message);
    }
    faute = json_detail::Faute{message, position};
    return false;
  }
};

}  // namespace

Resultat<std::string> json_joli(const nlohmann::ordered_json& valeur) { return ecrire(valeur, 2); }

Resultat<std::string> json_compact(const nlohmann::json& valeur) { return ecrire(valeur, -1); }

namespace json_detail {

Resultat<std::vector<Jeton>> analyser(std::string_view texte) {
  Collecteur c{texte, texte.data(), {}, {}, 0};
  CurseurSuivi debut(texte.data(), &c.suivi), fin(texte.data() + texte.size(), &c.suivi);
  nlohmann::json::sax_parse(debut, fin, &c);
  if (c.faute) return Erreur{avec_position(texte, c.faute->description, c.faute->position)};
  c.ajouter(Genre::FinTexte, texte.size());
  return std::move(c.jetons);
}

std::string avec_position(std::string_view texte, const std::string& description, std::size_t position) {
  position = std::min(position, texte.size());
  std::size_t ligne = 1, debut_ligne = 0;
  for (std::size_t i = 0; i < position; ++i) {
    if (texte[i] == '\n') {
      ++ligne;
      debut_ligne = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", description, ligne, position - debut_ligne);
}

void Lecteur::sauter_valeur() {
  std::size_t profondeur = 0;
  do {
    const Jeton& j = prendre();
    switch (j.genre) {
      case Genre::DebutObjet:
      case Genre::DebutTableau:
        ++profondeur;
        break;
      case Genre::FinObjet:
      case Genre::FinTableau:
        --profondeur;
        break;
      case Genre::FinTexte:
        faute("EOF while parsing a value", j);
      default:
        break;
    }
  } while (profondeur > 0);
}

nlohmann::ordered_json Lecteur::valeur_libre() {
  // Built with an explicit stack: a deeply nested value cannot exhaust the call stack.
  struct Ouvert {
    nlohmann::ordered_json valeur;
    std::string cle;  // key waiting for its value (objects)
  };
  std::vector<Ouvert> pile;
  std::optional<nlohmann::ordered_json> resultat;
  while (!resultat) {
    const Jeton& j = prendre();
    nlohmann::ordered_json v;
    switch (j.genre) {
      case Genre::Nul: v = nullptr; break;
      case Genre::Booleen: v = j.booleen; break;
      case Genre::Entier: v = j.entier; break;
      case Genre::NonSigne: v = j.non_signe; break;
      case Genre::Flottant: v = j.flottant; break;
      case Genre::Texte: v = j.texte; break;
      case Genre::DebutObjet: pile.push_back({nlohmann::ordered_json::object(), {}}); continue;
      case Genre::DebutTableau: pile.push_back({nlohmann::ordered_json::array(), {}}); continue;
      case Genre::Cle: pile.back().cle = j.texte; continue;
      case Genre::FinObjet:
      case Genre::FinTableau:
        v = std::move(pile.back().valeur);
        pile.pop_back();
        break;
      case Genre::FinTexte: faute("EOF while parsing a value", j);
    }
    if (pile.empty()) {
      resultat = std::move(v);
    } else if (pile.back().valeur.is_array()) {
      pile.back().valeur.push_back(std::move(v));
    } else {
      pile.back().valeur[pile.back().cle] = std::move(v);
    }
  }
  return std::move(*resultat);
}

void Lecteur::faute(std::string description, const Jeton& jeton) const {
  throw Faute{std::move(description), jeton.fin};
}

void Lecteur::type_invalide(const Jeton& jeton, std::string_view attendu) const {
  faute(fmt::format("invalid type: {}, expected {}", decrire(jeton), attendu), jeton);
}

std::string decrire(const Jeton& j) {
  switch (j.genre) {
    case Genre::Nul: return "null";
    case Genre::Booleen: return fmt::format("boolean `{}`", j.booleen);
    case Genre::Entier: return fmt::format("integer `{}`", j.entier);
    case Genre::NonSigne: return fmt::format("integer `{}`", j.non_signe);
    case Genre::Flottant: return fmt::format("floating point `{}`", j.texte);
    case Genre::Texte: return fmt::format("string {}", nlohmann::json(j.texte).dump());
    case Genre::DebutObjet: return "map";
    case Genre::DebutTableau: return "sequence";
    case Genre::Cle: return "key";
    case Genre::FinObjet:
    case Genre::FinTableau: return "end of container";
    case Genre::FinTexte: return "end of input";
  }
  return "value";
}

}  // namespace json_detail
