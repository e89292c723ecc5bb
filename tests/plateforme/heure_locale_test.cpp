/*
 * With TZ set to UTC, heure_locale("%Y-%m-%d") must give ten characters, digits with dashes at
 * positions 4 and 7, no earlier than 2024; an empty format gives empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "plateforme/heure_locale.h"
#include "support/support.h"

TEST(HeureLocale, FormeDeLaDate) {
  kvt_test::VariableTemporaire fuseau("TZ", "UTC");
  const std::string date = heure_locale("%Y-%m-%d");
  ASSERT_EQ(date.size(), 10u);
  for (std::size_t i = 0; i < date.size(); ++i) {
    if (i == 4 || i == 7)
      EXPECT_EQ(date[i], '-');
    else
      EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << date;
  }
  EXPECT_GE(date.substr(0, 4), "2024");
  EXPECT_EQ(heure_locale(""), "");
}
