/*
 * Checks chiffrer_aead and dechiffrer_aead against ChaCha20-Poly1305 (IETF) with no additional
 * data. The output is the ciphertext followed by a 16-byte tag. Decryption takes both and must
 * refuse any change to the bytes, nonce, key or length.
 */
#include "reseau/aead.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// The frames must stay what libsodium's ChaCha20-Poly1305 (IETF) makes of them: the same bytes both
// ways, for every length.
TEST(Aead, MemesOctetsQueLibsodium) {
  // libsodium must be initialised before use; sodium_init returns 0, or 1 when already
  // initialised, and -1 on failure.
  ASSERT_GE(sodium_init(), 0);
  unsigned char cle[32];
  for (int i = 0; i < 32; ++i) cle[i] = static_cast<unsigned char>(3 * i + 1);
  NonceAead nonce{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7};
  // The lengths fall on each side of 64 (ChaCha20's block size), 1024 and 1 MiB, plus an empty
  // plaintext, which still gets its tag.
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                        std::size_t{1023}, std::size_t{1024}, std::size_t{4096}, std::size_t{1 << 20},
                        std::size_t{(1 << 20) + 1}}) {
    SCOPED_TRACE(n);
    std::vector<unsigned char> clair(n);
    for (std::size_t i = 0; i < n; ++i) clair[i] = static_cast<unsigned char>(i * 31 + 5);
    std::vector<unsigned char> attendu(n + 16);
    unsigned long long longueur = 0;
    // The reference frame is made with no additional data and no secret nonce, giving n + 16 bytes
    // out.
    ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_encrypt(attendu.data(), &longueur, clair.data(), n, nullptr, 0,
                                                        nullptr, nonce.data(), cle),
              0);
    std::vector<unsigned char> chiffre(n + 16);
    ASSERT_TRUE(chiffrer_aead(chiffre.data(), clair.data(), n, nonce, cle));
    EXPECT_EQ(chiffre, attendu);
    // In place, as the frames are built.
    std::vector<unsigned char> sur_place = clair;
    sur_place.resize(n + 16);
    ASSERT_TRUE(chiffrer_aead(sur_place.data(), sur_place.data(), n, nonce, cle));
    EXPECT_EQ(sur_place, attendu);

    // Decryption gets the whole frame, tag included, and writes the plaintext into a buffer one
    // byte longer, which is then cut back to n.
    std::vector<unsigned char> retour(n + 1);
    ASSERT_TRUE(dechiffrer_aead(retour.data(), attendu.data(), attendu.size(), nonce, cle));
    retour.resize(n);
    EXPECT_EQ(retour, clair);
  }
}

// Bytes made by another implementation (Python's cryptography) for the key and nonce of RFC 8439's
// example: each build puts the same bytes on the wire (longer frames, which OpenSSL takes on Linux, are
// held against libsodium above).
TEST(Aead, VecteursConnus) {
  unsigned char cle[32];
  for (int i = 0; i < 32; ++i) cle[i] = static_cast<unsigned char>(0x80 + i);
  const NonceAead nonce{7, 0, 0, 0, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
  std::string cent;
  // The 100 bytes follow (7i + 3) mod 256: 3, 10, 17, and so on.
  for (int i = 0; i < 100; ++i) cent.push_back(static_cast<char>((i * 7 + 3) % 256));
  struct Cas {
    std::string clair;
    std::string attendu;  // ciphertext then tag, in hexadecimal
  };
  const std::vector<Cas> cas = {
      {"", "a0784d7a4716f3feb4f64e7f4b39bf04"},
      {"{\"t\":\"bonjour\"}", "e4599d7f3bdf22d57b88e08e44a3774675ae0c0a56509b012a011423632e65"},
      {cent,
       "9c71f8451edb6d8e2ea0c6ab61df6fc2b2ba09b78697f37a76386947924cd679ad743ac05388533fa3f89b3fcde517a4265ed306d11f10c"
       "beb361c6fb616aee53f7b15879dff03581768d7d359784c54bde1008cd3f55c854c92d52bbcca2c53ff2c0a2d9d1c1a95a11186d42ac73e"
       "48ecab1920"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.clair.size());
    // Ciphertext plus tag: the 15-byte JSON gives 31 bytes, or 62 hex digits, and the empty text
    // gives only the tag's 32 digits.
    std::vector<unsigned char> chiffre(c.clair.size() + taille_tag_aead);
    ASSERT_TRUE(chiffrer_aead(chiffre.data(), reinterpret_cast<const unsigned char*>(c.clair.data()), c.clair.size(),
                              nonce, cle));
    std::string hexa;
    // Each byte is written high nibble first, then low nibble, as lowercase hex digits.
    for (unsigned char o : chiffre) hexa += "0123456789abcdef"[o >> 4], hexa += "0123456789abcdef"[o & 15];
    EXPECT_EQ(hexa, c.attendu);
    std::vector<unsigned char> retour(c.clair.size() + 1);
    ASSERT_TRUE(dechiffrer_aead(retour.data(), chiffre.data(), chiffre.size(), nonce, cle));
    EXPECT_EQ(std::string(retour.begin(), retour.begin() + static_cast<std::ptrdiff_t>(c.clair.size())), c.clair);
  }
}

// Short frames and long ones (each build may take them through different code).
TEST(Aead, CeQuiNeSAuthentifiePas) {
  // Only the first key byte is 9 and the others are zero; the other key differs in its last byte
  // only.
  unsigned char cle[32] = {9};
  const NonceAead nonce{};
  for (const std::string& texte : {std::string("{\"t\":\"bonjour\"}"), std::string(2000, 'x')}) {
    SCOPED_TRACE(texte.size());
    std::vector<unsigned char> chiffre(texte.size() + 16);
    ASSERT_TRUE(chiffrer_aead(chiffre.data(), reinterpret_cast<const unsigned char*>(texte.data()), texte.size(),
                              nonce, cle));
    struct Cas {
      std::string nom;
      std::size_t octet;  // flipped, or npos
      bool autre_nonce;
      bool autre_cle;
      std::size_t longueur;
    };
    const std::size_t n = chiffre.size();
    // Each of these must fail: flipping one ciphertext byte or the tag's last byte, changing the
    // nonce or the key, dropping the last tag byte, or giving 15 bytes, one short of a tag.
    const std::vector<Cas> cas = {
        {"octet du texte", 3, false, false, n},     {"octet du tag", n - 1, false, false, n},
        {"autre compteur", std::string::npos, true, false, n},
        {"autre clé", std::string::npos, false, true, n},
        {"tag coupé", std::string::npos, false, false, n - 1},
        {"plus court qu'un tag", std::string::npos, false, false, 15},
    };
    for (const auto& c : cas) {
      SCOPED_TRACE(c.nom);
      auto altere = chiffre;
      if (c.octet != std::string::npos) altere[c.octet] ^= 0x01;
      NonceAead autre = nonce;
      // The nonce starts as all zeros, so setting its last byte to 1 makes a different nonce.
      if (c.autre_nonce) autre[11] = 1;
      unsigned char autre_cle[32] = {9};
      if (c.autre_cle) autre_cle[31] = 1;
      std::vector<unsigned char> sortie(n);
      EXPECT_FALSE(dechiffrer_aead(sortie.data(), altere.data(), c.longueur, autre, c.autre_cle ? autre_cle : cle));
    }
  }
}

}  // namespace
