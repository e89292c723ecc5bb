// The system's light or dark preference, read on a worker so that the window never waits for it: the shell
// asks at start and each time the window gets the focus back, and reads the last answer every frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/apparence.h"

struct LecturePreference {
  // `lire` runs on the worker; `reveil`, when set, is called there after each read (it wakes the window).
  explicit LecturePreference(std::function<PreferenceSysteme()> lire, std::function<void()> reveil = {});
  // Waits for the read under way.
  ~LecturePreference();
  LecturePreference(const LecturePreference&) = delete;
  LecturePreference& operator=(const LecturePreference&) = delete;

  // Starts a read; when one is under way, it reads once more after it.
  void demander();
  // The last answer (Aucune before the first one) and the number of reads ended.
  PreferenceSysteme valeur() const;
  std::uint64_t lectures() const;
  // Waits until a first read has ended, at most `delai`; true when it has.
  bool attendre_premiere(std::chrono::milliseconds delai) const;

  struct Etat {
    mutable std::mutex verrou;
    mutable std::condition_variable lue;
    PreferenceSysteme valeur = PreferenceSysteme::Aucune;
    std::uint64_t lectures = 0;
    bool en_cours = false;
    bool relire = false;  // one more read asked after the one under way (the end of the object takes it back)
  };
  // The shared state, which outlives the object while its worker runs.
  std::shared_ptr<const Etat> etat() const { return etat_; }

 private:
  std::function<PreferenceSysteme()> lire_;
  std::function<void()> reveil_;
  std::shared_ptr<Etat> etat_ = std::make_shared<Etat>();
  std::thread fil_;
};
