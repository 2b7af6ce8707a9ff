#include "common/printable.h"

#include <gtest/gtest.h>

namespace visograft {
namespace {

TEST(PrintableName, ControlCharactersAndBrokenUtf8AreEscapedAndTextStays) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"GAME.pj", "GAME.pj"},
      {"Ünïcödé 名前.pj", "Ünïcödé 名前.pj"},
      {"\x1b[2J\r\nforged\t", "\\x1B[2J\\r\\nforged\\t"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"back\\slash", "back\\\\slash"},
      {"del\x7f", "del\\x7F"},
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},  // a C1 control (CSI) in UTF-8
      {"\x9b" "31m", "\\x9B31m"},           // the same as a single byte
      {"\xc3", "\\xC3"},                    // a sequence cut short
      {"\xc0\xaf", "\\xC0\\xAF"},           // an overlong form
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(PrintableName(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace visograft
