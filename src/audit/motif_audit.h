// Regular expressions of the audit (PCRE2, UTF-8 with Unicode classes), compiled once and shared read-only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

class MotifAudit {
 public:
  // A pattern that does not compile gives a motif that matches nothing.
  explicit MotifAudit(std::string_view motif);
  bool valide() const { return code_ != nullptr; }
  bool cherche(std::string_view texte) const;
  // Groups of the first match (index 0: the whole match); an unset group is absent.
  std::optional<std::vector<std::optional<std::string>>> premiere_correspondance(std::string_view texte) const;
  // Every non-overlapping match, left to right, replaced by the literal text.
  std::string remplacer_tout(std::string_view texte, std::string_view par) const;

 private:
  std::shared_ptr<pcre2_real_code_8> code_;
};
