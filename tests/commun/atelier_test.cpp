#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commun/atelier.h"

// Every item is done once, on a thread of the workshop, and its result is there once waited for, in
// the list's order; a thread's own state is used by it alone.
TEST(Atelier, ChaqueElementUneFoisDansLOrdre) {
  struct Cas {
    std::size_t fils;
    std::size_t n;
  };
  const Cas cas[] = {{1, 0}, {1, 1}, {3, 5}, {3, 1000}, {4, 37}};
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::Message() << c.fils << " fil(s), " << c.n << " élément(s)");
    Atelier atelier(c.fils);
    std::vector<std::size_t> resultats(c.n, 0);
    std::vector<std::atomic<int>> fois(c.n);
    std::vector<std::size_t> par_fil(c.fils, 0);  // each thread's own, never shared
    for (int tour = 0; tour < 2; ++tour) {  // a second list on the same threads
      for (auto& r : resultats) r = 0;
      for (auto& f : fois) f = 0;
      atelier.lancer(c.n, [&](std::size_t i, std::size_t fil) {
        ASSERT_LT(fil, c.fils);
        ++par_fil[fil];
        fois[i] += 1;
        resultats[i] = i * i + 1;
      });
      for (std::size_t i = 0; i < c.n; ++i) {
        atelier.attendre(i);
        EXPECT_EQ(resultats[i], i * i + 1);
      }
      atelier.arreter();
      for (std::size_t i = 0; i < c.n; ++i) EXPECT_EQ(fois[i].load(), 1) << i;
    }
    std::size_t total = 0;
    for (auto n : par_fil) total += n;
    EXPECT_EQ(total, 2 * c.n);
  }
}

// An exception thrown by an item comes out where the caller waits.
TEST(Atelier, ExceptionRendueALAttente) {
  Atelier atelier(2);
  atelier.lancer(50, [](std::size_t i, std::size_t) {
    if (i == 20) throw std::runtime_error("élément 20");
  });
  bool vue = false;
  try {
    for (std::size_t i = 0; i < 50; ++i) atelier.attendre(i);
  } catch (const std::runtime_error& e) {
    vue = true;
    EXPECT_STREQ(e.what(), "élément 20");
  }
  EXPECT_TRUE(vue);
  atelier.arreter();
}

// Once stopped, nothing more of the list is begun; what ran has ended; the threads take a new list.
TEST(Atelier, ArretPuisNouvelleListe) {
  Atelier atelier(3);
  std::atomic<std::size_t> faits{0};
  std::atomic<bool> arrete{false};
  std::atomic<int> apres_arret{0};
  atelier.lancer(100000, [&](std::size_t, std::size_t) {
    if (arrete.load()) apres_arret += 1;
    faits += 1;
  });
  atelier.attendre(0);
  atelier.arreter();
  arrete = true;
  const std::size_t au_moment = faits.load();
  EXPECT_GE(au_moment, 1u);
  std::atomic<std::size_t> nouveaux{0};
  atelier.lancer(10, [&](std::size_t, std::size_t) { nouveaux += 1; });
  for (std::size_t i = 0; i < 10; ++i) atelier.attendre(i);
  atelier.arreter();
  EXPECT_EQ(nouveaux.load(), 10u);
  EXPECT_EQ(faits.load(), au_moment);  // the old list never went on
  EXPECT_EQ(apres_arret.load(), 0);
}

// With a bound on the items begun ahead, no item starts further than that (give or take whole
// batches) past the furthest one the caller waits for, whatever the list and threads, and every item is
// still done: whether the caller waits for each item in turn, or first for a few far apart (the threads
// held back must be woken each time).
TEST(Atelier, AvanceBornee) {
  struct Cas {
    std::size_t fils;
    std::size_t n;
    std::size_t avance;
    std::size_t pas;  // items between two waits of the first pass
    std::size_t groupe = 0;  // items per group (a folder), 0: no groups
  };
  const Cas cas[] = {{2, 1000, 32, 1},     {4, 5000, 64, 1},       {3, 40, 1, 1},        {4, 3000, 1, 1},
                     {4, 5000, 64, 97},    {3, 2000, 1, 250},      {2, 3000, 128, 1000}, {4, 600, 32, 599},
                     {4, 5000, 64, 1, 100}, {3, 2000, 1, 250, 7},  {4, 600, 32, 599, 600}};
  constexpr std::size_t lot_max = 16;
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::Message() << c.fils << " fil(s), " << c.n << " élément(s), avance " << c.avance
                                    << ", une attente tous les " << c.pas << ", groupes de " << c.groupe);
    Atelier atelier(c.fils);
    std::vector<std::uint32_t> groupes;
    for (std::size_t i = 0; c.groupe && i < c.n; ++i) groupes.push_back(static_cast<std::uint32_t>(i / c.groupe));
    std::atomic<std::size_t> attendu{0};
    std::atomic<std::size_t> trop_loin{0};
    std::vector<std::atomic<int>> fois(c.n);
    atelier.lancer(
        c.n,
        [&](std::size_t i, std::size_t) {
          if (i > attendu.load() + c.avance + 2 * lot_max) trop_loin += 1;
          fois[i] += 1;
        },
        c.avance, groupes);
    for (std::size_t i = 0; i < c.n; i += c.pas) {
      attendu = i;
      atelier.attendre(i);
    }
    // A stop cuts the items under way short: every one is waited for first.
    for (std::size_t i = 0; i < c.n; ++i) {
      if (i > attendu.load()) attendu = i;
      atelier.attendre(i);
    }
    atelier.arreter();
    EXPECT_EQ(trop_loin.load(), 0u);
    for (std::size_t i = 0; i < c.n; ++i) ASSERT_EQ(fois[i].load(), 1) << i;
  }
}

// With groups (folders), a thread takes a batch of a group that no other thread has in hand while there
// is one within reach: two threads, the first held in the first item of group 0 until the second has
// done every item of the other groups; no other item of group 0 starts before that. Results come in
// the list's order.
TEST(Atelier, GroupesSepares) {
  struct Cas {
    std::size_t groupe0;  // items of group 0, first in the list
    std::size_t autres;   // groups after it
    std::size_t par_groupe;
  };
  const Cas cas[] = {{48, 20, 16}, {32, 5, 40}, {16, 1, 16}};
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::Message() << c.groupe0 << " + " << c.autres << " x " << c.par_groupe);
    const std::size_t n = c.groupe0 + c.autres * c.par_groupe;
    const std::size_t total_autres = n - c.groupe0;
    std::vector<std::uint32_t> groupes(n, 0);
    for (std::size_t i = c.groupe0; i < n; ++i) groupes[i] = static_cast<std::uint32_t>(1 + (i - c.groupe0) / c.par_groupe);
    std::atomic<std::size_t> autres_faits{0};
    std::atomic<std::size_t> trop_tot{0};
    std::atomic<bool> delai_passe{false};
    std::vector<std::size_t> resultats(n, 0);
    Atelier atelier(2);
    atelier.lancer(
        n,
        [&](std::size_t i, std::size_t) {
          if (i == 0) {
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (autres_faits.load() < total_autres && !delai_passe.load()) {
              if (std::chrono::steady_clock::now() > limite) delai_passe = true;
              std::this_thread::yield();
            }
          } else if (i < c.groupe0) {
            if (autres_faits.load() < total_autres) trop_tot += 1;
          } else {
            autres_faits += 1;
          }
          resultats[i] = 3 * i + 1;
        },
        0, groupes);
    for (std::size_t i = 0; i < n; ++i) {
      atelier.attendre(i);
      ASSERT_EQ(resultats[i], 3 * i + 1) << i;
    }
    atelier.arreter();
    EXPECT_FALSE(delai_passe.load());
    EXPECT_EQ(trop_tot.load(), 0u);
    EXPECT_EQ(autres_faits.load(), total_autres);
  }
}
