#include "savestate/gzip_state.h"

#include <algorithm>

#include "common/byte_order.h"
#include "savestate/zlib_streams.h"

namespace visograft {

bool HasGzipMagic(std::span<const uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

Result<std::vector<uint8_t>> ReadGzipState(std::span<const uint8_t> fileBytes, size_t limit, GzipContainer* header) {
  // The trailer's length (modulo 4 GiB) makes a good first allocation; it is only a hint, never
  // allowed beyond the limit, nor beyond what deflate can make of the file's bytes (at most
  // 1032 to 1), so that a few bytes claiming megabytes cost no megabytes.
  const size_t hint = fileBytes.size() >= 18 ? LoadLe32(fileBytes.data() + fileBytes.size() - 4) : 0;
  const size_t most = fileBytes.size() > limit / 1032 ? limit : fileBytes.size() * 1032;
  return InflateGzip(fileBytes, limit, std::min(hint, most), header);
}

Result<std::vector<uint8_t>> WriteGzipState(const GzipContainer& header, std::span<const uint8_t> content) {
  return DeflateGzip(content, header);
}

}  // namespace visograft
