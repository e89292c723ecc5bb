#include "commun/json.h"

#include <iterator>
#include <span>
#include <utility>

#include "socle/utf8.h"

namespace {

std::string sans_prefixe_nlohmann(const std::string& message) {
  // "[json.exception.type_error.316] invalid UTF-8 byte..." -> "invalid UTF-8 byte..."
  if (!message.empty() && message[0] == '[') {
    auto fin = message.find("] ");
    if (fin != std::string::npos) return message.substr(fin + 2);
  }
  return message;
}

using Traduction = std::pair<std::string_view, std::string_view>;

// The French of one of nlohmann's texts, looked up whole; absent when the text is not in the table.
std::optional<std::string_view> traduire(std::span<const Traduction> table, std::string_view anglais) {
  for (const auto& [en, fr] : table)
    if (en == anglais) return fr;
  return std::nullopt;
}

constexpr Traduction contextes[]{
    {"value", "dans une valeur"},
    {"object key", "dans une clé d'objet"},
    {"object separator", "après une clé d'objet"},
    {"object", "dans un objet"},
    {"array", "dans un tableau"},
};

constexpr Traduction jetons[]{
    {"<uninitialized>", "rien"},
    {"true literal", "true"},
    {"false literal", "false"},
    {"null literal", "null"},
    {"string literal", "un texte"},
    {"number literal", "un nombre"},
    {"'['", "« [ »"},
    {"'{'", "« { »"},
    {"']'", "« ] »"},
    {"'}'", "« } »"},
    {"':'", "« : »"},
    {"','", "« , »"},
    {"<parse error>", "une erreur"},
    {"end of input", "la fin du texte"},
    {"'[', '{', or a literal", "une valeur"},
    {"unknown token", "un élément inconnu"},
};

constexpr Traduction fautes_lexicales[]{
    {"invalid literal", "valeur invalide"},
    {"invalid string: missing closing quote", "texte invalide : guillemet fermant manquant"},
    {"invalid string: '\\u' must be followed by 4 hex digits",
     "texte invalide : « \\u » doit être suivi de 4 chiffres hexadécimaux"},
    {"invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF",
     "texte invalide : un demi-code U+D800..U+DBFF doit être suivi d'un demi-code U+DC00..U+DFFF"},
    {"invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF",
     "texte invalide : un demi-code U+DC00..U+DFFF doit suivre un demi-code U+D800..U+DBFF"},
    {"invalid string: forbidden character after backslash",
     "texte invalide : caractère interdit après une barre oblique inverse"},
    {"invalid string: ill-formed UTF-8 byte", "texte invalide : octet UTF-8 mal formé"},
    {"invalid number; expected digit after '-'", "nombre invalide : chiffre attendu après « - »"},
    {"invalid number; expected digit after '.'", "nombre invalide : chiffre attendu après « . »"},
    {"invalid number; expected '+', '-', or digit after exponent",
     "nombre invalide : « + », « - » ou un chiffre attendu après l'exposant"},
    {"invalid number; expected digit after exponent sign",
     "nombre invalide : chiffre attendu après le signe de l'exposant"},
    {"invalid BOM; must be 0xEF 0xBB 0xBF if given", "marque d'ordre des octets invalide (0xEF 0xBB 0xBF attendu)"},
};

// A piece of the input quoted in a fault text: valid UTF-8, and short.
std::string extrait(std::string_view texte) {
  constexpr std::size_t longueur_max = 40;
  const std::string propre = utf8_avec_remplacement(texte);
  const std::string_view debut = premiers_caracteres(propre, longueur_max);
  return fmt::format("« {}{} »", debut, debut.size() < propre.size() ? "…" : "");
}

std::string faute_lexicale(std::string_view anglais) {
  if (auto fr = traduire(fautes_lexicales, anglais)) return std::string(*fr);
  // "invalid string: control character U+000A (LF) must be escaped to \u000A or \n"
  constexpr std::string_view controle = "invalid string: control character ";
  if (anglais.starts_with(controle)) {
    const std::string_view reste = anglais.substr(controle.size());
    return fmt::format("texte invalide : le caractère de contrôle {} doit être échappé",
                       reste.substr(0, reste.find(" must")));
  }
  return utf8_avec_remplacement(anglais);
}

// "syntax error while parsing <context> - <fault>; last read: '<text>'; expected <token>" or
// "syntax error while parsing <context> - unexpected <token>; expected <token>", in French.
std::string erreur_de_syntaxe(std::string_view message) {
  message.remove_prefix(std::string_view("syntax error ").size());
  std::string contexte;
  constexpr std::string_view pendant = "while parsing ";
  if (const auto tiret = message.find(" - "); message.starts_with(pendant) && tiret != std::string_view::npos) {
    const std::string_view anglais = message.substr(pendant.size(), tiret - pendant.size());
    contexte = " " + std::string(traduire(contextes, anglais).value_or(anglais));
    message.remove_prefix(tiret + 1);
  }
  if (message.starts_with("- ")) message.remove_prefix(2);

  std::string attendu;
  constexpr std::string_view marque_attendu = "; expected ";
  if (const auto ou = message.rfind(marque_attendu); ou != std::string_view::npos) {
    if (auto fr = traduire(jetons, message.substr(ou + marque_attendu.size()))) {
      attendu = fmt::format(", attendu : {}", *fr);
      message = message.substr(0, ou);
    }
  }

  std::string faute;
  constexpr std::string_view inattendu = "unexpected ";
  constexpr std::string_view lu = "; last read: '";
  if (message.starts_with(inattendu)) {
    const std::string_view jeton = message.substr(inattendu.size());
    faute = fmt::format("élément inattendu : {}", traduire(jetons, jeton).value_or(jeton));
  } else if (const auto ou = message.find(lu); ou != std::string_view::npos && message.ends_with('\'')) {
    const std::string_view texte_lu = message.substr(ou + lu.size(), message.size() - ou - lu.size() - 1);
    faute = fmt::format("{} (dernier texte lu : {})", faute_lexicale(message.substr(0, ou)), extrait(texte_lu));
  } else {
    faute = faute_lexicale(message);
  }
  return fmt::format("erreur de syntaxe{} : {}{}", contexte, faute, attendu);
}

}  // namespace

std::string description_erreur_json(const nlohmann::json::exception& erreur) {
  std::string message = sans_prefixe_nlohmann(erreur.what());
  // "parse error at line 1, column 2: syntax error while ..." -> "syntax error while ..."
  if (message.starts_with("parse error")) {
    const auto colonne = message.find(", column ");
    const auto deux_points = message.find(": ", colonne == std::string::npos ? 0 : colonne);
    if (deux_points != std::string::npos) message = message.substr(deux_points + 2);
  }
  const std::string_view m = message;
  if (m.starts_with("syntax error ")) return erreur_de_syntaxe(m);
  constexpr std::string_view debordement = "number overflow parsing '";
  if (m.starts_with(debordement) && m.ends_with('\''))
    return fmt::format("nombre trop grand : {}",
                       extrait(m.substr(debordement.size(), m.size() - debordement.size() - 1)));
  return utf8_avec_remplacement(message);
}

std::string texte_erreur_json(std::string_view texte, const nlohmann::json::parse_error& erreur) {
  return json_detail::avec_position(texte, description_erreur_json(erreur), erreur.byte);
}

namespace {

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
      faute = json_detail::Faute{fmt::format("imbrication trop profonde (plus de {} niveaux)", json_profondeur_max),
                                 fin()};
      return false;
    }
    ajouter(genre);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) {
    faute = json_detail::Faute{description_erreur_json(e), position};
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
  // Characters, as an editor shows them: the continuation bytes of UTF-8 are not counted.
  std::size_t colonne = 0;
  for (std::size_t i = debut_ligne; i < position; ++i)
    if ((static_cast<unsigned char>(texte[i]) & 0xC0) != 0x80) ++colonne;
  return fmt::format("{} à la ligne {}, colonne {}", description, ligne, colonne);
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
        faute("fin du texte au milieu d'une valeur", j);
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
      case Genre::FinTexte: faute("fin du texte au milieu d'une valeur", j);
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
  faute(fmt::format("type invalide : {}, attendu : {}", decrire(jeton), attendu), jeton);
}

std::string decrire(const Jeton& j) {
  switch (j.genre) {
    case Genre::Nul: return "null";
    case Genre::Booleen: return fmt::format("booléen `{}`", j.booleen);
    case Genre::Entier: return fmt::format("entier `{}`", j.entier);
    case Genre::NonSigne: return fmt::format("entier `{}`", j.non_signe);
    case Genre::Flottant: return fmt::format("nombre décimal `{}`", j.texte);
    case Genre::Texte: return fmt::format("texte {}", nlohmann::json(j.texte).dump());
    case Genre::DebutObjet: return "objet";
    case Genre::DebutTableau: return "tableau";
    case Genre::Cle: return "clé";
    case Genre::FinObjet:
    case Genre::FinTableau: return "fin d'objet ou de tableau";
    case Genre::FinTexte: return "fin du texte";
  }
  return "value";
}

}  // namespace json_detail
