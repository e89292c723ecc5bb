#include "commun/empreinte.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <sodium.h>

#include "commun/chemins.h"
#include "plateforme/systeme.h"

namespace {

constexpr std::size_t taille_bloc = 1 << 20;

// The C library picks its SIMD variant on first use through a plain global; make that first use happen
// once, inside the thread-safe start of a local static, before threads hash side by side.
void choisir_variante_blake3() {
  static const bool choisie = [] {
    blake3_hasher h;
    blake3_hasher_init(&h);
    unsigned char sortie[1];
    blake3_hasher_finalize(&h, sortie, sizeof sortie);
    return true;
  }();
  (void)choisie;
}

}  // namespace

HacheurBlake3::HacheurBlake3() {
  choisir_variante_blake3();
  blake3_hasher_init(&etat_);
}

HacheurBlake3 HacheurBlake3::pour_derivation(std::string_view contexte) {
  HacheurBlake3 h;
  blake3_hasher_init_derive_key_raw(&h.etat_, contexte.data(), contexte.size());
  return h;
}

HacheurBlake3::HacheurBlake3(HacheurBlake3&& autre) noexcept : etat_(autre.etat_) {
  sodium_memzero(&autre.etat_, sizeof autre.etat_);
  blake3_hasher_init(&autre.etat_);
}

HacheurBlake3::~HacheurBlake3() { sodium_memzero(&etat_, sizeof etat_); }

void HacheurBlake3::ajouter(std::span<const unsigned char> octets) {
  blake3_hasher_update(&etat_, octets.data(), octets.size());
}

void HacheurBlake3::ajouter(std::string_view octets) { blake3_hasher_update(&etat_, octets.data(), octets.size()); }

Empreinte HacheurBlake3::empreinte() const {
  Empreinte e;
  blake3_hasher_finalize(&etat_, e.data(), e.size());
  return e;
}

void HacheurBlake3::empreinte_dans(std::span<unsigned char> sortie) const {
  blake3_hasher_finalize(&etat_, sortie.data(), sortie.size());
}

std::string HacheurBlake3::empreinte_hex() const { return en_hex(empreinte()); }

std::string en_hex(std::span<const unsigned char> octets) {
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string texte;
  texte.reserve(octets.size() * 2);
  for (unsigned char o : octets) {
    texte.push_back(chiffres[o >> 4]);
    texte.push_back(chiffres[o & 0x0F]);
  }
  return texte;
}

std::string empreinte_hex(std::span<const unsigned char> octets) {
  HacheurBlake3 h;
  h.ajouter(octets);
  return h.empreinte_hex();
}

std::string empreinte_hex(std::string_view octets) {
  HacheurBlake3 h;
  h.ajouter(octets);
  return h.empreinte_hex();
}

Resultat<std::string> empreinte_fichier(const std::filesystem::path& chemin) {
  auto echec = [&] {
    int code = errno != 0 ? errno : EIO;
    return Erreur{fmt::format("Lecture impossible ({}) : {}", texte_chemin(chemin), erreur_systeme(code))};
  };
  errno = 0;
  std::ifstream fichier(chemin, std::ios::binary);
  if (!fichier) return echec();
  auto tampon = std::make_unique<char[]>(taille_bloc);
  HacheurBlake3 h;
  for (;;) {
    errno = 0;
    fichier.read(tampon.get(), taille_bloc);
    std::streamsize lus = fichier.gcount();
    if (lus > 0) h.ajouter(std::string_view(tampon.get(), static_cast<std::size_t>(lus)));
    if (fichier.eof()) break;
    if (!fichier) return echec();
  }
  return h.empreinte_hex();
}

CleSecrete deriver_cle_blake3(std::string_view contexte, std::span<const unsigned char> matiere) {
  HacheurBlake3 h = HacheurBlake3::pour_derivation(contexte);
  h.ajouter(matiere);
  CleSecrete cle;
  h.empreinte_dans(cle.octets);
  return cle;
}
