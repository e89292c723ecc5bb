// Tests that listen on the transfer ports or broadcast run in a network namespace of their own holding
// only the loopback interface: the test binary runs itself again there, with a variable marking the
// inner run. Broadcasts to 255.255.255.255 go to the loopback inside it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace kvt_test {

inline constexpr const char* variable_espace_isole = "KVT_ESPACE_RESEAU_ISOLE";

inline bool dans_espace_isole() { return std::getenv(variable_espace_isole) != nullptr; }

// Runs the tests matching the filter in a fresh network namespace; their exit status.
inline int executer_dans_espace_isole(const std::string& filtre) {
  const std::string binaire = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string commande =
      "unshare --net sh -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo src 127.0.0.1 && " +
      std::string(variable_espace_isole) + "=1 exec \"" + binaire + "\" --gtest_filter=" + filtre + "'";
  return std::system(commande.c_str());
}

}  // namespace kvt_test

// Declares the inner tests of a suite, skipped outside the namespace.
#define KVT_SEULEMENT_ISOLE() \
  if (!::kvt_test::dans_espace_isole()) GTEST_SKIP() << "s'exécute dans son espace réseau isolé"
