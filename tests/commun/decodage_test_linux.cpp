#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include "commun/cp850.h"

// ICU's converters need its data library, which only the Linux build has.
TEST(Decodage, TablePage850CommeICU) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("ibm-850", &e);
  ASSERT_TRUE(U_SUCCESS(e)) << u_errorName(e);
  for (int o = 0x80; o <= 0xFF; ++o) {
    SCOPED_TRACE(o);
    char octet = static_cast<char>(o);
    UChar point[4];
    e = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(conv, point, 4, &octet, 1, &e);
    ASSERT_TRUE(U_SUCCESS(e));
    ASSERT_EQ(n, 1);
    EXPECT_EQ(cp850_vers_unicode(static_cast<unsigned char>(o)), static_cast<char32_t>(point[0]));
  }
  ucnv_close(conv);
}
