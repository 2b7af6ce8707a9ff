/*
 * Places console bytes in an emulator image. A big-endian image holds them as given, in one run.
 * An image of little-endian words holds console byte a at a ^ 3, so the bytes are laid into a
 * buffer covering their whole words. Each stretch actually written becomes a run.
 */
#include "live/image_runs.h"

namespace visograft {

std::vector<ImageRun> ImageRunsFor(WordOrder order, uint64_t address, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (order == WordOrder::BigEndian) return {ImageRun{address, std::vector<uint8_t>(bytes.begin(), bytes.end())}};

  const ImageSpan span = ImageSpanFor(address, bytes.size());
  std::vector<uint8_t> image(span.length, 0);
  std::vector<bool> written(span.length, false);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Example: two bytes at address 6 give a span at offset 4, length 4. They land at image
    // indexes 1 and 0, forming one run at offset 4.
    const uint64_t at = ((address + i) ^ 3) - span.offset;
    image[at] = bytes[i];
    written[at] = true;
  }
  std::vector<ImageRun> runs;
  for (uint64_t at = 0; at < span.length;) {
    if (!written[at]) {
      ++at;
      continue;
    }
    uint64_t end = at;
    while (end < span.length && written[end]) ++end;
    runs.push_back({span.offset + at,
                    std::vector<uint8_t>(image.begin() + std::ptrdiff_t(at), image.begin() + std::ptrdiff_t(end))});
    at = end;
  }
  return runs;
}

ImageSpan ImageSpanFor(uint64_t address, uint64_t length) {
  // Rounds the start down and the end up to multiples of four; for example, 6 and 2 give offset 4
  // and length 4.
  const uint64_t first = address & ~uint64_t(3);
  const uint64_t end = (address + length + 3) & ~uint64_t(3);
  return {first, end - first};
}

}  // namespace visograft
