#include "common/printable.h"

#include <cstdint>

namespace visograft {

namespace {

// The length of the valid UTF-8 sequence at the start of text that encodes a character other
// than a C1 control; 0 when there is none.
size_t PrintableSequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates, beyond Unicode, and the C1 controls (U+0080 to U+009F).
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || (code >= 0xD800 && code <= 0xDFFF) ||
      code > 0x10FFFF || code < 0xA0)
    return 0;
  return length;
}

}  // namespace

std::string PrintableName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    const uint8_t c = uint8_t(name[at]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\') shown += '\\';
      shown += char(c);
      ++at;
      continue;
    }
    if (c >= 0x80) {
      if (const size_t length = PrintableSequenceLength(name.substr(at))) {
        shown.append(name.substr(at, length));
        at += length;
        continue;
      }
    }
    if (c == '\n') shown += "\\n";
    else if (c == '\r') shown += "\\r";
    else if (c == '\t') shown += "\\t";
    else shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    ++at;
  }
  return shown;
}

}  // namespace visograft
