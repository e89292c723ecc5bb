// Writing into a home that belongs to another user than the program's (run as root into a user's home):
// the owner of a path, and the files of the calling thread made with that owner's rights and as its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct Proprietaire {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  bool operator==(const Proprietaire&) const = default;
};

// Another user than the program's, for whom a child program runs (the program run as root for a person's
// home): demarrer_processus_pour.
struct UtilisateurEnfant {
  Proprietaire ids;
  std::filesystem::path maison;
};

// The owner of the path, links followed; absent when its metadata cannot be read, and on Windows (a
// profile's files take their rights from its folders there).
std::optional<Proprietaire> proprietaire_de(const std::filesystem::path& chemin);

// The owner of `dossier` when the program runs as another user; absent when it is the program's user's,
// when it cannot be read, and on Windows.
std::optional<Proprietaire> proprietaire_autre(const std::filesystem::path& dossier);

// Gives the folder `dossier` and everything under it to `proprietaire`. Links are given themselves, never
// followed, `dossier` included, even when one is swapped in meanwhile. What cannot be given is passed over.
void donner_arbre_a(const std::filesystem::path& dossier, const Proprietaire& proprietaire);

// For the life of the object, the calling thread alone opens, creates, renames and deletes files with the
// rights of `proprietaire` (the program's own privileges are not used) and what it creates belongs to it.
// Nothing changes without an owner, when the system refuses the change (a program that is not root), and
// on Windows. Made and dropped on the same thread.
class IdentiteFichiers {
 public:
  explicit IdentiteFichiers(const std::optional<Proprietaire>& proprietaire);
  ~IdentiteFichiers();
  IdentiteFichiers(const IdentiteFichiers&) = delete;
  IdentiteFichiers& operator=(const IdentiteFichiers&) = delete;

  // The thread now acts as the owner.
  bool active() const { return active_; }

 private:
  bool change_ = false;
  bool active_ = false;
  bool groupes_changes_ = false;
  std::uint32_t ancien_uid_ = 0;
  std::uint32_t ancien_gid_ = 0;
  std::vector<std::uint32_t> groupes_;
};
