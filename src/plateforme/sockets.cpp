#include "plateforme/sockets.h"

#include <utility>

Socket& Socket::operator=(Socket&& autre) noexcept {
  if (this != &autre) {
    fermer();
    fd_ = std::exchange(autre.fd_, poignee_absente);
    echeance_ = std::exchange(autre.echeance_, std::nullopt);
    annulation_ = std::exchange(autre.annulation_, nullptr);
  }
  return *this;
}
