// Files of a reception written on threads of their own while the receiving thread decrypts what
// follows: each file is written under a partial name, hashed (a large one on another thread, from the
// same buffers), and given its final name only when it ends complete with the digest the old PC
// announced. Small files are held whole, then written side by side on a few threads; every file takes
// its final name, or is given up, in the order received.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "commun/reserve_tampons.h"
#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichier_partiel.h"
#include "socle/resultat.h"

class EcritureRecue {
 public:
  EcritureRecue();
  ~EcritureRecue();  // stops; what terminer() has not waited for may be left unwritten
  EcritureRecue(const EcritureRecue&) = delete;
  EcritureRecue& operator=(const EcritureRecue&) = delete;

  // A file starts; `cible` is its final path, `rel` its name in the lists, `taille` the size announced.
  void ouvrir(std::string rel, std::filesystem::path cible, double mtime, std::uint64_t taille);
  // Bytes [debut, debut + taille) of the buffer, next in the file; waits while many bytes are queued.
  void ecrire(std::vector<unsigned char> tampon, std::size_t debut, std::size_t taille);
  // The file ends: intact when complete with this digest (else removed and listed damaged).
  void fermer(bool complet, std::string empreinte);
  // The transfer stopped in the middle of the file: it is listed damaged and keeps its partial name.
  void interrompre();
  // A buffer given back by an earlier write, or an empty one.
  std::vector<unsigned char> tampon_libre();
  // Small files are handed over to the threads that write them a few at a time; this hands over those
  // held now (for a pause in what arrives) and takes back the buffers of those done. terminer does it too.
  void transmettre_petits();

  // Waits until everything handed over is done. The first failure, if any; after one, nothing more is
  // written.
  Resultat<void> terminer();
  // The first failure so far, without waiting.
  Resultat<void> echec();
  // The threads of large files both asleep until an order comes (nothing for them for a while).
  bool au_repos();
  // The threads for small files waiting for room among the files written ahead of their turn.
  std::size_t petits_en_attente_de_place();
  // The threads waiting for an earlier file to have its name (one of the same name, or of a name that
  // its partial file takes) before they write theirs, or before they name it.
  std::size_t en_attente_d_un_fichier_avant();
  // Called on the thread that writes each small file, before it does, with its name in the lists; set
  // before the first file is opened (tests hold a file there).
  std::function<void(const std::string&)> avant_petit;
  // After terminer: the files listed damaged, each once, in the order they were found so.
  std::vector<std::string> abimes();

 private:
  struct Ordre {
    enum class Genre { Ouvrir, Ecrire, Fermer, Interrompre } genre = Genre::Ouvrir;
    std::string rel;
    std::filesystem::path cible;
    double mtime = 0;
    bool hache_a_part = false;  // Ouvrir: the file is hashed by the hashing thread
    std::uint64_t numero = 0;          // Ouvrir: the file's rank among the files received
    std::uint64_t attendre_avant = 0;  // Ouvrir: files to be done before this one starts
    std::vector<unsigned char> tampon;
    std::size_t debut = 0;
    std::size_t taille = 0;
    bool complet = false;
    std::string empreinte;
    std::string calculee;  // Fermer: the digest of the file's bytes, from the hashing thread
  };
  struct EnCours;
  // A small file held whole until it ends, then written by one of the threads for small files.
  struct Morceau {
    std::vector<unsigned char> tampon;
    std::size_t debut = 0;
    std::size_t taille = 0;
  };
  struct Petit {
    std::string rel;
    std::filesystem::path cible;
    double mtime = 0;
    std::uint64_t numero = 0;
    // another file of the same name, or of a name that its partial file takes, received before, is done then
    std::uint64_t attendre_avant = 0;
    std::uint64_t dossier = 0;  // its folder's rank among the runs of small files of one folder received
    std::vector<Morceau> morceaux;
    std::size_t octets = 0;
    bool interrompu = false;  // the transfer stopped in its middle: its partial file stays
    bool complet = false;
    std::string empreinte;
  };
  // A small file written, waiting for its turn to take its name or to be given up.
  struct PetitEcrit {
    Petit p;
    std::optional<FichierPartiel> partiel;
    std::optional<std::string> erreur;
    bool abime = false;
    std::string calculee;
    bool date = false;  // intact, closed and dated: only its rename is left
  };
  // This file's rank, and the rank after which it may start (a file before it of the same name, or of a
  // name that one's partial file takes); lock held.
  void numeroter(const std::filesystem::path& cible, std::uint64_t& numero, std::uint64_t& attendre_avant);
  // Waits while too many bytes are queued, or for `petits` too many small files (`l` holds the lock).
  void attendre_place(std::unique_lock<std::mutex>& l, bool petits);
  // The small file in hand grew too large: it goes through the orders, as a large one.
  void basculer_petit();
  // The small file in hand is received: it joins those held, handed over once they are enough.
  void soumettre_petit();
  // The failure of the file of that rank, kept when no earlier file failed (lock held).
  void noter_echec(std::string texte, std::uint64_t numero);
  // A file received before this one failed: this one is given up (lock held).
  bool echec_avant(std::uint64_t numero) const;
  void ecrire_petits(std::size_t fil);
  // Where the next take of the thread for small files `fil` begins in petits_: the first file of a
  // folder that no other thread has in hand, a little ahead if need be, else the first (lock held).
  std::size_t debut_prise(std::size_t fil) const;
  // Another thread than `fil` has that folder in hand (lock held).
  bool dossier_ailleurs(std::uint64_t dossier, std::size_t fil) const;
  void ecrire_petit(PetitEcrit& e, bool en_echec, DossierOuvert& dossier, std::filesystem::path& chemin_dossier);
  // Waits on valides_cv_ until `pret` holds (lock held).
  template <class Pret> void attendre_valides(std::unique_lock<std::mutex>& l, Pret pret);
  // The small files written whose turn has come take their names or are given up, in order, on the
  // calling thread (lock held; let go while they are renamed), up to one of a folder that another
  // thread has in hand: that thread names it once it lets go. They end in `rendus_`. `fil`: the
  // calling thread's rank among those for small files, if it is one of them; its folder is let go at
  // the end.
  static constexpr std::size_t aucun_fil = static_cast<std::size_t>(-1);
  void conclure_petits(std::unique_lock<std::mutex>& l, std::size_t fil = aucun_fil);

  void deposer(Ordre ordre);
  // The next order for a thread that has done `faits` of them, once there is one; absent once
  // stopped with all done. Small orders wake nobody: the threads also look every attente_max, until
  // none has come for a few looks; then they sleep (`endormi`) until an order wakes them.
  Ordre* attendre_ordre(std::unique_lock<std::mutex>& l, std::condition_variable& signal, const std::uint64_t& faits,
                        bool& endormi);
  void executer_ordres();
  void hacher_ordres();
  // Keeps a buffer for reuse, within a number of bytes.
  void garder_libre(std::vector<unsigned char> tampon);
  // Drops the orders that both threads are done with.
  void retirer_faits();
  std::optional<std::string> executer(Ordre& ordre, EnCours& fichier);

  std::mutex verrou_;
  // One signal per waiter: the writing thread (orders, or the digest of the file it closes), the
  // hashing thread (orders) and the receiving thread (room in the queue, or the end of the work).
  std::condition_variable ecriture_;
  std::condition_variable hachage_;
  std::condition_variable depot_;
  bool attente_empreinte_ = false;
  bool ecriture_endormie_ = false;
  bool hachage_endormi_ = false;
  bool attente_depot_ = false;
  std::deque<Ordre> ordres_;  // orders that a thread has still to do; the first has rank `premier_`
  std::size_t octets_en_file_ = 0;
  std::uint64_t premier_ = 0;
  std::uint64_t deposes_ = 0;
  std::uint64_t faits_ = 0;    // by the writing thread
  std::uint64_t haches_ = 0;   // by the hashing thread
  // Buffers of written bytes, for the next ones, behind a lock of their own: the receiving thread takes
  // them without waiting for the writing threads.
  std::mutex verrou_libres_;
  ReserveTampons libres_{16 * 1024 * 1024};
  std::optional<std::string> echec_;
  std::uint64_t numero_echec_ = 0;  // the rank of the file that failed
  std::vector<std::string> abimes_;
  std::filesystem::path dernier_parent_;
  DossierOuvert dossier_parent_;  // open, for the files that follow in it
  std::uint64_t numero_en_cours_ = 0;  // the writing thread's file, and its target
  std::filesystem::path::string_type cible_en_cours_;

  std::optional<Petit> petit_;  // the receiving thread's small file being received
  // Small files received and not yet handed over (numbered then), and their bytes; the receiving thread's.
  std::vector<Petit> lot_;
  std::size_t octets_lot_ = 0;
  ReserveTampons libres_pris_;  // free buffers kept for the receiving thread
  // Small files done, handed back to the receiving thread: it keeps their buffers and frees the rest (a
  // block freed on another thread than its own waits for that thread's heap).
  std::vector<PetitEcrit> rendus_;
  std::atomic<bool> rendus_prets_{false};
  std::vector<PetitEcrit> rendus_pris_;  // the receiving thread's
  std::size_t attentes_petits_ = 0;  // threads waiting for small files
  std::atomic<bool> en_echec_{false};  // echec_ is set
  std::deque<Petit> petits_;    // small files waiting for a thread
  // The folder of each thread for small files while it writes or names files in it: threads that
  // create or rename files in one folder at once wait for each other on the folder's lock.
  std::vector<std::optional<std::uint64_t>> dossiers_en_main_;
  std::filesystem::path::string_type dernier_dossier_;  // the receiving thread's last small file's folder
  std::uint64_t rang_dossier_ = 0;
  std::condition_variable petits_cv_;
  std::uint64_t ouverts_ = 0;  // files received so far, each numbered by its rank
  std::uint64_t fermes_ = 0;   // files whose end was received
  std::uint64_t valides_ = 0;  // files that took their final name or were given up, in order
  std::condition_variable valides_cv_;
  std::size_t attentes_valides_ = 0;  // threads waiting on valides_cv_
  // Small files written ahead of their turn, by rank; a thread waits for room beyond a few.
  std::map<std::uint64_t, PetitEcrit> petits_ecrits_;
  std::condition_variable place_petits_cv_;
  std::size_t attentes_place_ = 0;
  std::unordered_map<std::filesystem::path::string_type, std::uint64_t> cibles_en_cours_;

  bool arret_ = false;
  std::thread fil_;  // last: started once the fields above exist
  std::thread fil_hachage_;
  std::vector<std::thread> fils_petits_;
};
