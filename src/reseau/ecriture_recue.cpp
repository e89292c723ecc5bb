#include "reseau/ecriture_recue.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "commun/atelier.h"
#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/systeme.h"

namespace fs = std::filesystem;

namespace {

// Bytes of data handed over and not yet written, beyond which the receiving thread waits.
constexpr std::size_t octets_en_file_max = 32 * 1024 * 1024;
// Small files handed over and not yet named, at most: their buffers come back for the next ones
// instead of fresh memory.
constexpr std::uint64_t petits_en_file_max = 1024;
// Files up to this size are hashed by the writing thread itself.
constexpr std::uint64_t taille_hachage_ici = 1024 * 1024;
// Orders that wake the threads: any large one, else one in so many.
constexpr std::size_t octets_reveil = 64 * 1024;
constexpr std::uint64_t ordres_par_reveil = 64;
constexpr auto attente_max = std::chrono::milliseconds(2);
constexpr int regards_avant_sommeil = 5;
// Small files received are handed over to the threads that write them this many at a time, or once
// they hold this many bytes.
constexpr std::size_t petits_par_lot = 16;
constexpr std::size_t octets_par_lot = 256 * 1024;
// Free buffers taken at once for the receiving thread.
constexpr std::size_t libres_par_prise = 64;
// Free buffers kept by the receiving thread (those of the small files done among them), in bytes at most.
constexpr std::size_t octets_libres_pris_max = 16 * 1024 * 1024;
// Files announced this small are held whole and written side by side; one that grows past the
// second size goes on as a large one.
constexpr std::uint64_t taille_petit_annonce = 256 * 1024;
constexpr std::size_t taille_petit_max = 1024 * 1024;
// Small files a thread for small files takes at once, at most.
constexpr std::size_t petits_par_prise = 16;
// Small files written (and closed) and waiting for their turn to take their names, at most: a file
// slow to write holds the other threads back only once this many wait behind it.
constexpr std::size_t petits_ecrits_max = 512;
// Small files a thread looks through for one of a folder that no other thread has in hand.
constexpr std::size_t petits_regardes_max = 512;

// The folder part of a path's text (either separator on Windows).
std::basic_string_view<fs::path::value_type> partie_dossier(const fs::path& chemin) {
  static constexpr fs::path::value_type separateurs[] = {fs::path::preferred_separator, '/', 0};
  std::basic_string_view<fs::path::value_type> texte(chemin.native());
  const auto fin = texte.find_last_of(separateurs);
  return fin == texte.npos ? texte.substr(0, 0) : texte.substr(0, fin);
}

void ajouter_une_fois(std::vector<std::string>& liste, const std::string& rel) {
  if (std::find(liste.begin(), liste.end(), rel) == liste.end()) liste.push_back(rel);
}

}  // namespace

struct EcritureRecue::EnCours {
  std::string rel;
  fs::path cible;
  double mtime = 0;
  bool hache_a_part = false;
  std::optional<HacheurBlake3> hacheur;  // a small file's, kept by the writing thread
  // Removed when dropped unfinished, unless left on purpose (a transfer cut or failed).
  std::optional<FichierPartiel> fichier;
};

EcritureRecue::EcritureRecue()
    : libres_pris_(octets_libres_pris_max),
      fil_([this] { executer_ordres(); }),
      fil_hachage_([this] { hacher_ordres(); }) {
  const std::size_t nb = fils_petits_fichiers();
  dossiers_en_main_.resize(nb);
  for (std::size_t i = 0; i < nb; ++i) fils_petits_.emplace_back([this, i] { ecrire_petits(i); });
}

EcritureRecue::~EcritureRecue() {
  transmettre_petits();
  {
    std::lock_guard<std::mutex> g(verrou_);
    arret_ = true;
  }
  ecriture_.notify_all();
  hachage_.notify_all();
  petits_cv_.notify_all();
  valides_cv_.notify_all();
  place_petits_cv_.notify_all();
  fil_.join();
  fil_hachage_.join();
  for (auto& f : fils_petits_) f.join();
}

void EcritureRecue::attendre_place(std::unique_lock<std::mutex>& l, bool petits) {
  const auto plein = [&] {
    return !echec_ && (octets_en_file_ >= octets_en_file_max || (petits && fermes_ - valides_ >= petits_en_file_max));
  };
  if (plein()) {
    attente_depot_ = true;
    ecriture_.notify_one();
    hachage_.notify_one();
    petits_cv_.notify_all();
    depot_.wait(l, [&] { return !plein(); });
    attente_depot_ = false;
  }
}

void EcritureRecue::noter_echec(std::string texte, std::uint64_t numero) {
  if (echec_ && numero_echec_ <= numero) return;
  echec_ = std::move(texte);
  numero_echec_ = numero;
  en_echec_.store(true);
}

bool EcritureRecue::echec_avant(std::uint64_t numero) const { return echec_ && numero_echec_ < numero; }

void EcritureRecue::numeroter(const fs::path& cible, std::uint64_t& numero, std::uint64_t& attendre_avant) {
  numero = ouverts_++;
  attendre_avant = 0;
  // A file whose partial name is this target, or whose target is this file's partial name, goes before
  // or after it, never beside it: one would take the other's bytes when renamed.
  using Texte = fs::path::string_type;
  static const Texte extension = fs::path(extension_partielle).native();
  const Texte& nom = cible.native();
  const auto attendre = [&](const Texte& autre) {
    if (auto it = cibles_en_cours_.find(autre); it != cibles_en_cours_.end())
      attendre_avant = std::max(attendre_avant, it->second + 1);
  };
  attendre(nom + extension);
  if (nom.size() > extension.size() && nom.ends_with(extension)) attendre(nom.substr(0, nom.size() - extension.size()));
  auto [it, nouveau] = cibles_en_cours_.try_emplace(nom, numero);
  if (!nouveau) attendre_avant = std::max(attendre_avant, it->second + 1);
  it->second = numero;
}

void EcritureRecue::deposer(Ordre ordre) {
  bool reveiller = false;
  {
    std::unique_lock<std::mutex> l(verrou_);
    attendre_place(l, false);
    // Small orders wake the threads a few at a time; they look for work on their own meanwhile.
    reveiller = ordre.taille >= octets_reveil || deposes_ % ordres_par_reveil == 0 || ecriture_endormie_ ||
                hachage_endormi_;
    octets_en_file_ += ordre.taille;
    ordres_.push_back(std::move(ordre));
    ++deposes_;
  }
  if (reveiller) {
    ecriture_.notify_one();
    hachage_.notify_one();
  }
}

void EcritureRecue::ouvrir(std::string rel, fs::path cible, double mtime, std::uint64_t taille) {
  if (taille <= taille_petit_annonce) {
    // Numbered when handed over.
    petit_.emplace();
    petit_->rel = std::move(rel);
    petit_->cible = std::move(cible);
    petit_->mtime = mtime;
    return;
  }
  // The small files received before it are numbered first.
  transmettre_petits();
  std::uint64_t numero = 0, attendre_avant = 0;
  {
    std::lock_guard<std::mutex> g(verrou_);
    numeroter(cible, numero, attendre_avant);
  }
  Ordre o;
  o.genre = Ordre::Genre::Ouvrir;
  o.rel = std::move(rel);
  o.cible = std::move(cible);
  o.mtime = mtime;
  o.hache_a_part = taille > taille_hachage_ici;
  o.numero = numero;
  o.attendre_avant = attendre_avant;
  deposer(std::move(o));
}

void EcritureRecue::basculer_petit() {
  Petit p = std::move(*petit_);
  petit_.reset();
  transmettre_petits();
  {
    std::lock_guard<std::mutex> g(verrou_);
    numeroter(p.cible, p.numero, p.attendre_avant);
  }
  Ordre o;
  o.genre = Ordre::Genre::Ouvrir;
  o.rel = std::move(p.rel);
  o.cible = std::move(p.cible);
  o.mtime = p.mtime;
  o.hache_a_part = true;
  o.numero = p.numero;
  o.attendre_avant = p.attendre_avant;
  deposer(std::move(o));
  for (auto& m : p.morceaux) {
    Ordre e;
    e.genre = Ordre::Genre::Ecrire;
    e.tampon = std::move(m.tampon);
    e.debut = m.debut;
    e.taille = m.taille;
    deposer(std::move(e));
  }
}

void EcritureRecue::ecrire(std::vector<unsigned char> tampon, std::size_t debut, std::size_t taille) {
  if (petit_ && petit_->octets + taille > taille_petit_max) basculer_petit();
  if (petit_) {
    // Counted among the bytes queued once handed over.
    petit_->octets += taille;
    petit_->morceaux.push_back(Morceau{std::move(tampon), debut, taille});
    return;
  }
  Ordre o;
  o.genre = Ordre::Genre::Ecrire;
  o.tampon = std::move(tampon);
  o.debut = debut;
  o.taille = taille;
  deposer(std::move(o));
}

void EcritureRecue::soumettre_petit() {
  if (const auto dossier = partie_dossier(petit_->cible); dossier != dernier_dossier_) {
    dernier_dossier_ = dossier;
    ++rang_dossier_;
  }
  petit_->dossier = rang_dossier_;
  octets_lot_ += petit_->octets;
  lot_.push_back(std::move(*petit_));
  petit_.reset();
  if (lot_.size() >= petits_par_lot || octets_lot_ >= octets_par_lot) transmettre_petits();
}

void EcritureRecue::transmettre_petits() {
  if (lot_.empty() && !rendus_prets_.load(std::memory_order_relaxed)) return;
  bool reveiller = false;
  {
    std::unique_lock<std::mutex> l(verrou_);
    if (!lot_.empty()) attendre_place(l, true);
    for (auto& p : lot_) {
      numeroter(p.cible, p.numero, p.attendre_avant);
      ++fermes_;
      octets_en_file_ += p.octets;
      petits_.push_back(std::move(p));
    }
    reveiller = !lot_.empty() && attentes_petits_ > 0;
    std::swap(rendus_, rendus_pris_);
    rendus_prets_.store(false, std::memory_order_relaxed);
  }
  lot_.clear();
  octets_lot_ = 0;
  // One thread is woken; it wakes the next if there is more (a broadcast would hold this thread until
  // each one woken has left its wait).
  if (reveiller) petits_cv_.notify_one();
  // The small files done: their buffers serve the next ones, the rest is freed here, by the thread
  // that allocated most of it.
  for (auto& e : rendus_pris_)
    for (auto& m : e.p.morceaux) (void)libres_pris_.garder(m.tampon);
  rendus_pris_.clear();
}

void EcritureRecue::fermer(bool complet, std::string empreinte) {
  if (petit_) {
    petit_->complet = complet;
    petit_->empreinte = std::move(empreinte);
    soumettre_petit();
    return;
  }
  {
    std::lock_guard<std::mutex> g(verrou_);
    ++fermes_;
  }
  Ordre o;
  o.genre = Ordre::Genre::Fermer;
  o.complet = complet;
  o.empreinte = std::move(empreinte);
  deposer(std::move(o));
}

void EcritureRecue::interrompre() {
  if (petit_) {
    petit_->interrompu = true;
    soumettre_petit();
    return;
  }
  {
    std::lock_guard<std::mutex> g(verrou_);
    ++fermes_;
  }
  Ordre o;
  o.genre = Ordre::Genre::Interrompre;
  deposer(std::move(o));
}

std::vector<unsigned char> EcritureRecue::tampon_libre() {
  if (libres_pris_.vide()) {
    std::lock_guard<std::mutex> g(verrou_libres_);
    for (std::size_t i = 0; i < libres_par_prise && !libres_.vide(); ++i) {
      auto t = libres_.prendre();
      if (!libres_pris_.garder(t)) {
        (void)libres_.garder(t);  // it was there a moment ago: it fits again
        break;
      }
    }
  }
  return libres_pris_.prendre();
}

Resultat<void> EcritureRecue::terminer() {
  transmettre_petits();
  std::unique_lock<std::mutex> l(verrou_);
  attente_depot_ = true;
  ecriture_.notify_one();
  hachage_.notify_one();
  petits_cv_.notify_all();
  depot_.wait(l, [&] { return faits_ == deposes_ && haches_ == deposes_ && valides_ >= fermes_; });
  attente_depot_ = false;
  if (echec_) return Erreur{*echec_};
  return succes();
}

Resultat<void> EcritureRecue::echec() {
  if (!en_echec_.load()) return succes();
  std::lock_guard<std::mutex> g(verrou_);
  if (echec_) return Erreur{*echec_};
  return succes();
}

bool EcritureRecue::au_repos() {
  std::lock_guard<std::mutex> g(verrou_);
  return ecriture_endormie_ && hachage_endormi_;
}

std::size_t EcritureRecue::en_attente_d_un_fichier_avant() {
  std::lock_guard<std::mutex> g(verrou_);
  return attentes_valides_;
}

std::size_t EcritureRecue::petits_en_attente_de_place() {
  std::lock_guard<std::mutex> g(verrou_);
  return attentes_place_;
}

std::vector<std::string> EcritureRecue::abimes() {
  std::lock_guard<std::mutex> g(verrou_);
  return abimes_;
}

void EcritureRecue::garder_libre(std::vector<unsigned char> tampon) {
  std::lock_guard<std::mutex> g(verrou_libres_);
  (void)libres_.garder(tampon);
}

void EcritureRecue::retirer_faits() {
  while (!ordres_.empty() && premier_ < faits_ && premier_ < haches_) {
    Ordre& ordre = ordres_.front();
    octets_en_file_ -= ordre.taille;
    if (ordre.genre == Ordre::Genre::Ecrire) garder_libre(std::move(ordre.tampon));
    ordres_.pop_front();
    ++premier_;
  }
  if (attente_depot_) depot_.notify_one();
}

EcritureRecue::Ordre* EcritureRecue::attendre_ordre(std::unique_lock<std::mutex>& l, std::condition_variable& signal,
                                                    const std::uint64_t& faits, bool& endormi) {
  const auto pret = [&] { return arret_ || faits < deposes_; };
  for (int regards = 0;; ++regards) {
    // References to the orders stay valid while others are added or dropped.
    if (faits < deposes_) return &ordres_[faits - premier_];
    if (arret_) return nullptr;
    if (regards < regards_avant_sommeil) {
      signal.wait_for(l, attente_max, pret);
    } else {
      endormi = true;
      signal.wait(l, pret);
      endormi = false;
    }
  }
}

void EcritureRecue::executer_ordres() {
  EnCours fichier;
  std::unique_lock<std::mutex> l(verrou_);
  while (Ordre* suivant = attendre_ordre(l, ecriture_, faits_, ecriture_endormie_)) {
    Ordre& ordre = *suivant;
    const bool fin = ordre.genre == Ordre::Genre::Fermer || ordre.genre == Ordre::Genre::Interrompre;
    if (ordre.genre == Ordre::Genre::Ouvrir) {
      numero_en_cours_ = ordre.numero;
      cible_en_cours_ = ordre.cible.native();
      // Another file of the same name before it: once that one is done.
      attendre_valides(l, [&] { return arret_ || valides_ >= ordre.attendre_avant; });
    }
    // A file hashed apart is closed once all its bytes are hashed.
    if (ordre.genre == Ordre::Genre::Fermer && fichier.hache_a_part && haches_ <= faits_) {
      attente_empreinte_ = true;
      hachage_.notify_one();
      ecriture_.wait(l, [&] { return haches_ > faits_; });
      attente_empreinte_ = false;
    }
    // Files take their names in the order received.
    if (fin) attendre_valides(l, [&] { return arret_ || valides_ == numero_en_cours_; });
    const bool en_echec = echec_.has_value();
    l.unlock();
    std::optional<std::string> erreur;
    if (!en_echec) erreur = executer(ordre, fichier);
    l.lock();
    if (erreur) noter_echec(std::move(*erreur), numero_en_cours_);
    ++faits_;
    if (fin) {
      if (auto it = cibles_en_cours_.find(cible_en_cours_);
          it != cibles_en_cours_.end() && it->second == numero_en_cours_)
        cibles_en_cours_.erase(it);
      ++valides_;
      if (attentes_valides_) valides_cv_.notify_all();
      // Small files written ahead may be waiting for room until the first one left has its turn.
      if (attentes_place_) place_petits_cv_.notify_all();
      conclure_petits(l);
    }
    retirer_faits();
  }
}

template <class Pret> void EcritureRecue::attendre_valides(std::unique_lock<std::mutex>& l, Pret pret) {
  if (pret()) return;
  ++attentes_valides_;
  valides_cv_.wait(l, pret);
  --attentes_valides_;
}

// Writes, closes and hashes one small file, side by side with the other threads (lock not held);
// `dossier` is the thread's folder in hand, open for the files that follow in it.
void EcritureRecue::ecrire_petit(PetitEcrit& e, bool en_echec, DossierOuvert& dossier, fs::path& chemin_dossier) {
  const Petit& p = e.p;
  if (avant_petit) avant_petit(p.rel);
  if (!en_echec) {
    const fs::path parent = p.cible.parent_path();
    if (!dossier.valide() || parent.native() != chemin_dossier.native()) {
      dossier = DossierOuvert();
      auto ouverture = preparer_dossier(parent);
      if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture))
        e.erreur = erreur->texte;
      else
        dossier = std::move(std::get<DossierOuvert>(ouverture)), chemin_dossier = parent;
    }
    if (!e.erreur) {
      auto creation = FichierPartiel::creer_dans(dossier, p.cible.filename().native());
      if (std::holds_alternative<ErreurSysteme>(creation)) {
        // The folder may have gone since it was opened: once more after making it again.
        dossier = DossierOuvert();
        auto ouverture = preparer_dossier(parent);
        if (auto* d = std::get_if<DossierOuvert>(&ouverture)) {
          dossier = std::move(*d);
          creation = FichierPartiel::creer_dans(dossier, p.cible.filename().native());
        }
      }
      if (auto* erreur = std::get_if<ErreurSysteme>(&creation))
        e.erreur = fmt::format("{} : {}", p.rel, erreur->texte);
      else
        e.partiel.emplace(std::move(std::get<FichierPartiel>(creation)));
    }
    if (e.partiel) {
      HacheurBlake3 hacheur;
      for (const auto& m : p.morceaux) {
        const std::span<const unsigned char> octets(m.tampon.data() + m.debut, m.taille);
        hacheur.ajouter(octets);
        if (auto erreur = e.partiel->ecrire(octets)) {
          e.partiel->laisser();
          e.abime = true;
          e.erreur = fmt::format("Écriture impossible ({}) : {}", p.rel, erreur->texte);
          break;
        }
      }
      e.calculee = hacheur.empreinte_hex();
      // Data that did not reach the disk must not be taken as intact. An intact file is dated here,
      // side by side with the others: only its rename waits for its turn.
      if (!e.erreur && !p.interrompu) {
        const bool intact = p.complet && p.empreinte == e.calculee;
        if (auto erreur = intact ? e.partiel->fermer_et_dater(p.mtime) : e.partiel->fermer()) {
          e.partiel->laisser();
          e.abime = true;
          e.erreur = fmt::format("Écriture impossible ({}) : {}", p.rel, erreur->texte);
        } else {
          e.date = intact;
        }
      }
    }
  }
}

bool EcritureRecue::dossier_ailleurs(std::uint64_t dossier, std::size_t fil) const {
  for (std::size_t f = 0; f < dossiers_en_main_.size(); ++f)
    if (f != fil && dossiers_en_main_[f] == dossier) return true;
  return false;
}

std::size_t EcritureRecue::debut_prise(std::size_t fil) const {
  // Only files free to go at once are taken ahead of the first.
  const std::size_t fin = std::min(petits_.size(), petits_regardes_max);
  for (std::size_t i = 0; i < fin; ++i) {
    const Petit& p = petits_[i];
    if (!dossier_ailleurs(p.dossier, fil) && (i == 0 || valides_ >= p.attendre_avant)) return i;
  }
  return 0;
}

void EcritureRecue::ecrire_petits(std::size_t fil) {
  fs::path chemin_dossier;
  DossierOuvert dossier;
  std::vector<PetitEcrit> pris;
  std::vector<char> en_echec;
  // The first file waiting is the next to take its name: it never waits for room.
  const auto premier_attendu = [&] { return !petits_.empty() && petits_.front().numero == valides_; };
  std::unique_lock<std::mutex> l(verrou_);
  for (;;) {
    ++attentes_petits_;
    petits_cv_.wait(l, [&] { return arret_ || !petits_.empty(); });
    --attentes_petits_;
    if (petits_.empty()) return;
    const bool plein = petits_ecrits_.size() >= petits_ecrits_max;
    if (plein && !arret_ && !premier_attendu()) {
      // Enough written ahead: the files before them are under way on the other threads.
      ++attentes_place_;
      place_petits_cv_.wait(
          l, [&] { return arret_ || petits_ecrits_.size() < petits_ecrits_max || premier_attendu(); });
      --attentes_place_;
      continue;
    }
    // A few files of one folder at a time, each thread its share of those waiting: the lock is taken
    // once for them.
    const std::size_t part = std::clamp<std::size_t>(petits_.size() / fils_petits_.size(), 1, petits_par_prise);
    const std::size_t n = plein ? 1 : std::min(part, petits_ecrits_max - petits_ecrits_.size());
    const std::size_t debut = plein ? 0 : debut_prise(fil);
    pris.clear();
    en_echec.clear();
    std::size_t fin = debut;
    while (pris.size() < n && fin < petits_.size()) {
      Petit& p = petits_[fin];
      // A file that waits for another of the same name comes first in a take of its own.
      if (!pris.empty() && (valides_ < p.attendre_avant || p.dossier != pris.front().p.dossier)) break;
      pris.emplace_back().p = std::move(p);
      ++fin;
    }
    petits_.erase(petits_.begin() + static_cast<std::ptrdiff_t>(debut),
                  petits_.begin() + static_cast<std::ptrdiff_t>(fin));
    // Files left for a thread that waits: this one wakes it.
    const bool reveiller = !petits_.empty() && attentes_petits_ > 0;
    const Petit& premier = pris.front().p;
    attendre_valides(l, [&] { return arret_ || valides_ >= premier.attendre_avant; });
    dossiers_en_main_[fil] = premier.dossier;
    for (const auto& e : pris) en_echec.push_back(echec_avant(e.p.numero) || arret_);
    l.unlock();
    if (reveiller) petits_cv_.notify_one();
    for (std::size_t i = 0; i < pris.size(); ++i) ecrire_petit(pris[i], en_echec[i], dossier, chemin_dossier);
    // Their turn to take their names may have come; if not, the thread whose file comes just before
    // gives them their names. The folder is let go by conclure_petits, under this same hold.
    l.lock();
    for (auto& e : pris) {
      const std::uint64_t numero = e.p.numero;
      petits_ecrits_.emplace(numero, std::move(e));
    }
    conclure_petits(l, fil);
  }
}

void EcritureRecue::conclure_petits(std::unique_lock<std::mutex>& l, std::size_t fil) {
  const std::uint64_t avant = valides_;
  // The files whose turn has come, one after the other, renamed together while the lock is let go.
  std::vector<PetitEcrit> suite;
  std::vector<char> abandons;
  for (;;) {
    for (auto it = petits_ecrits_.find(valides_); it != petits_ecrits_.end();
         it = petits_ecrits_.find(valides_ + suite.size())) {
      // One folder per run, and none that another thread has in hand.
      const std::uint64_t d = it->second.p.dossier;
      if (dossier_ailleurs(d, fil) || (!suite.empty() && d != suite.front().p.dossier)) break;
      suite.push_back(std::move(it->second));
      petits_ecrits_.erase(it);
      // A failure before it: nothing more is written, its partial file goes.
      abandons.push_back(echec_avant(suite.back().p.numero) || arret_);
    }
    if (suite.empty()) break;
    if (fil != aucun_fil) dossiers_en_main_[fil] = suite.front().p.dossier;
    l.unlock();
    std::vector<char> intacts(suite.size(), 0);
    bool echec_ici = false;  // a file of this run failed: those after it are given up as well
    for (std::size_t i = 0; i < suite.size(); ++i) {
      PetitEcrit& e = suite[i];
      Petit& p = e.p;
      if (abandons[i] || echec_ici) {
        e.erreur.reset();
        e.abime = false;
      } else if (!e.erreur && e.partiel) {
        if (p.interrompu) {
          e.partiel->laisser();
          e.abime = true;
        } else if (!p.complet || p.empreinte != e.calculee) {
          e.abime = true;
        } else if (auto erreur = e.partiel->renommer(e.date ? 0 : p.mtime)) {
          e.partiel->laisser();
          e.erreur = fmt::format("{} : {}", p.rel, erreur->texte);
        } else {
          intacts[i] = 1;
        }
      }
      if (e.erreur) echec_ici = true;
      e.partiel.reset();
    }
    l.lock();
    for (std::size_t i = 0; i < suite.size(); ++i) {
      PetitEcrit& e = suite[i];
      Petit& p = e.p;
      if (e.erreur) noter_echec(std::move(*e.erreur), p.numero);
      if (e.abime) ajouter_une_fois(abimes_, p.rel);
      // Sent again intact (a retry through a shadow copy): no longer damaged.
      if (intacts[i]) std::erase(abimes_, p.rel);
      if (auto c = cibles_en_cours_.find(p.cible.native()); c != cibles_en_cours_.end() && c->second == p.numero)
        cibles_en_cours_.erase(c);
      octets_en_file_ -= p.octets;
      ++valides_;
      rendus_.push_back(std::move(e));
    }
    rendus_prets_.store(true, std::memory_order_relaxed);
    suite.clear();
    abandons.clear();
  }
  if (fil != aucun_fil) dossiers_en_main_[fil].reset();
  if (valides_ == avant) return;
  if (attentes_valides_) valides_cv_.notify_all();
  if (attentes_place_) place_petits_cv_.notify_all();
  if (attente_depot_) depot_.notify_one();
}

void EcritureRecue::hacher_ordres() {
  std::optional<HacheurBlake3> hacheur;
  bool a_part = false;
  std::unique_lock<std::mutex> l(verrou_);
  while (Ordre* suivant = attendre_ordre(l, hachage_, haches_, hachage_endormi_)) {
    Ordre& ordre = *suivant;
    l.unlock();
    switch (ordre.genre) {
      case Ordre::Genre::Ouvrir:
        a_part = ordre.hache_a_part;
        if (a_part) hacheur.emplace();
        break;
      case Ordre::Genre::Ecrire:
        if (a_part && hacheur)
          hacheur->ajouter(std::span<const unsigned char>(ordre.tampon.data() + ordre.debut, ordre.taille));
        break;
      case Ordre::Genre::Fermer:
        if (a_part && hacheur) ordre.calculee = hacheur->empreinte_hex();
        break;
      case Ordre::Genre::Interrompre:
        break;
    }
    l.lock();
    ++haches_;
    if (attente_empreinte_ && haches_ > faits_) ecriture_.notify_one();
    retirer_faits();
  }
}

// Runs on the writing thread; the lists it changes are taken under the lock.
std::optional<std::string> EcritureRecue::executer(Ordre& ordre, EnCours& f) {
  auto abime = [&](const std::string& rel) {
    std::lock_guard<std::mutex> g(verrou_);
    ajouter_une_fois(abimes_, rel);
  };
  switch (ordre.genre) {
    case Ordre::Genre::Ouvrir: {
      f.fichier.reset();
      f.rel = std::move(ordre.rel);
      f.cible = std::move(ordre.cible);
      f.mtime = ordre.mtime;
      f.hache_a_part = ordre.hache_a_part;
      if (f.hache_a_part)
        f.hacheur.reset();
      else
        f.hacheur.emplace();
      // Files come folder by folder: the folder of the previous file, open, usually serves again.
      const fs::path parent = f.cible.parent_path();
      auto preparer_parent = [&]() -> std::optional<std::string> {
        dossier_parent_ = DossierOuvert();
        auto ouverture = preparer_dossier(parent);
        if (auto* e = std::get_if<ErreurSysteme>(&ouverture)) return e->texte;
        dossier_parent_ = std::move(std::get<DossierOuvert>(ouverture));
        dernier_parent_ = parent;
        return std::nullopt;
      };
      if (!dossier_parent_.valide() || parent.native() != dernier_parent_.native())
        if (auto e = preparer_parent()) return e;
      auto ouverture = FichierPartiel::creer_dans(dossier_parent_, f.cible.filename().native());
      if (std::holds_alternative<ErreurSysteme>(ouverture)) {
        // The folder may have gone since it was opened: once more after making it again.
        if (auto e = preparer_parent()) return e;
        ouverture = FichierPartiel::creer_dans(dossier_parent_, f.cible.filename().native());
      }
      if (auto* e = std::get_if<ErreurSysteme>(&ouverture)) return fmt::format("{} : {}", f.rel, e->texte);
      f.fichier.emplace(std::move(std::get<FichierPartiel>(ouverture)));
      return std::nullopt;
    }
    case Ordre::Genre::Ecrire: {
      if (!f.fichier) return std::nullopt;
      const std::span<const unsigned char> octets(ordre.tampon.data() + ordre.debut, ordre.taille);
      if (f.hacheur) f.hacheur->ajouter(octets);
      if (auto e = f.fichier->ecrire(octets)) {
        f.fichier->laisser();
        abime(f.rel);
        return fmt::format("Écriture impossible ({}) : {}", f.rel, e->texte);
      }
      return std::nullopt;
    }
    case Ordre::Genre::Interrompre:
      if (f.fichier) f.fichier->laisser();
      f.fichier.reset();
      abime(f.rel);
      return std::nullopt;
    case Ordre::Genre::Fermer:
      break;
  }
  if (!f.fichier) return std::nullopt;
  // Taken from the file in progress: removed on the way out unless left or renamed.
  FichierPartiel partiel = std::move(*f.fichier);
  f.fichier.reset();
  // Data that did not reach the disk must not be taken as intact.
  if (auto fermeture = partiel.fermer()) {
    partiel.laisser();
    abime(f.rel);
    return fmt::format("Écriture impossible ({}) : {}", f.rel, fermeture->texte);
  }
  const std::string calculee = f.hacheur ? f.hacheur->empreinte_hex() : ordre.calculee;
  if (!ordre.complet || ordre.empreinte != calculee) {
    abime(f.rel);
    return std::nullopt;
  }
  if (auto erreur = partiel.renommer(f.mtime)) {
    partiel.laisser();
    return fmt::format("{} : {}", f.rel, erreur->texte);
  }
  // Sent again intact (a retry through a shadow copy): no longer damaged.
  std::lock_guard<std::mutex> g(verrou_);
  std::erase(abimes_, f.rel);
  return std::nullopt;
}
