// The bitmap pixel layout that paint programs write beside the plain one: run-length compressed
// 4-bit and 8-bit pixels (RLE4, RLE8).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"

namespace visograft {

// One index per pixel, rows in the bitmap's stored order (the bottom row first for a bottom-up
// bitmap), from RLE pixel data: runs, absolute runs with their padding, end of line, end of
// bitmap and delta moves. Pixels the data skips stay 0. Refuses data that writes beyond a row or
// the last row, or that ends before its end-of-bitmap mark.
Result<std::vector<uint8_t>> DecodeBmpRle(std::span<const uint8_t> data, int width, int height, int bitsPerPixel);

}  // namespace visograft
