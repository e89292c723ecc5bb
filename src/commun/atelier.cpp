#include "commun/atelier.h"

#include <algorithm>

namespace {

// Items per batch at most: few enough that the threads stay busy to the end of a list, enough that
// handing them out costs little beside a file's copy.
constexpr std::size_t lot_max = 16;
// Batches a thread looks ahead for one of a group that no other thread has in hand.
constexpr std::size_t lots_regardes_max = 64;

}  // namespace

Atelier::Atelier(std::size_t nb_fils) {
  fils_.reserve(nb_fils);
  for (std::size_t f = 0; f < nb_fils; ++f) fils_.emplace_back([this, f] { travailler(f); });
}

Atelier::~Atelier() {
  arreter();
  {
    std::lock_guard<std::mutex> g(verrou_);
    fin_ = true;
  }
  a_faire_.notify_all();
  for (auto& f : fils_) f.join();
}

void Atelier::lancer(std::size_t n, Travail travail, std::size_t avance, std::vector<std::uint32_t> groupes) {
  arreter();
  {
    std::lock_guard<std::mutex> g(verrou_);
    travail_ = std::move(travail);
    groupes_ = groupes.size() == n ? std::move(groupes) : std::vector<std::uint32_t>{};
    nombre_ = n;
    // Small lists in small batches, so that every thread has its share.
    taille_lot_ = std::clamp<std::size_t>(n / (4 * std::max<std::size_t>(fils_.size(), 1)), 1, lot_max);
    lots_ = (n + taille_lot_ - 1) / taille_lot_;
    prochain_ = 0;
    en_cours_ = 0;
    lots_faits_.assign(lots_, 0);
    lots_pris_.assign(lots_, 0);
    groupes_en_cours_.clear();
    lots_avance_ = avance == 0 ? 0 : std::max<std::size_t>(1, avance / taille_lot_);
    lot_attendu_ = 0;
    lot_reveil_ = 0;
    exception_ = nullptr;
    arret_ = false;
  }
  a_faire_.notify_all();
}

void Atelier::attendre(std::size_t i) {
  std::unique_lock<std::mutex> l(verrou_);
  const std::size_t lot = i / taille_lot_;
  if (lots_avance_ != 0 && lot > lot_attendu_) {
    lot_attendu_ = lot;
    // Threads held back by the advance are woken once half of it is free again, or at once when
    // the batch waited for is not handed out yet: waking them for each batch costs the caller more
    // than the batch. One is woken here and wakes the next: a broadcast holds the caller until every
    // thread it woke has left its wait.
    if (fils_en_attente_ > 0 && prochain_ < lots_ &&
        (!lots_pris_[lot] || lot >= lot_reveil_ + std::max<std::size_t>(1, lots_avance_ / 2))) {
      lot_reveil_ = lot;
      l.unlock();
      a_faire_.notify_one();
      l.lock();
    }
  }
  if (lots_faits_[lot] == 0) {
    appelant_attend_ = true;
    fait_.wait(l, [&] { return lots_faits_[lot] != 0; });
    appelant_attend_ = false;
  }
  if (exception_) std::rethrow_exception(exception_);
}

void Atelier::arreter() {
  std::unique_lock<std::mutex> l(verrou_);
  arret_ = true;
  prochain_ = lots_;
  appelant_attend_ = true;
  fait_.wait(l, [&] { return en_cours_ == 0; });
  appelant_attend_ = false;
}

bool Atelier::lot_a_prendre() const {
  return prochain_ < lots_ && (lots_avance_ == 0 || prochain_ <= lot_attendu_ + lots_avance_);
}

std::size_t Atelier::choisir_lot() const {
  if (groupes_.empty() || groupes_en_cours_.empty()) return prochain_;
  std::size_t fin = std::min(lots_, prochain_ + lots_regardes_max);
  if (lots_avance_ != 0) fin = std::min(fin, lot_attendu_ + lots_avance_ + 1);
  for (std::size_t lot = prochain_; lot < fin; ++lot) {
    if (lots_pris_[lot]) continue;
    const std::uint32_t groupe = groupes_[lot * taille_lot_];
    if (std::find(groupes_en_cours_.begin(), groupes_en_cours_.end(), groupe) == groupes_en_cours_.end()) return lot;
  }
  return prochain_;
}

void Atelier::travailler(std::size_t fil) {
  std::unique_lock<std::mutex> l(verrou_);
  for (;;) {
    ++fils_en_attente_;
    a_faire_.wait(l, [&] { return fin_ || lot_a_prendre(); });
    --fils_en_attente_;
    if (fin_) return;
    const std::size_t lot = choisir_lot();
    lots_pris_[lot] = 1;
    while (prochain_ < lots_ && lots_pris_[prochain_]) ++prochain_;
    const bool groupe = !groupes_.empty();
    if (groupe) groupes_en_cours_.push_back(groupes_[lot * taille_lot_]);
    ++en_cours_;
    const std::size_t debut = lot * taille_lot_;
    const std::size_t fin = std::min(debut + taille_lot_, nombre_);
    // Another batch for a thread that waits: this one wakes it.
    const bool reveiller = fils_en_attente_ > 0 && lot_a_prendre();
    l.unlock();
    if (reveiller) a_faire_.notify_one();
    std::exception_ptr exception;
    try {
      for (std::size_t i = debut; i < fin; ++i) {
        // Read without the lock: a stop seen late only does one more small item.
        if (arret_.load(std::memory_order_relaxed)) break;
        travail_(i, fil);
      }
    } catch (...) {
      exception = std::current_exception();
    }
    l.lock();
    if (exception && !exception_) exception_ = exception;
    lots_faits_[lot] = 1;
    if (groupe)
      groupes_en_cours_.erase(std::find(groupes_en_cours_.begin(), groupes_en_cours_.end(), groupes_[debut]));
    --en_cours_;
    if (appelant_attend_) fait_.notify_one();  // the caller, the only one waiting
  }
}

std::size_t fils_petits_fichiers() {
  const std::size_t processeurs = std::max(1u, std::thread::hardware_concurrency());
  return std::min<std::size_t>(4, processeurs);
}
