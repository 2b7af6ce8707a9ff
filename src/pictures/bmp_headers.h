// The Windows bitmap file layout: the 14-byte file header, the information header behind it, its
// colour masks and colour table, and how rows are stored. Every BMP reader and writer here reads
// and stores these through this unit; what each reader then accepts is its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace visograft {

inline constexpr uint32_t kFileHeaderBytes = 14;
inline constexpr uint32_t kInfoHeaderBytes = 40;
inline constexpr uint32_t kCoreHeaderBytes = 12;  // the old OS/2 header
// The file header and a 40-byte information header: where a plain bitmap's colour table starts.
inline constexpr uint32_t kBitmapHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;

// biCompression values.
inline constexpr uint32_t kRle8Compression = 1;
inline constexpr uint32_t kRle4Compression = 2;
inline constexpr uint32_t kBitfieldsCompression = 3;
inline constexpr uint32_t kJpegCompression = 4;
inline constexpr uint32_t kPngCompression = 5;
inline constexpr uint32_t kAlphaBitfieldsCompression = 6;

struct BitmapFileHeader {
  bool signature = false;    // the file starts with "BM"
  uint32_t fileBytes = 0;    // as the header says; readers go by the real length
  uint32_t pixelOffset = 0;  // where the pixels start, counted from the start of the file
};

// The 40-byte BITMAPINFOHEADER; the longer versions start with the same fields.
struct BitmapInfoHeader {
  uint32_t biSize = 0;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows stored top-down
  uint16_t biPlanes = 0;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// The headers from bytes[at] on (a whole file at 0; an information block alone for the info
// header); bytes the span does not hold read as 0.
BitmapFileHeader ReadFileHeader(std::span<const uint8_t> bytes);
BitmapInfoHeader ReadInfoHeader(std::span<const uint8_t> bytes, size_t at = 0);
// The red, green and blue masks of a bit-field bitmap: the three words behind a 40-byte header,
// which the longer headers hold at the same place. Beyond the span they read as 0.
std::array<uint32_t, 3> ReadColourMasks(std::span<const uint8_t> bytes, size_t infoAt = 0);

// Writes the 14 and 40 bytes at `at`, which the caller has made room for.
void StoreFileHeader(uint8_t* at, uint32_t fileBytes, uint32_t pixelOffset);
void StoreInfoHeader(uint8_t* at, const BitmapInfoHeader& header);

struct BmpColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};
// Entry `entry` of a colour table starting at bytes[tableAt], each entry stored blue, green, red
// and a spare byte; what the span does not hold reads as 0.
BmpColour ColourTableEntry(std::span<const uint8_t> bytes, size_t tableAt, size_t entry);

// Bytes of one stored row: bitCount x width bits, rounded up to whole 32-bit words.
uint64_t DibRowBytes(uint32_t bitCount, int64_t width);
// The colour index of pixel x in a row of 1-, 4- or 8-bit pixels, the leftmost in the high bits.
inline uint8_t PackedIndex(const uint8_t* row, size_t x, uint32_t bitCount) {
  if (bitCount == 8) return row[x];
  if (bitCount == 4) return x % 2 == 0 ? uint8_t(row[x / 2] >> 4) : uint8_t(row[x / 2] & 0x0F);
  return uint8_t((row[x / 8] >> (7 - x % 8)) & 1);
}

}  // namespace visograft
