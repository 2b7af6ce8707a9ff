/*
 * Turns the text of /proc/PID/maps into MemoryMapping records, one line at a time. ParseProcMaps
 * splits the text on newlines and hands each line to ParseLine. ParseLine takes the first five
 * space-separated fields with NextField and keeps whatever follows as the path.
 */
#include "live/proc_maps.h"

#include <charconv>

namespace visograft {

namespace {

// Allows at most 16 hex digits, so the value fits 64 bits. No 0x prefix is accepted.
bool ParseHex(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 16) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// The next field separated by spaces, and the rest after it.
std::string_view NextField(std::string_view& rest) {
  // A run of spaces counts as one separator. When nothing is left, rest is emptied and an empty
  // field is returned.
  const size_t begin = rest.find_first_not_of(' ');
  if (begin == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(begin);
  const size_t end = rest.find(' ');
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return field;
}

bool ParseLine(std::string_view line, MemoryMapping& mapping) {
  std::string_view rest = line;
  const std::string_view range = NextField(rest);
  const std::string_view perms = NextField(rest);
  const std::string_view offset = NextField(rest);
  const std::string_view device = NextField(rest);
  const std::string_view inode = NextField(rest);
  // The path is optional, so a line that ends after the inode is still accepted. An empty line
  // fails here.
  if (inode.empty() || perms.size() != 4 || offset.empty() || device.empty()) return false;
  const size_t dash = range.find('-');
  if (dash == std::string_view::npos) return false;
  if (!ParseHex(range.substr(0, dash), mapping.start) || !ParseHex(range.substr(dash + 1), mapping.end)) return false;
  if (mapping.end <= mapping.start) return false;
  mapping.readable = perms[0] == 'r';
  mapping.writable = perms[1] == 'w';
  mapping.shared = perms[3] == 's';
  // The path is everything after the inode, spaces included. "7f00-7f80 rw-s 00000000 00:05 1234
  // /dev/zero" gives start 0x7f00, end 0x7f80, readable, writable, shared, and path "/dev/zero".
  const size_t pathBegin = rest.find_first_not_of(' ');
  mapping.path = pathBegin == std::string_view::npos ? std::string() : std::string(rest.substr(pathBegin));
  return true;
}

}  // namespace

std::vector<MemoryMapping> ParseProcMaps(std::string_view text) {
  std::vector<MemoryMapping> mappings;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline is still parsed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    MemoryMapping mapping;
    if (ParseLine(line, mapping)) mappings.push_back(std::move(mapping));
  }
  return mappings;
}

}  // namespace visograft
