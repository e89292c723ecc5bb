// The system preference read on a worker: at start, again on request (the window got the focus back), a
// request during a read giving one more read; the window reads the last answer without waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/lecture_preference.h"

namespace {

using namespace std::chrono_literals;

// A reader that answers the values given one at a time, each held until the test lets it go.
struct LecteurRetenu {
  std::mutex m;
  std::condition_variable cv;
  std::vector<PreferenceSysteme> reponses;
  std::size_t lachees = 0;   // reads allowed to answer
  std::size_t entrees = 0;   // reads started
  PreferenceSysteme lire() {
    std::unique_lock<std::mutex> l(m);
    const std::size_t n = entrees++;
    cv.notify_all();
    cv.wait(l, [&] { return lachees > n; });
    return reponses.at(n);
  }
  void lacher() {
    std::lock_guard<std::mutex> l(m);
    ++lachees;
    cv.notify_all();
  }
  bool attendre_entrees(std::size_t n) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, 60s, [&] { return entrees >= n; });
  }
};

// Waits (generously) for `n` reads to have ended.
bool attendre_lectures(const LecturePreference& p, std::uint64_t n) {
  const auto fin = std::chrono::steady_clock::now() + 60s;
  while (p.lectures() < n)
    if (std::chrono::steady_clock::now() > fin) return false;
    else std::this_thread::yield();
  return true;
}

}  // namespace

TEST(LecturePreference, DemandesEtReponses) {
  LecteurRetenu lecteur;
  lecteur.reponses = {PreferenceSysteme::Sombre, PreferenceSysteme::Claire, PreferenceSysteme::Sombre};
  int reveils = 0;
  std::mutex m_reveils;
  LecturePreference p([&] { return lecteur.lire(); },
                      [&] {
                        std::lock_guard<std::mutex> l(m_reveils);
                        ++reveils;
                      });
  EXPECT_EQ(p.valeur(), PreferenceSysteme::Aucune);
  EXPECT_FALSE(p.attendre_premiere(0ms));
  p.demander();
  ASSERT_TRUE(lecteur.attendre_entrees(1));
  EXPECT_EQ(p.lectures(), 0u) << "the window does not wait for the read";
  lecteur.lacher();
  EXPECT_TRUE(p.attendre_premiere(60s));
  EXPECT_EQ(p.valeur(), PreferenceSysteme::Sombre);

  // Two requests during a read: one more read after it, not two.
  p.demander();
  ASSERT_TRUE(lecteur.attendre_entrees(2));
  p.demander();
  p.demander();
  lecteur.lacher();
  ASSERT_TRUE(lecteur.attendre_entrees(3));
  EXPECT_EQ(p.valeur(), PreferenceSysteme::Claire);
  lecteur.lacher();
  ASSERT_TRUE(attendre_lectures(p, 3));
  EXPECT_EQ(p.valeur(), PreferenceSysteme::Sombre);
  {
    std::lock_guard<std::mutex> l(lecteur.m);
    EXPECT_EQ(lecteur.entrees, 3u);
  }
  std::lock_guard<std::mutex> l(m_reveils);
  EXPECT_EQ(reveils, 3) << "the window is woken after each read";
}

// Destroyed while a read runs: it waits for it, and reads no more.
TEST(LecturePreference, FinPendantUneLecture) {
  LecteurRetenu lecteur;
  lecteur.reponses = {PreferenceSysteme::Sombre, PreferenceSysteme::Claire};
  std::thread lacheur;
  {
    LecturePreference p([&] { return lecteur.lire(); });
    p.demander();
    ASSERT_TRUE(lecteur.attendre_entrees(1));
    p.demander();  // asked again, then the window closes
    const auto etat = p.etat();
    const auto relire = [etat] {
      std::lock_guard<std::mutex> l(etat->verrou);
      return etat->relire;
    };
    ASSERT_TRUE(relire());
    // The read under way ends once the closing has taken the second request back (while the first read
    // is held, nothing else takes it).
    lacheur = std::thread([&lecteur, relire] {
      const auto fin = std::chrono::steady_clock::now() + 60s;
      while (relire() && std::chrono::steady_clock::now() < fin) std::this_thread::yield();
      lecteur.lacher();
    });
  }
  lacheur.join();
  std::lock_guard<std::mutex> l(lecteur.m);
  EXPECT_EQ(lecteur.entrees, 1u);
}
