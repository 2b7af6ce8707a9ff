// The lines of /proc/PID/maps: which stretches of a process's address space are mapped, and how.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace visograft {

struct MemoryMapping {
  uint64_t start = 0;
  uint64_t end = 0;  // one past the last byte
  bool readable = false;
  bool writable = false;
  bool shared = false;
  std::string path;  // the file, "[heap]", "[stack]", or empty for anonymous memory

  uint64_t size() const { return end - start; }
};

// Every well-formed line, in the order given; a line that is not one is skipped.
std::vector<MemoryMapping> ParseProcMaps(std::string_view text);

}  // namespace visograft
