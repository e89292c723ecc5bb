// A zone of memory past 4 GiB long that takes little of it: one small block mapped again and again
// (what is written in it shows in every repetition), then a last page of its own for the zone's end.
// Reading an untouched anonymous page takes a real page on some systems: the block is mapped instead.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace kvt_test {

// 4 GiB: a length past it has small low 32 bits.
inline constexpr std::size_t quatre_gio = std::size_t{1} << 32;

struct ZoneReservee {
  static constexpr std::size_t taille_bloc = std::size_t{16} << 20;

  char* octets = nullptr;
  std::size_t taille = 0;

  // `n` past taille_bloc; the block repeats over [0, n - reste) and the rest (under a block) has its own page.
  explicit ZoneReservee(std::size_t n) : taille(n) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t blocs = n / taille_bloc;
    const std::size_t reste = (n - blocs * taille_bloc + page - 1) / page * page;
    reservee_ = blocs * taille_bloc + reste;
    void* p = ::mmap(nullptr, reservee_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    char* base = static_cast<char*>(p);
    const int fd = ::memfd_create("kvt-zone", MFD_CLOEXEC);
    bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(taille_bloc)) == 0;
    for (std::size_t i = 0; ok && i < blocs; ++i)
      ok = ::mmap(base + i * taille_bloc, taille_bloc, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) !=
           MAP_FAILED;
    if (ok && reste > 0)
      ok = ::mmap(base + blocs * taille_bloc, reste, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
    if (fd >= 0) ::close(fd);
    if (!ok) {
      ::munmap(base, reservee_);
      return;
    }
    octets = base;
  }
  ZoneReservee(const ZoneReservee&) = delete;
  ZoneReservee& operator=(const ZoneReservee&) = delete;
  ~ZoneReservee() {
    if (octets) ::munmap(octets, reservee_);
  }
  bool valide() const { return octets != nullptr; }
  std::string_view vue() const { return {octets, taille}; }

 private:
  std::size_t reservee_ = 0;
};

}  // namespace kvt_test
