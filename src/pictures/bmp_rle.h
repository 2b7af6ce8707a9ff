// Bitmap pixel layouts that paint programs write beside the plain bottom-up one: run-length
// compressed 4-bit and 8-bit pixels (RLE4, RLE8), and top-down rows.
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

// The same pixels with the rows in the opposite order: a top-down bitmap's rows in bottom-up order.
// Pixels that are not exactly width x height come back as they are.
std::vector<uint8_t> FlipRows(std::span<const uint8_t> pixels, int width, int height);

}  // namespace visograft
