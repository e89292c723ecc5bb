// Shuts down, from outside its thread, the socket of this process that listens on a port: the way a
// listener dies under a reception (the system takes the interface away, a descriptor goes bad).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace kvt_test {

// True when a listening socket bound to that port was found and shut down.
inline bool couper_ecouteur(std::uint16_t port) {
  std::error_code e;
  for (const auto& entree : std::filesystem::directory_iterator("/proc/self/fd", e)) {
    const std::string nom = entree.path().filename().string();
    if (nom.find_first_not_of("0123456789") != std::string::npos) continue;
    const int fd = std::stoi(nom);
    int ecoute = 0;
    socklen_t t = sizeof ecoute;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &ecoute, &t) != 0 || !ecoute) continue;
    sockaddr_storage a{};
    socklen_t ta = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &ta) != 0) continue;
    std::uint16_t p = 0;
    if (a.ss_family == AF_INET) p = ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) p = ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    if (p != port) continue;
    return ::shutdown(fd, SHUT_RDWR) == 0;
  }
  return false;
}

}  // namespace kvt_test
