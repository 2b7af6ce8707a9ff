// Reads PNG files of every colour type and bit depth, within limits that keep a hostile or broken
// file from taking more than a bounded amount of memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "pictures/rgba_image.h"

namespace visograft {

// The defaults take photos far beyond any texture (the fit scales them down) and still keep a
// decoded picture under 256 MiB.
struct PngLimits {
  uint32_t maxWidth = 16384;
  uint32_t maxHeight = 16384;
  uint64_t maxPixels = uint64_t(64) << 20;
};

struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;    // 1, 2, 4, 8 or 16
  int colourType = 0;  // 0 grey, 2 RGB, 3 indexed, 4 grey + alpha, 6 RGBA
};

struct PngColour {
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const PngColour&) const = default;
};

// An indexed PNG exactly as stored: one index per pixel (top row first) and its palette, each
// entry with the alpha its tRNS chunk gives it (255 where it gives none).
struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<PngColour> palette;
  bool transparencyChunk = false;  // the file has a tRNS chunk, whatever it holds
};

struct DecodedPng {
  PngHeader header;
  RgbaImage rgba;                         // every PNG; 16-bit channels keep their high byte
  std::optional<IndexedPicture> indexed;  // indexed PNGs only
};

// The header alone, checked against the limits; nothing is decompressed.
Result<PngHeader> ReadPngHeader(std::span<const uint8_t> file, const PngLimits& limits = {});

// The whole picture. Refuses, with a sentence, files that are not PNG, are cut short, fail a
// checksum, exceed the limits, or hold an index beyond their palette.
Result<DecodedPng> DecodePng(std::span<const uint8_t> file, const PngLimits& limits = {});

}  // namespace visograft
