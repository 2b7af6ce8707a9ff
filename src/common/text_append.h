// Numbers written as printf's %d and %0NX would write them, for output of many rows where a
// printf call per field would cost more than the rest of the work.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace visograft {

// Room enough for one number of either kind.
inline constexpr size_t kNumberChars = 12;

// As "%d", at at; gives the end of what was written.
inline char* PutDecimal(char* at, int value) { return std::to_chars(at, at + kNumberChars, value).ptr; }

// As "%0<minDigits>X" (minDigits at most 8): upper-case hex, zeros in front up to minDigits, more
// digits when needed; gives the end of what was written.
inline char* PutHex(char* at, uint32_t value, int minDigits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  int digits = 1;
  while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
  if (digits < minDigits) digits = minDigits;
  for (int i = digits - 1; i >= 0; --i, value >>= 4) at[i] = kHex[value & 15];
  return at + digits;
}

inline void AppendDecimal(std::string& text, int value) {
  char digits[kNumberChars];
  text.append(digits, PutDecimal(digits, value));
}

inline void AppendHex(std::string& text, uint32_t value, int minDigits) {
  char digits[kNumberChars];
  text.append(digits, PutHex(digits, value, minDigits));
}

}  // namespace visograft
