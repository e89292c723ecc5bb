// Buffers kept for reuse instead of fresh memory for each file or frame, within a bound on their
// capacity. Not locked: the owner's lock guards it.
#pragma once

#include <cstddef>
#include <vector>

class ReserveTampons {
 public:
  explicit ReserveTampons(std::size_t octets_max) : octets_max_(octets_max) {}

  bool vide() const { return tampons_.empty(); }
  // The capacity of the buffers kept.
  std::size_t octets() const { return octets_; }
  // The buffer kept last (its bytes are stale), or an empty one.
  std::vector<unsigned char> prendre();
  // Keeps the buffer (left empty) when it holds memory and the bound allows it; otherwise false, the buffer
  // untouched (its owner frees it, outside its lock if it likes).
  bool garder(std::vector<unsigned char>& tampon);

 private:
  std::vector<std::vector<unsigned char>> tampons_;
  std::size_t octets_ = 0;
  std::size_t octets_max_;
};
