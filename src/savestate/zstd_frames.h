// zstd over whole buffers, through Debian's libzstd: what comes out must be exactly the size the
// caller was told, so a frame that is cut short, lies about its size or inflates further is
// refused without costing more than that size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

// The content of every frame in the bytes, which must be exactly expectedSize long. what names
// the bytes in messages ("The zip entry \"device\"").
Result<std::vector<uint8_t>> DecompressZstd(std::span<const uint8_t> frames, size_t expectedSize,
                                            const std::string& what);

// One frame holding the bytes, with their size in its header.
Result<std::vector<uint8_t>> CompressZstd(std::span<const uint8_t> bytes, int level);

}  // namespace visograft
