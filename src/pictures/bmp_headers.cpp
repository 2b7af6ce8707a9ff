/*
 * Converts bitmap header bytes to and from the structs, each field little-endian at a fixed offset
 * within its header. Reads tolerate short spans, getting zeros; stores trust the caller's room.
 */
#include "pictures/bmp_headers.h"

#include "common/byte_order.h"

namespace visograft {

BitmapFileHeader ReadFileHeader(std::span<const uint8_t> bytes) {
  BitmapFileHeader header;
  // 'B' at offset 0 is the low byte of the little-endian value, 'M' the high.
  header.signature = LoadLe16(bytes, 0) == ('B' | 'M' << 8);
  header.fileBytes = LoadLe32(bytes, 2);
  header.pixelOffset = LoadLe32(bytes, 10);
  return header;
}

BitmapInfoHeader ReadInfoHeader(std::span<const uint8_t> bytes, size_t at) {
  BitmapInfoHeader header;
  header.biSize = LoadLe32(bytes, at);
  header.biWidth = int32_t(LoadLe32(bytes, at + 4));
  // Cast to signed, so a top-down bitmap's negative height survives.
  header.biHeight = int32_t(LoadLe32(bytes, at + 8));
  header.biPlanes = LoadLe16(bytes, at + 12);
  header.biBitCount = LoadLe16(bytes, at + 14);
  header.biCompression = LoadLe32(bytes, at + 16);
  header.biSizeImage = LoadLe32(bytes, at + 20);
  header.biXPelsPerMeter = int32_t(LoadLe32(bytes, at + 24));
  header.biYPelsPerMeter = int32_t(LoadLe32(bytes, at + 28));
  header.biClrUsed = LoadLe32(bytes, at + 32);
  header.biClrImportant = LoadLe32(bytes, at + 36);
  return header;
}

std::array<uint32_t, 3> ReadColourMasks(std::span<const uint8_t> bytes, size_t infoAt) {
  // The masks follow the 40-byte header, so an info block at 0 has them at 40, 44 and 48.
  const size_t at = infoAt + kInfoHeaderBytes;
  return {LoadLe32(bytes, at), LoadLe32(bytes, at + 4), LoadLe32(bytes, at + 8)};
}

void StoreFileHeader(uint8_t* at, uint32_t fileBytes, uint32_t pixelOffset) {
  at[0] = 'B';
  at[1] = 'M';
  StoreLe32(at + 2, fileBytes);
  // The two reserved 16-bit fields, zeroed together.
  StoreLe32(at + 6, 0);
  StoreLe32(at + 10, pixelOffset);
}

void StoreInfoHeader(uint8_t* at, const BitmapInfoHeader& header) {
  StoreLe32(at, header.biSize);
  StoreLe32(at + 4, uint32_t(header.biWidth));
  StoreLe32(at + 8, uint32_t(header.biHeight));
  StoreLe16(at + 12, header.biPlanes);
  StoreLe16(at + 14, header.biBitCount);
  StoreLe32(at + 16, header.biCompression);
  StoreLe32(at + 20, header.biSizeImage);
  StoreLe32(at + 24, uint32_t(header.biXPelsPerMeter));
  StoreLe32(at + 28, uint32_t(header.biYPelsPerMeter));
  StoreLe32(at + 32, header.biClrUsed);
  StoreLe32(at + 36, header.biClrImportant);
}

BmpColour ColourTableEntry(std::span<const uint8_t> bytes, size_t tableAt, size_t entry) {
  const uint32_t stored = LoadLe32(bytes, tableAt + 4 * entry);  // blue in the low byte
  // Red is bits 16 to 23, green 8 to 15; the spare top byte is dropped.
  return {uint8_t(stored >> 16), uint8_t(stored >> 8), uint8_t(stored)};
}

uint64_t DibRowBytes(uint32_t bitCount, int64_t width) {
  // Zero or negative widths give 0, before the unsigned cast could wrap.
  if (width <= 0) return 0;
  // 24 bits by 3 pixels: 72 bits, plus 31 is 103, over 32 is 3 words, 12 bytes.
  return (uint64_t(bitCount) * uint64_t(width) + 31) / 32 * 4;
}

}  // namespace visograft
