// Wraps the 8-bit PCRE2 API. The constructor compiles the pattern once with UTF and Unicode
// classes, and PCRE2_MATCH_INVALID_UTF lets subjects holding invalid UTF-8 be searched. The
// compiled code sits in a shared_ptr, so copies of a MotifAudit share it. Every search creates its
// own match data, so searches on a shared motif never share match state. After a failed compile
// code_ stays empty, and every method then behaves as if nothing matched. The width macro must
// come before the pcre2.h include.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "audit/motif_audit.h"

#include <pcre2.h>

namespace {

// Owns match data sized from the pattern; creation can give null, which callers check.
struct DonneesCorrespondance {
  pcre2_match_data* d;
  explicit DonneesCorrespondance(const pcre2_code* code) : d(pcre2_match_data_create_from_pattern(code, nullptr)) {}
  ~DonneesCorrespondance() { pcre2_match_data_free(d); }
  DonneesCorrespondance(const DonneesCorrespondance&) = delete;
  DonneesCorrespondance& operator=(const DonneesCorrespondance&) = delete;
};

}  // namespace

// The compile error code and offset are not kept; validity is only visible through code_.
MotifAudit::MotifAudit(std::string_view motif) {
  int erreur = 0;
  PCRE2_SIZE position = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(motif.data()), motif.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF, &erreur,
                                   &position, nullptr);
  if (code != nullptr) code_.reset(code, pcre2_code_free);
}

bool MotifAudit::cherche(std::string_view texte) const {
  if (!code_) return false;
  DonneesCorrespondance donnees(code_.get());
  if (donnees.d == nullptr) return false;
  int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(texte.data()), texte.size(), 0, 0, donnees.d, nullptr);
  return rc >= 0;
}

// The vector has capture count + 1 entries. A group at or beyond rc, or one left unset, becomes
// nullopt; for "(a)|(b)" on "b", rc is 3 and group 1 is absent.
std::optional<std::vector<std::optional<std::string>>> MotifAudit::premiere_correspondance(std::string_view texte) const {
  if (!code_) return std::nullopt;
  DonneesCorrespondance donnees(code_.get());
  if (donnees.d == nullptr) return std::nullopt;
  int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(texte.data()), texte.size(), 0, 0, donnees.d, nullptr);
  if (rc < 0) return std::nullopt;
  std::uint32_t groupes = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &groupes);
  const PCRE2_SIZE* v = pcre2_get_ovector_pointer(donnees.d);
  std::vector<std::optional<std::string>> resultat;
  for (std::uint32_t i = 0; i <= groupes; ++i) {
    if (static_cast<int>(i) >= rc || v[2 * i] == PCRE2_UNSET) {
      resultat.emplace_back(std::nullopt);
    } else {
      resultat.emplace_back(std::string(texte.substr(v[2 * i], v[2 * i + 1] - v[2 * i])));
    }
  }
  return resultat;
}

// Starts with a buffer of the text size + 64. With OVERFLOW_LENGTH a buffer that is too small
// gives PCRE2_ERROR_NOMEMORY and sets taille to the length needed, so the second attempt uses that
// size. Any other error returns the text unchanged. LITERAL keeps $ in par from being read as a
// group reference.
std::string MotifAudit::remplacer_tout(std::string_view texte, std::string_view par) const {
  if (!code_) return std::string(texte);
  std::string sortie(texte.size() + 64, '\0');
  for (int essai = 0; essai < 2; ++essai) {
    PCRE2_SIZE taille = sortie.size();
    int rc = pcre2_substitute(code_.get(), reinterpret_cast<PCRE2_SPTR>(texte.data()), texte.size(), 0,
                              PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH,
                              nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(par.data()), par.size(),
                              reinterpret_cast<PCRE2_UCHAR*>(sortie.data()), &taille);
    if (rc >= 0) {
      sortie.resize(taille);
      return sortie;
    }
    if (rc != PCRE2_ERROR_NOMEMORY) return std::string(texte);
    sortie.assign(taille, '\0');
  }
  return std::string(texte);
}
