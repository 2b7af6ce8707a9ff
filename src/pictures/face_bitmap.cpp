#include "pictures/face_bitmap.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/byte_order.h"
#include "common/text_format.h"
#include "pictures/bmp_headers.h"
#include "pictures/bmp_rle.h"
#include "pictures/rgba_image.h"

namespace visograft {

namespace {

constexpr uint32_t kMasksEnd = kBitmapHeaderBytes + 12;

// The colour table follows the information header: at byte 54 for the common 40-byte header,
// later for the longer ones that paint programs write (52, 56, 108 and 124 bytes).
uint32_t ColourTableStart(std::span<const uint8_t> file) {
  const uint32_t headerSize = ReadInfoHeader(file, kFileHeaderBytes).biSize;
  const bool known = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
  return known ? kFileHeaderBytes + headerSize : kBitmapHeaderBytes;
}

// The colour table is read as 256 entries from its start; what the file does not hold reads as 0.
bool EntryIsZero(std::span<const uint8_t> file, uint32_t tableStart, int entry) {
  return LoadLe32(file, tableStart + 4 * size_t(entry)) == 0;
}

// A full table padded with zeros after its colours gives the colours and one black entry.
int32_t PaddedTableCount(std::span<const uint8_t> file, uint32_t tableStart, int lastChecked, int32_t count) {
  if (!EntryIsZero(file, tableStart, lastChecked) || !EntryIsZero(file, tableStart, lastChecked + 1)) return count;
  for (int k = lastChecked; k >= 0; --k)
    if (!EntryIsZero(file, tableStart, k)) return k + 2;
  return 1;
}

// 5-6-5 pixels as the 5-5-5 pixels the rest of the import expects; green loses its lowest bit.
uint16_t From565(uint16_t pixel) {
  return uint16_t((pixel >> 11) << 10 | ((pixel >> 6) & 0x1F) << 5 | (pixel & 0x1F));
}

bool Has565Masks(std::span<const uint8_t> file, uint32_t dataOffset) {
  // The masks follow the 40-byte header, or are part of a longer one; either way they start at
  // byte 54. A file whose pixels start at 54 has no room for them.
  const uint32_t compression = ReadInfoHeader(file, kFileHeaderBytes).biCompression;
  if (compression != kBitfieldsCompression && compression != kAlphaBitfieldsCompression) return false;
  if (dataOffset < kMasksEnd || file.size() < kMasksEnd) return false;
  return ReadColourMasks(file, kFileHeaderBytes) == std::array<uint32_t, 3>{0xF800, 0x07E0, 0x001F};
}

// Where texel t's pixel is stored: texel 0 is the bottom-left pixel, which a bottom-up bitmap
// stores first and a top-down one stores at the start of its last row.
uint32_t StoredPixel(uint32_t t, const BitmapSize& size) {
  if (!size.topDown || size.width == 0) return t;
  return (size.height - 1 - t / size.width) * size.width + t % size.width;
}

Status PixelsInFile(std::span<const uint8_t> file, uint32_t dataOffset, size_t pixelBytes) {
  if (size_t(dataOffset) + pixelBytes <= file.size()) return {};
  return Status::Fail(Format("The bitmap's pixels run past the end of the file: they take bytes %u to %zu, and "
                             "the file holds %zu bytes.",
                             dataOffset, size_t(dataOffset) + pixelBytes, file.size()));
}

// Indices in order of first appearance of each raw 16-bit value.
Result<FaceBitmapResult> Index16(std::span<const uint8_t> file, const FaceBitmapLayout& layout,
                                 FaceBitmapPixels& out) {
  const uint32_t dataOffset = layout.dataOffset;
  if (dataOffset < kBitmapHeaderBytes)
    return Result<FaceBitmapResult>::Fail(
        Format("The bitmap's pixels would start at byte %u, inside its headers.", dataOffset));
  const uint32_t pixels = layout.size.width * layout.size.height;
  if (Status inFile = PixelsInFile(file, dataOffset, 2 * size_t(pixels)); !inFile)
    return Result<FaceBitmapResult>::Fail(inFile.message());
  const bool convert565 = Has565Masks(file, dataOffset);

  std::array<uint16_t, kPaletteEntries> entries{};
  int count = 0;
  // The index of each raw value seen so far, in a table open-addressed by the value's hash: a
  // probe or two a pixel, where searching the entries cost a picture of 256 colours a million
  // comparisons, and a table of every 16-bit value would be 128 KiB to clear for each bitmap.
  // It has twice as many slots as colours may be taken, so a free slot always ends a search.
  constexpr size_t kSlots = 2 * kPaletteEntries;
  std::array<uint16_t, kSlots> slotValue{};
  std::array<int16_t, kSlots> slotIndex;
  slotIndex.fill(-1);
  for (uint32_t t = 0; t < pixels; ++t) {
    uint16_t value = LoadLe16(file, dataOffset + 2 * size_t(StoredPixel(t, layout.size)));
    if (convert565) value = From565(value);
    size_t slot = (uint32_t(value) * 0x9E3779B1u >> 16) % kSlots;
    while (slotIndex[slot] >= 0 && slotValue[slot] != value) slot = (slot + 1) % kSlots;
    if (slotIndex[slot] < 0) {
      if (count == kPaletteEntries) return FaceBitmapResult::TooManyColors;
      slotValue[slot] = value;
      slotIndex[slot] = int16_t(count);
      entries[size_t(count++)] = value;
    }
    out.indices[t] = uint8_t(slotIndex[slot]);
  }
  // X1R5G5B5 to RGBA5551: bit 15 falls off the top, alpha is 0.
  for (int j = 0; j < count; ++j) out.palette[size_t(j)] = uint16_t(entries[size_t(j)] << 1);
  out.colourCount = count;
  return FaceBitmapResult::Ok;
}

// Run-length pixels are unpacked here; plain ones are one continuous run.
Result<FaceBitmapResult> IndexFromTable(std::span<const uint8_t> file, const FaceBitmapLayout& layout,
                                        FaceBitmapPixels& out) {
  using R = Result<FaceBitmapResult>;
  const uint32_t dataOffset = layout.dataOffset;
  const uint16_t bitsPerPixel = layout.bitsPerPixel;
  const uint32_t tableStart = ColourTableStart(file);
  int32_t count = (int32_t(dataOffset) - int32_t(tableStart)) / 4;
  if (count < 1)
    return R::Fail(
        Format("The bitmap has no colour table: its pixels start at byte %u, and the table would start at byte %u.",
               dataOffset, tableStart));
  const uint32_t pixels = layout.size.width * layout.size.height;
  std::vector<uint8_t> unpacked;
  if (layout.runLength) {
    if (dataOffset >= file.size())
      return R::Fail(Format("The bitmap's pixels would start at byte %u, past the end of the file.", dataOffset));
    auto decoded = DecodeBmpRle(file.subspan(dataOffset), int(layout.size.width), int(layout.size.height),
                                bitsPerPixel);
    if (!decoded) return R::Fail(decoded.message());
    unpacked = std::move(decoded.value());
  } else {
    const size_t pixelBytes = bitsPerPixel == 8 ? pixels : (size_t(pixels) + 1) / 2;
    if (Status inFile = PixelsInFile(file, dataOffset, pixelBytes); !inFile) return R::Fail(inFile.message());
  }

  if (bitsPerPixel == 8 && dataOffset == tableStart + 4 * 256) count = PaddedTableCount(file, tableStart, 152, count);
  if (bitsPerPixel == 4 && dataOffset == tableStart + 4 * 16) count = PaddedTableCount(file, tableStart, 14, count);

  for (int j = 0; j < std::min<int32_t>(count, kPaletteEntries); ++j) {
    const BmpColour colour = ColourTableEntry(file, tableStart, size_t(j));
    out.palette[size_t(j)] = PackRgba5551(colour.red, colour.green, colour.blue, 0);
  }
  const uint8_t* stored = file.data() + dataOffset;
  for (uint32_t t = 0; t < pixels; ++t) {
    const uint32_t at = StoredPixel(t, layout.size);
    out.indices[t] = layout.runLength ? unpacked[at] : PackedIndex(stored, at, bitsPerPixel);
  }
  out.colourCount = count;
  return FaceBitmapResult::Ok;
}

}  // namespace

BitmapSize ReadBitmapSize(std::span<const uint8_t> file) {
  BitmapSize size;
  if (file.size() < 26) return size;
  const BitmapInfoHeader header = ReadInfoHeader(file, kFileHeaderBytes);
  // A negative width is no bitmap's; it reads as a size no texture has.
  size.width = uint32_t(header.biWidth);
  size.topDown = header.biHeight < 0;
  size.height = header.biHeight < 0 ? uint32_t(-int64_t(header.biHeight)) : uint32_t(header.biHeight);
  return size;
}

Result<FaceBitmapResult> ReadFaceBitmapLayout(std::span<const uint8_t> file, FaceBitmapLayout& layout) {
  using R = Result<FaceBitmapResult>;
  if (file.size() < kBitmapCheckedHeaderBytes)
    return R::Fail(Format("The file holds only %zu bytes, too few for a bitmap's headers.", file.size()));
  const BitmapFileHeader fileHeader = ReadFileHeader(file);
  if (!fileHeader.signature) return FaceBitmapResult::NotABitmap;
  const BitmapInfoHeader info = ReadInfoHeader(file, kFileHeaderBytes);
  layout.dataOffset = fileHeader.pixelOffset & 0xFFFF;
  layout.size = ReadBitmapSize(file);
  layout.bitsPerPixel = info.biBitCount;
  if (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 8 && layout.bitsPerPixel != 4)
    return FaceBitmapResult::NotABitmap;
  // JPEG and PNG pixels, or run-length data of the other depth, would be taken for plain ones and
  // import as noise.
  const uint32_t compression = info.biCompression;
  layout.runLength = (compression == kRle8Compression && layout.bitsPerPixel == 8) ||
                     (compression == kRle4Compression && layout.bitsPerPixel == 4);
  if (!layout.runLength && (compression == kRle8Compression || compression == kRle4Compression ||
                            compression == kJpegCompression || compression == kPngCompression))
    return R::Fail("The bitmap is compressed; save it uncompressed and import it again.");
  return FaceBitmapResult::Ok;
}

Result<FaceBitmapResult> ReadFaceBitmapPixels(std::span<const uint8_t> file, const FaceBitmapLayout& layout,
                                              FaceBitmapPixels& pixels) {
  const uint32_t width = layout.size.width, height = layout.size.height;
  if (uint64_t(width) * height > uint64_t(kMaxBitmapPixels))
    return Result<FaceBitmapResult>::Fail(
        Format("The bitmap is %u x %u pixels; a texture holds at most %d.", width, height, kMaxBitmapPixels));
  return layout.bitsPerPixel == 16 ? Index16(file, layout, pixels) : IndexFromTable(file, layout, pixels);
}

}  // namespace visograft
