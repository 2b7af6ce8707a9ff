// zlib's inflate and deflate over whole buffers, with a ceiling on what inflating may produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "savestate/state_container.h"

namespace visograft {

// Every gzip member of the bytes, one after the other, as gzread reads them. The header of the
// first member is kept. sizeHint (the first member's trailer length, say) only sets the first
// allocation, never beyond limit; what inflates beyond limit is refused.
Result<std::vector<uint8_t>> InflateGzip(std::span<const uint8_t> bytes, size_t limit, size_t sizeHint,
                                         GzipContainer* header);
Result<std::vector<uint8_t>> DeflateGzip(std::span<const uint8_t> bytes, const GzipContainer& header);

// One zlib stream into out, which it must fit; the whole input must be that one stream.
// Gives the number of bytes written.
Result<size_t> InflateZlibInto(std::span<const uint8_t> bytes, std::span<uint8_t> out);
Result<std::vector<uint8_t>> DeflateZlib(std::span<const uint8_t> bytes, int level);

// "<size> bytes" with a MiB figure for large ones, for messages.
std::string DescribeSize(uint64_t bytes);

}  // namespace visograft
