#include "savestate/gzip_state.h"

#include <algorithm>

#include "common/byte_order.h"
#include "savestate/zlib_streams.h"

namespace visograft {

bool HasGzipMagic(std::span<const uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

Result<std::vector<uint8_t>> ReadGzipState(std::span<const uint8_t> fileBytes, size_t limit, GzipContainer* header) {
  // The trailer's length (modulo 4 GiB) makes a good first allocation; it is only a hint, and
  // never allowed beyond the limit.
  const size_t hint = fileBytes.size() >= 18 ? LoadLe32(fileBytes.data() + fileBytes.size() - 4) : 0;
  return InflateGzip(fileBytes, limit, std::min(hint, limit), header);
}

Result<std::vector<uint8_t>> WriteGzipState(const GzipContainer& header, std::span<const uint8_t> content) {
  return DeflateGzip(content, header);
}

}  // namespace visograft
