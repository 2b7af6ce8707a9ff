// A user's bitmap read as one face: its palette indices in texel order and its colours as the
// console's RGBA5551, by the rules "Replace With Bitmap" keeps. It takes 16, 8 and 4 bits per
// pixel; plain, or run-length compressed 8-bit and 4-bit pixels; bottom-up or top-down rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/result.h"
#include "record/texture_record.h"

namespace visograft {

enum class FaceBitmapResult : int32_t { Ok = 0, NotABitmap = 1, TooManyColors = 2 };

// The size the header gives, and whether the rows are stored top row first (a negative height).
struct BitmapSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
};
// Reads the information header's width and height; a file too short for them gives 0 x 0.
BitmapSize ReadBitmapSize(std::span<const uint8_t> file);

// What the header checks read: the 14-byte file header and the first 34 bytes of the next.
inline constexpr size_t kBitmapCheckedHeaderBytes = 48;

// The most of a file the reader ever looks at: the pixel-data offset is taken as 16 bits, and the
// largest texture's pixels take 2 bytes each. Anything further in the file is never read.
inline constexpr size_t kBitmapReadLimit = 0x10000 + 2 * size_t(kMaxBitmapPixels);

// Where a face bitmap's pixels lie and how they are stored, as its headers say.
struct FaceBitmapLayout {
  uint32_t dataOffset = 0;  // the header's offset, taken as 16 bits
  BitmapSize size;
  uint16_t bitsPerPixel = 0;
  bool runLength = false;
};

// The header checks: NotABitmap for a file without the "BM" signature or of a depth other than
// 16, 8 or 4 bits; a sentence for a file too short for the headers, or compressed in a way other
// than run-length pixels of its own depth.
Result<FaceBitmapResult> ReadFaceBitmapLayout(std::span<const uint8_t> file, FaceBitmapLayout& layout);

struct FaceBitmapPixels {
  std::array<uint8_t, kMaxBitmapPixels> indices{};  // width x height of them, texel 0 first
  // The first colourCount entries (at most 256 of them) set, the others 0; no alpha bit.
  std::array<uint16_t, kPaletteEntries> palette{};
  // 16-bit pixels: their distinct values, in the order the texels first use them. Indexed pixels:
  // the entries the colour table holds (more than 256 in a table that long), and where a full
  // table is padded with zeros behind its colours, those colours and one black.
  int32_t colourCount = 0;
};

// The pixels of a layout the header checks passed. TooManyColors for 16-bit pixels of more than
// 256 values; a sentence for more pixels than a texture holds, pixels beyond the end of the file,
// an indexed bitmap without a colour table, or run-length data that cannot be unpacked.
Result<FaceBitmapResult> ReadFaceBitmapPixels(std::span<const uint8_t> file, const FaceBitmapLayout& layout,
                                              FaceBitmapPixels& pixels);

}  // namespace visograft
