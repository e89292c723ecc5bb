#include <gtest/gtest.h>

#include <string>

#include "commun/texte.h"
#include "socle/utf8.h"
#include "support/zone_reservee.h"

// Lengths past 4 GiB are read whole: none is cut to its low 32 bits (58 bytes here) or read as negative.
TEST(Texte, LongueursAuDelaDe4Gio) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer note chaque octet lu : 4 Gio lus en demanderaient 16 de mémoire";
#endif
  kvt_test::ZoneReservee zone(kvt_test::quatre_gio + 58);
  ASSERT_TRUE(zone.valide());
  const std::string debut = "2024-05-01T14:30:00";
  debut.copy(zone.octets, debut.size());

  // The only invalid byte lies past 4 GiB.
  zone.octets[zone.taille - 1] = '\xFF';
  EXPECT_FALSE(utf8_valide(zone.vue()));
  std::size_t i = zone.taille - 2;
  EXPECT_EQ(lire_point_utf8(zone.vue(), i), 0);
  EXPECT_EQ(lire_point_utf8(zone.vue(), i), -1);
  EXPECT_EQ(i, zone.taille);
  // 2^32 - 2 bytes: negative as a 32-bit length.
  EXPECT_EQ(date_affichage(std::string_view(zone.octets, kvt_test::quatre_gio - 2)), "2024-05-01 14:30");
}
