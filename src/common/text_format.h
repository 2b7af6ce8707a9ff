// printf-style formatting into a std::string, for the program's fixed message texts.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace visograft {

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline std::string Format(const char* pattern, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  // The text is first tried in the 512-byte stack buffer; vsnprintf returns the full length needed
  // even when it does not fit, and a negative value on an encoding error, which yields an empty
  // string.
  int length = std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  if (length < 0) return "";
  if (size_t(length) < sizeof buffer) return std::string(buffer, size_t(length));
  // A 600-character text returns 600 here: the string gets 601 bytes for the terminating zero, the
  // arguments are walked again from a fresh va_start, and the zero is trimmed.
  std::string text(size_t(length) + 1, '\0');
  va_start(args, pattern);
  std::vsnprintf(text.data(), text.size(), pattern, args);
  va_end(args);
  text.resize(size_t(length));
  return text;
}

}  // namespace visograft
