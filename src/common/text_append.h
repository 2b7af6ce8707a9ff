// Numbers appended to a string as printf's %d and %0NX would write them, for output of many rows
// where a printf call per field would cost more than the rest of the work.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace visograft {

// As "%d".
inline void AppendDecimal(std::string& text, int value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// As "%0<minDigits>X": upper-case hex, zeros in front up to minDigits, more digits when needed.
inline void AppendHex(std::string& text, uint32_t value, int minDigits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char digits[8];
  int count = 0;
  do {
    digits[7 - count++] = kHex[value & 15];
    value >>= 4;
  } while (value != 0);
  if (count < minDigits) text.append(size_t(minDigits - count), '0');
  text.append(digits + 8 - count, digits + 8);
}

}  // namespace visograft
