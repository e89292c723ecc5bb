/*
 * Checks base64 encoding and decoding against known pairs, both ways, including empty input and
 * bytes above 127.
 */
#include <gtest/gtest.h>

#include "commun/base64.h"

TEST(Base64, AllerRetour) {
  auto octets = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  struct Cas {
    std::string octets;
    std::string texte;
  };
  std::vector<Cas> cas = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xff\xfe", "//4="}};
  for (const auto& c : cas) {
    EXPECT_EQ(en_base64(octets(c.octets)), c.texte);
    auto d = depuis_base64(c.texte);
    ASSERT_TRUE(d.has_value()) << c.texte;
    EXPECT_EQ(std::string(d->begin(), d->end()), c.octets);
  }
  // Text with missing or extra padding, a trailing space, or the URL-safe letters '-' and '_' must
  // be refused.
  for (const char* faux : {"Zg", "Zg=", "Z===", "Zm9v ", "Zm-v", "_w=="}) EXPECT_FALSE(depuis_base64(faux)) << faux;
}
