// A 32-byte secret key that overwrites itself with zeros when it goes away.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include <sodium.h>

struct CleSecrete {
  static constexpr std::size_t taille = 32;
  std::array<unsigned char, taille> octets{};

  CleSecrete() = default;
  CleSecrete(const CleSecrete&) = delete;
  CleSecrete& operator=(const CleSecrete&) = delete;
  // A move leaves zeros behind.
  CleSecrete(CleSecrete&& autre) noexcept : octets(autre.octets) { autre.effacer(); }
  CleSecrete& operator=(CleSecrete&& autre) noexcept {
    octets = autre.octets;
    autre.effacer();
    return *this;
  }
  ~CleSecrete() { effacer(); }

  void effacer() { sodium_memzero(octets.data(), octets.size()); }
  unsigned char* data() { return octets.data(); }
  const unsigned char* data() const { return octets.data(); }
  std::span<const unsigned char, taille> vue() const { return octets; }
};
