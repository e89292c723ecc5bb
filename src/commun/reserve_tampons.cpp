/*
 * Lends and takes back buffers last in, first out, keeping octets_ equal to the capacity held so
 * garder refuses any buffer that would pass octets_max_.
 */
#include "commun/reserve_tampons.h"

#include <utility>

std::vector<unsigned char> ReserveTampons::prendre() {
  if (tampons_.empty()) return {};
  std::vector<unsigned char> t = std::move(tampons_.back());
  tampons_.pop_back();
  octets_ -= t.capacity();
  return t;
}

bool ReserveTampons::garder(std::vector<unsigned char>& tampon) {
  if (tampon.capacity() == 0 || octets_ + tampon.capacity() > octets_max_) return false;
  octets_ += tampon.capacity();
  tampons_.push_back(std::exchange(tampon, {}));
  return true;
}
