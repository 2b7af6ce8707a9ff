#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "common/text_append.h"

namespace visograft {
namespace {

// The appenders stand in for printf in output whose every byte is fixed: they must write what it writes.
TEST(TextAppend, WritesWhatPrintfWrites) {
  for (int value : {0, 7, -7, 10, 255, 1280, INT_MAX, INT_MIN}) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d", value);
    std::string text = "x";
    AppendDecimal(text, value);
    EXPECT_EQ(text, std::string("x") + expected);
  }
  for (uint32_t value : {0u, 0x9u, 0xA8u, 0x100u, 0x80012345u, 0xFFFFFFFFu}) {
    for (int digits : {2, 8}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%0*X", digits, value);
      std::string text;
      AppendHex(text, value, digits);
      EXPECT_EQ(text, expected) << value << " " << digits;
    }
  }
}

}  // namespace
}  // namespace visograft
