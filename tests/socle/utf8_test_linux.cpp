#include <gtest/gtest.h>

#include <string>

#include "socle/utf8.h"
#include "support/zone_reservee.h"

// A text of 2^32 + 1 bytes is not read as a text of 1 byte (which would cut "é" in two).
TEST(Utf8, LongueurAuDelaDe4Gio) {
  kvt_test::ZoneReservee zone(kvt_test::quatre_gio + 1);
  ASSERT_TRUE(zone.valide());
  const std::string debut = "\xC3\xA9t\xC3\xA9";
  debut.copy(zone.octets, debut.size());
  EXPECT_EQ(premiers_caracteres(zone.vue(), 2), "\xC3\xA9t");
}
