#include "plateforme/systeme.h"

#include <locale.h>
#include <string.h>

#include <cerrno>

#include <fmt/format.h>

namespace {

// The environment's messages locale with UTF-8 characters, made once; null when the system lacks it.
locale_t locale_messages() {
  static const locale_t locale = [] {
    // "" takes the category from LC_ALL, LC_MESSAGES or LANG, in that order. The translations come out in the
    // character set of LC_CTYPE, which must be UTF-8 whatever the environment says.
    locale_t messages = ::newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
    if (!messages) return messages;
    locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", messages);
    if (!utf8) ::freelocale(messages);
    return utf8;
  }();
  return locale;
}

std::string description(int code) {
  if (locale_t l = locale_messages()) return ::strerror_l(code, l);
  char tampon[256];
  // GNU strerror_r returns the text, which may not be the buffer.
  return ::strerror_r(code, tampon, sizeof tampon);
}

}  // namespace

std::string erreur_systeme(int code) {
  const int sauve = errno;
  std::string texte = fmt::format("{} (os error {})", description(code), code);
  errno = sauve;
  return texte;
}

int derniere_erreur_systeme() { return errno; }
