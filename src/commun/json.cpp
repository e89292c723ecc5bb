#include "commun/json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <numeric>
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
    contexte = ' ';
    contexte += traduire(contextes, anglais).value_or(anglais);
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
    return json_detail::erreur_ecriture(e);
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
  const char* suivi = nullptr;
  json_detail::FluxJetons jetons;
  std::optional<json_detail::Faute> faute;
  std::size_t profondeur = 0;
  const std::function<bool(std::uint64_t)>* rappel = nullptr;
  std::size_t prochain_rappel = 0;
  bool annule = false;
  Jeton jeton;  // reused, so that its text keeps its room

  static constexpr std::size_t pas_rappel = 1 << 20;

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
  Jeton& preparer(Genre genre, std::size_t position) {
    jeton.genre = genre;
    jeton.fin = position;
    jeton.texte.clear();
    return jeton;
  }
  // Adds the prepared event; false stops the parse when the caller's follower asks for it.
  bool ajouter() {
    jetons.ajouter(jeton);
    if (rappel && *rappel && jeton.fin >= prochain_rappel) {
      prochain_rappel = jeton.fin + pas_rappel;
      if (!(*rappel)(jeton.fin)) {
        annule = true;
        return false;
      }
    }
    return true;
  }
  bool ajouter(Genre genre) { return preparer(genre, fin()), ajouter(); }

  bool null() { return ajouter(Genre::Nul); }
  bool boolean(bool b) { return preparer(Genre::Booleen, fin()).booleen = b, ajouter(); }
  bool number_integer(std::int64_t v) { return preparer(Genre::Entier, fin_nombre()).entier = v, ajouter(); }
  bool number_unsigned(std::uint64_t v) {
    return preparer(Genre::NonSigne, fin_nombre()).non_signe = v, ajouter();
  }
  bool number_float(double, const std::string& s) { return preparer(Genre::Flottant, fin_nombre()).texte = s, ajouter(); }
  bool string(std::string& s) { return preparer(Genre::Texte, fin()).texte.swap(s), ajouter(); }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) { return ouvrir(Genre::DebutObjet); }
  bool key(std::string& s) { return preparer(Genre::Cle, fin()).texte.swap(s), ajouter(); }
  bool end_object() { return --profondeur, ajouter(Genre::FinObjet); }
  bool start_array(std::size_t) { return ouvrir(Genre::DebutTableau); }
  bool end_array() { return --profondeur, ajouter(Genre::FinTableau); }
  // Deeper values are refused: nlohmann copies, compares and writes values recursively.
  bool ouvrir(Genre genre) {
    if (++profondeur > json_profondeur_max) {
      faute = json_detail::Faute{fmt::format("imbrication trop profonde (plus de {} niveaux)", json_profondeur_max),
                                 fin()};
      return false;
    }
    return ajouter(genre);
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) {
    faute = json_detail::Faute{description_erreur_json(e), position};
    return false;
  }
};

std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t dezigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

}  // namespace

Resultat<std::string> json_joli(const nlohmann::ordered_json& valeur) { return ecrire(valeur, 2); }

Resultat<std::string> json_compact(const nlohmann::json& valeur) { return ecrire(valeur, -1); }

namespace json_detail {

SortieCompacte::SortieCompacte()
    : serialiseur_(nlohmann::detail::output_adapter<char>(texte), ' ', nlohmann::detail::error_handler_t::strict) {
  texte.reserve(256);
}

Erreur erreur_ecriture(const nlohmann::json::exception& e) { return Erreur{sans_prefixe_nlohmann(e.what())}; }

void SortieCompacte::texte_json(std::string_view t) {
  // Looked at whole, without a branch per byte.
  bool autre = false;
  for (const char c : t) {
    const auto o = static_cast<unsigned char>(c);
    autre |= (o < 0x20) | (o >= 0x7F) | (o == '"') | (o == '\\');
  }
  if (autre) {
    valeur(nlohmann::json(t));
    return;
  }
  texte.push_back('"');
  texte.append(t);
  texte.push_back('"');
}

Resultat<std::string> joli_textes(const std::map<std::string, std::string>& table) {
  if (table.empty()) return std::string("{}");
  SortieCompacte s;
  std::size_t taille = 4;
  for (const auto& [cle, v] : table) taille += cle.size() + v.size() + 10;
  s.texte.reserve(taille);
  try {
    s.caractere('{');
    bool premier = true;
    for (const auto& [cle, v] : table) {
      s.texte.append(premier ? "\n  " : ",\n  ");
      premier = false;
      s.texte_json(cle);
      s.texte.append(": ");
      s.texte_json(v);
    }
    s.texte.append("\n}");
  } catch (const nlohmann::json::exception& e) {
    return erreur_ecriture(e);
  }
  return std::move(s.texte);
}

std::vector<char>& FluxJetons::bloc_courant() {
  const std::size_t taille_bloc = std::size_t(1) << bits_bloc;
  if ((taille_ >> bits_bloc) == blocs_.size()) {
    blocs_.emplace_back();
    // Later blocks are for long texts: their whole room at once.
    if (blocs_.size() > 1) blocs_.back().reserve(taille_bloc);
  }
  return blocs_.back();
}

void FluxJetons::octet(unsigned char o) {
  bloc_courant().push_back(static_cast<char>(o));
  ++taille_;
}

void FluxJetons::octets(std::string_view o) {
  const std::size_t taille_bloc = std::size_t(1) << bits_bloc;
  while (!o.empty()) {
    std::vector<char>& bloc = bloc_courant();
    const std::size_t n = std::min(o.size(), taille_bloc - bloc.size());
    bloc.insert(bloc.end(), o.data(), o.data() + n);
    taille_ += n;
    o.remove_prefix(n);
  }
}

// Variable-length unsigned integers, seven bits a byte, lowest first.
void FluxJetons::varint(std::uint64_t v) {
  while (v >= 0x80) {
    octet(static_cast<unsigned char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  octet(static_cast<unsigned char>(v));
}

std::uint64_t FluxJetons::lire_varint(std::size_t& i) const {
  std::uint64_t v = 0;
  for (int decalage = 0;; decalage += 7) {
    const unsigned char o = octet_en(i++);
    v |= static_cast<std::uint64_t>(o & 0x7F) << decalage;
    if (o < 0x80) return v;
  }
}

// The kind's byte: the kind in its low four bits, a boolean's value in bit 4, and an unsigned number below 7
// as that number plus one in the three high bits.
void FluxJetons::ajouter(const Jeton& j) {
  unsigned tete = static_cast<unsigned>(j.genre) | (j.booleen ? 0x10u : 0u);
  const bool petit = j.genre == Genre::NonSigne && j.non_signe < 7;
  if (petit) tete |= static_cast<unsigned>(j.non_signe + 1) << 5;
  octet(static_cast<unsigned char>(tete));
  varint(zigzag(static_cast<std::int64_t>(j.fin) - static_cast<std::int64_t>(derniere_fin_)));
  derniere_fin_ = j.fin;
  switch (j.genre) {
    case Genre::Entier: varint(zigzag(j.entier)); break;
    case Genre::NonSigne:
      if (!petit) varint(j.non_signe);
      break;
    case Genre::Flottant:
    case Genre::Texte:
    case Genre::Cle:
      varint(j.texte.size());
      octets(j.texte);
      break;
    default: break;
  }
}

void FluxJetons::lire(std::size_t& i, std::size_t& fin, Jeton& j) const {
  const unsigned char tete = octet_en(i++);
  j.genre = static_cast<Genre>(tete & 0x0F);
  j.booleen = (tete & 0x10) != 0;
  fin = static_cast<std::size_t>(static_cast<std::int64_t>(fin) + dezigzag(lire_varint(i)));
  j.fin = fin;
  j.entier = 0;
  j.non_signe = 0;
  j.flottant = 0;
  j.texte.clear();
  switch (j.genre) {
    case Genre::Entier: j.entier = dezigzag(lire_varint(i)); break;
    case Genre::NonSigne: j.non_signe = (tete >> 5) != 0 ? (tete >> 5) - 1u : lire_varint(i); break;
    case Genre::Flottant:
    case Genre::Texte:
    case Genre::Cle: {
      std::size_t n = static_cast<std::size_t>(lire_varint(i));
      j.texte.reserve(n);
      const std::size_t taille_bloc = std::size_t(1) << bits_bloc;
      while (n > 0) {
        const std::size_t dans_bloc = i & (taille_bloc - 1);
        const std::size_t k = std::min(n, taille_bloc - dans_bloc);
        j.texte.append(blocs_[i >> bits_bloc].data() + dans_bloc, k);
        i += k;
        n -= k;
      }
      // The spelling that nlohmann read as a finite number reads back to the same double.
      if (j.genre == Genre::Flottant) std::from_chars(j.texte.data(), j.texte.data() + j.texte.size(), j.flottant);
      break;
    }
    default: break;
  }
}

Resultat<FluxJetons> analyser(std::string_view texte, const OptionsLectureJson& options) {
  Collecteur c;
  c.texte = texte;
  c.suivi = texte.data();
  c.rappel = &options.suivi;
  CurseurSuivi debut(texte.data(), &c.suivi), fin(texte.data() + texte.size(), &c.suivi);
  nlohmann::json::sax_parse(debut, fin, &c);
  if (c.annule) return Erreur{"lecture annulée", GenreErreur::Annulee};
  if (c.faute) return Erreur{avec_position(texte, c.faute->description, c.faute->position)};
  c.preparer(Genre::FinTexte, texte.size());
  c.jetons.ajouter(c.jeton);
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

Lecteur::Lecteur(const FluxJetons& flux, std::uint64_t memoire_max) : flux_(&flux), memoire_max_(memoire_max) {
  if (!flux.vide()) avancer();
}

void Lecteur::avancer() { flux_->lire(position_, fin_, courant_); }

Jeton Lecteur::prendre() {
  if (courant_.genre == Genre::FinTexte) return courant_;
  Jeton j = std::move(courant_);
  avancer();
  return j;
}

void Lecteur::compter(std::uint64_t octets, const Jeton& jeton) {
  memoire_ += octets;
  if (memoire_max_ != 0 && memoire_ > memoire_max_) faute("trop de valeurs pour la taille du fichier", jeton);
}

void Lecteur::sauter_valeur() {
  std::size_t profondeur = 0;
  do {
    const Jeton j = prendre();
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

namespace {

// Once an ordered object read member by member is whole, a key given more than once keeps its first place
// and its last value, as the ordered map's own insertion would have left it.
template <class J> void sans_cles_repetees(J& objet) {
  auto& suite = membres_en_suite(objet);
  if (suite.size() < 2) return;
  std::vector<std::size_t> ordre(suite.size());
  std::iota(ordre.begin(), ordre.end(), std::size_t(0));
  std::stable_sort(ordre.begin(), ordre.end(),
                   [&](std::size_t a, std::size_t b) { return suite[a].first < suite[b].first; });
  std::vector<bool> ecarte(suite.size(), false);
  bool repetee = false;
  for (std::size_t debut = 0, fin = 1; debut < ordre.size(); debut = fin, fin = debut + 1) {
    while (fin < ordre.size() && suite[ordre[fin]].first == suite[ordre[debut]].first) ++fin;
    if (fin - debut < 2) continue;
    repetee = true;
    suite[ordre[debut]].second = std::move(suite[ordre[fin - 1]].second);
    for (std::size_t k = debut + 1; k < fin; ++k) ecarte[ordre[k]] = true;
  }
  if (!repetee) return;
  std::remove_reference_t<decltype(suite)> gardes;
  for (std::size_t i = 0; i < suite.size(); ++i)
    if (!ecarte[i]) gardes.emplace_back(suite[i].first, std::move(suite[i].second));
  suite.swap(gardes);
}

template <class J> J construire_valeur(Lecteur& l) {
  // Built with an explicit stack: a deeply nested value cannot exhaust the call stack.
  struct Ouvert {
    J valeur;
    std::string cle;  // key waiting for its value (objects)
  };
  std::vector<Ouvert> pile;
  std::optional<J> resultat;
  while (!resultat) {
    Jeton j = l.prendre();
    // A value and, in an object, its member's key; a text its heap bytes.
    l.compter(sizeof(J) + octets_texte(j.texte.size()) +
                  (j.genre == Genre::Cle ? sizeof(std::pair<const std::string, J>) : 0),
              j);
    J v;
    switch (j.genre) {
      case Genre::Nul: v = nullptr; break;
      case Genre::Booleen: v = j.booleen; break;
      case Genre::Entier: v = j.entier; break;
      case Genre::NonSigne: v = j.non_signe; break;
      case Genre::Flottant: v = j.flottant; break;
      case Genre::Texte: v = std::move(j.texte); break;
      case Genre::DebutObjet: pile.push_back({J::object(), {}}); continue;
      case Genre::DebutTableau: pile.push_back({J::array(), {}}); continue;
      case Genre::Cle: pile.back().cle = std::move(j.texte); continue;
      case Genre::FinObjet:
      case Genre::FinTableau:
        v = std::move(pile.back().valeur);
        pile.pop_back();
        if constexpr (objet_ordonne<J>)
          if (j.genre == Genre::FinObjet) sans_cles_repetees(v);
        break;
      case Genre::FinTexte: l.faute("fin du texte au milieu d'une valeur", j);
    }
    if (pile.empty()) {
      resultat = std::move(v);
    } else if (pile.back().valeur.is_array()) {
      pile.back().valeur.push_back(std::move(v));
    } else if constexpr (objet_ordonne<J>) {
      membres_en_suite(pile.back().valeur).emplace_back(std::move(pile.back().cle), std::move(v));
    } else {
      pile.back().valeur[pile.back().cle] = std::move(v);
    }
  }
  return std::move(*resultat);
}

}  // namespace

nlohmann::ordered_json Lecteur::valeur_libre() { return construire_valeur<nlohmann::ordered_json>(*this); }

nlohmann::json Lecteur::valeur_libre_triee() { return construire_valeur<nlohmann::json>(*this); }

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
    case Genre::Texte: {
      // A long text is named by its beginning.
      const std::string_view debut = premiers_caracteres(j.texte, 40);
      std::string cite = nlohmann::json(std::string(debut)).dump();
      if (debut.size() < j.texte.size()) cite.insert(cite.size() - 1, "…");
      return fmt::format("texte {}", cite);
    }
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

namespace {

// SAX handler that keeps the top-level members asked for; false at the first fault (its text is made
// by lire_json, which meets the same one).
struct LecteurMembres {
  std::span<const std::string_view> cles;
  std::vector<nlohmann::json>& valeurs;
  std::size_t profondeur = 0;
  bool racine_objet = false;
  nlohmann::json* cible = nullptr;  // the member whose value comes next

  bool poser(nlohmann::json valeur) {
    if (profondeur == 1 && cible) *cible = std::move(valeur);
    if (profondeur == 1) cible = nullptr;
    return true;
  }
  bool null() { return poser(nullptr); }
  bool boolean(bool b) { return poser(b); }
  bool number_integer(std::int64_t v) { return poser(v); }
  bool number_unsigned(std::uint64_t v) { return poser(v); }
  bool number_float(double v, const std::string&) { return poser(v); }
  bool string(std::string& s) { return poser(std::move(s)); }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool ouvrir(nlohmann::json vide) {
    if (profondeur == 0) racine_objet = vide.is_object();
    poser(std::move(vide));
    return ++profondeur <= json_profondeur_max;
  }
  bool start_object(std::size_t) { return ouvrir(nlohmann::json::object()); }
  bool start_array(std::size_t) { return ouvrir(nlohmann::json::array()); }
  bool end_object() { return --profondeur, true; }
  bool end_array() { return --profondeur, true; }
  bool key(std::string& k) {
    if (profondeur != 1 || !racine_objet) return true;
    cible = nullptr;
    for (std::size_t i = 0; i < cles.size(); ++i)
      if (cles[i] == k) cible = &valeurs[i];
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }
};

// A flat object as the channel's messages are: members whose values are strings without escapes, numbers,
// true, false or null. Read here without the general parser (the many messages of a transfer); false
// for anything else, which the general parser then reads (the values are then left to it).
class LecteurPlat {
 public:
  explicit LecteurPlat(std::string_view texte) : t_(texte) {}

  bool lire(std::span<const std::string_view> cles, std::vector<nlohmann::json>& valeurs) {
    blancs();
    if (!prendre('{')) return false;
    blancs();
    if (prendre('}')) return fin();
    for (;;) {
      std::string_view cle;
      if (!chaine(cle)) return false;
      blancs();
      if (!prendre(':')) return false;
      blancs();
      nlohmann::json valeur;
      if (!scalaire(valeur)) return false;
      // The last of a repeated key holds.
      for (std::size_t i = 0; i < cles.size(); ++i)
        if (cles[i] == cle) valeurs[i] = std::move(valeur);
      blancs();
      if (prendre('}')) return fin();
      if (!prendre(',')) return false;
      blancs();
    }
  }

 private:
  bool prendre(char c) {
    if (i_ < t_.size() && t_[i_] == c) return ++i_, true;
    return false;
  }
  void blancs() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool fin() {
    blancs();
    return i_ == t_.size();
  }
  // A string without escapes or control characters, in valid UTF-8.
  bool chaine(std::string_view& sortie) {
    if (!prendre('"')) return false;
    const std::size_t debut = i_;
    bool ascii = true;
    for (; i_ < t_.size(); ++i_) {
      const auto c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') break;
      if (c == '\\' || c < 0x20) return false;
      if (c >= 0x80) ascii = false;
    }
    if (i_ == t_.size()) return false;
    sortie = t_.substr(debut, i_ - debut);
    ++i_;
    return ascii || utf8_valide(sortie);
  }
  bool mot(std::string_view m) {
    if (t_.substr(i_, m.size()) != m) return false;
    i_ += m.size();
    return true;
  }
  // JSON's number grammar; an integer as the general parser gives it (unsigned, else signed), any other
  // number as a double, correctly rounded as its conversion is.
  bool nombre(nlohmann::json& valeur) {
    const std::size_t debut = i_;
    auto chiffres = [&] {
      const std::size_t d = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      return i_ > d;
    };
    const bool negatif = prendre('-');
    if (prendre('0')) {
      if (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') return false;
    } else if (!chiffres()) {
      return false;
    }
    bool entier = true;
    if (prendre('.')) {
      entier = false;
      if (!chiffres()) return false;
    }
    if (prendre('e') || prendre('E')) {
      entier = false;
      if (!prendre('+')) (void)prendre('-');
      if (!chiffres()) return false;
    }
    const char* d = t_.data() + debut;
    const char* f = t_.data() + i_;
    if (entier && !negatif) {
      std::uint64_t u = 0;
      if (auto r = std::from_chars(d, f, u); r.ec == std::errc() && r.ptr == f) return valeur = u, true;
    } else if (entier) {
      std::int64_t n = 0;
      if (auto r = std::from_chars(d, f, n); r.ec == std::errc() && r.ptr == f) return valeur = n, true;
    }
    // Past 64 bits, or not an integer.
    double x = 0;
    auto r = std::from_chars(d, f, x);
    if (r.ec != std::errc() || r.ptr != f) return false;
    valeur = x;
    return true;
  }
  bool scalaire(nlohmann::json& valeur) {
    if (i_ >= t_.size()) return false;
    switch (t_[i_]) {
      case '"': {
        std::string_view s;
        if (!chaine(s)) return false;
        valeur = std::string(s);
        return true;
      }
      case 't':
        return mot("true") && (valeur = true, true);
      case 'f':
        return mot("false") && (valeur = false, true);
      case 'n':
        return mot("null") && (valeur = nullptr, true);
      default:
        return nombre(valeur);
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

Resultat<std::vector<nlohmann::json>> lire_membres(std::string_view texte, std::span<const std::string_view> cles) {
  std::vector<nlohmann::json> valeurs(cles.size());
  if (LecteurPlat(texte).lire(cles, valeurs)) return valeurs;
  std::fill(valeurs.begin(), valeurs.end(), nullptr);
  LecteurMembres l{cles, valeurs};
  if (!nlohmann::json::sax_parse(texte.data(), texte.data() + texte.size(), &l)) {
    auto lu = lire_json<nlohmann::json>(texte);
    if (!lu) return lu.erreur();
    // Not expected: the same parser accepted it the second time.
    return Erreur{"lecture JSON impossible"};
  }
  if (!l.racine_objet) std::fill(valeurs.begin(), valeurs.end(), nullptr);
  return valeurs;
}
