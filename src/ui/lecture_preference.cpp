/*
 * Runs the system preference read on a worker thread and keeps its last answer in one shared Etat
 * guarded by one mutex. demander starts a worker, or, when one is running, sets relire so that the
 * worker loops once more. valeur, lectures and attendre_premiere read the Etat under the same
 * lock.
 */
#include "ui/lecture_preference.h"

#include <system_error>
#include <utility>

namespace {

// The worker gets its own copies of the shared pointer and of both functions, so the Etat stays
// alive even if the object ends first. Each pass stores the answer, counts it and takes relire.
// en_cours stays true only when another pass follows.
void lire_tant_que_demande(const std::shared_ptr<LecturePreference::Etat>& etat,
                           const std::function<PreferenceSysteme()>& lire, const std::function<void()>& reveil) {
  for (;;) {
    const PreferenceSysteme p = lire();
    bool encore = false;
    {
      std::lock_guard<std::mutex> l(etat->verrou);
      etat->valeur = p;
      ++etat->lectures;
      encore = std::exchange(etat->relire, false);
      etat->en_cours = encore;
    }
    etat->lue.notify_all();
    if (reveil) reveil();
    if (!encore) return;
  }
}

}  // namespace

LecturePreference::LecturePreference(std::function<PreferenceSysteme()> lire, std::function<void()> reveil)
    : lire_(std::move(lire)), reveil_(std::move(reveil)) {}

// Clearing relire limits the worker to the pass under way, so the join below waits for one read at
// most.
LecturePreference::~LecturePreference() {
  {
    std::lock_guard<std::mutex> l(etat_->verrou);
    etat_->relire = false;
  }
  if (fil_.joinable()) fil_.join();
}

void LecturePreference::demander() {
  std::lock_guard<std::mutex> l(etat_->verrou);
  if (etat_->en_cours) {
    etat_->relire = true;
    return;
  }
  // The worker of the last read has ended (it leaves `en_cours` last): joining it does not wait.
  if (fil_.joinable()) fil_.join();
  etat_->en_cours = true;
  try {
    fil_ = std::thread(lire_tant_que_demande, etat_, lire_, reveil_);
  } catch (const std::system_error&) {
    etat_->en_cours = false;  // no thread: the last answer stays
  }
}

PreferenceSysteme LecturePreference::valeur() const {
  std::lock_guard<std::mutex> l(etat_->verrou);
  return etat_->valeur;
}

std::uint64_t LecturePreference::lectures() const {
  std::lock_guard<std::mutex> l(etat_->verrou);
  return etat_->lectures;
}

bool LecturePreference::attendre_premiere(std::chrono::milliseconds delai) const {
  std::unique_lock<std::mutex> l(etat_->verrou);
  // The predicate guards against spurious wakeups, and it returns true at once when a read has
  // already ended.
  return etat_->lue.wait_for(l, delai, [&] { return etat_->lectures > 0; });
}
