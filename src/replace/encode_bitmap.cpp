#include "replace/encode_bitmap.h"

#include <algorithm>
#include <array>
#include <vector>

#include "common/file_io.h"
#include "common/text_format.h"
#include "pictures/bmp_rle.h"

namespace visograft {

namespace {

constexpr uint16_t kBitmapSignature = 0x4D42;  // "BM"
constexpr size_t kHeaderBytesRead = 48;
constexpr uint32_t kColourTableStart = 54;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
constexpr uint32_t kMasksEnd = kColourTableStart + 12;

uint16_t Le16(std::span<const uint8_t> bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
uint32_t Le32(std::span<const uint8_t> bytes, size_t at) { return uint32_t(Le16(bytes, at)) | uint32_t(Le16(bytes, at + 2)) << 16; }

// The colour table follows the information header: at byte 54 for the common 40-byte header,
// later for the longer ones that paint programs write (52, 56, 108 and 124 bytes).
uint32_t ColourTableStart(std::span<const uint8_t> file) {
  const uint32_t headerSize = Le32(file, 14);
  const bool known = headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
  return known ? 14 + headerSize : kColourTableStart;
}

// The colour table is read as 256 entries from its start; what the file does not hold reads as 0.
uint8_t TableByte(std::span<const uint8_t> file, uint32_t tableStart, int entry, int component) {
  size_t at = tableStart + 4 * size_t(entry) + size_t(component);
  return at < file.size() ? file[at] : 0;
}

bool EntryIsZero(std::span<const uint8_t> file, uint32_t tableStart, int entry) {
  for (int component = 0; component < 4; ++component)
    if (TableByte(file, tableStart, entry, component) != 0) return false;
  return true;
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
  const uint32_t compression = Le32(file, 30);
  if (compression != kBitFields && compression != kAlphaBitFields) return false;
  if (dataOffset < kMasksEnd || file.size() < kMasksEnd) return false;
  return Le32(file, 54) == 0xF800 && Le32(file, 58) == 0x07E0 && Le32(file, 62) == 0x001F;
}

// Where texel t's pixel is stored: texel 0 is the bottom-left pixel, which a bottom-up bitmap
// stores first and a top-down one stores at the start of its last row.
uint32_t StoredPixel(uint32_t t, uint32_t width, uint32_t height, bool topDown) {
  if (!topDown || width == 0) return t;
  return (height - 1 - t / width) * width + t % width;
}

struct PixelLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  uint32_t pixels() const { return width * height; }
};

Status PixelsInFile(std::span<const uint8_t> file, uint32_t dataOffset, size_t pixelBytes) {
  if (size_t(dataOffset) + pixelBytes <= file.size()) return {};
  return Status::Fail(Format("The bitmap's pixels run past the end of the file: they take bytes %u to %zu, and "
                             "the file holds %zu bytes.",
                             dataOffset, size_t(dataOffset) + pixelBytes, file.size()));
}

// Indices in order of first appearance of each raw 16-bit value.
Result<EncodeResult> Index16(std::span<const uint8_t> file, uint32_t dataOffset, const PixelLayout& layout,
                             std::span<uint8_t> indices, std::span<uint16_t> palette, int32_t& colourCount) {
  if (dataOffset < kColourTableStart)
    return Result<EncodeResult>::Fail(
        Format("The bitmap's pixels would start at byte %u, inside its headers.", dataOffset));
  const uint32_t pixels = layout.pixels();
  if (Status inFile = PixelsInFile(file, dataOffset, 2 * size_t(pixels)); !inFile)
    return Result<EncodeResult>::Fail(inFile.message());
  const bool convert565 = Has565Masks(file, dataOffset);

  std::array<uint16_t, kPaletteEntries> entries{};
  int count = 0;
  // The index of each raw value seen so far, -1 for none: one look-up a pixel, where searching
  // the entries cost a picture of 256 colours a million comparisons.
  std::vector<int16_t> indexOf(size_t(1) << 16, -1);
  for (uint32_t t = 0; t < pixels; ++t) {
    const uint32_t stored = StoredPixel(t, layout.width, layout.height, layout.topDown);
    uint16_t value = Le16(file, dataOffset + 2 * size_t(stored));
    if (convert565) value = From565(value);
    int16_t& found = indexOf[value];
    if (found < 0) {
      if (count == kPaletteEntries) return EncodeResult::TooManyColors;
      found = int16_t(count);
      entries[size_t(count++)] = value;
    }
    indices[t] = uint8_t(found);
  }
  // X1R5G5B5 to RGBA5551: bit 15 falls off the top, alpha is 0.
  for (int j = 0; j < count; ++j) palette[size_t(j)] = uint16_t(entries[size_t(j)] << 1);
  colourCount = count;
  return EncodeResult::Ok;
}

// runLength: the pixels are RLE4 or RLE8 data, unpacked here; otherwise one continuous run.
Result<EncodeResult> IndexFromTable(std::span<const uint8_t> file, uint32_t dataOffset, uint16_t bitsPerPixel,
                                    const PixelLayout& layout, bool runLength, std::span<uint8_t> indices, std::span<uint16_t> palette,
                                    int32_t& colourCount) {
  const uint32_t tableStart = ColourTableStart(file);
  int32_t count = (int32_t(dataOffset) - int32_t(tableStart)) / 4;
  if (count < 1)
    return Result<EncodeResult>::Fail(
        Format("The bitmap has no colour table: its pixels start at byte %u, and the table would start at byte %u.",
               dataOffset, tableStart));
  const uint32_t pixels = layout.pixels();
  std::vector<uint8_t> unpacked;
  if (runLength) {
    if (dataOffset >= file.size())
      return Result<EncodeResult>::Fail(
          Format("The bitmap's pixels would start at byte %u, past the end of the file.", dataOffset));
    auto decoded = DecodeBmpRle(file.subspan(dataOffset), int(layout.width), int(layout.height), bitsPerPixel);
    if (!decoded) return Result<EncodeResult>::Fail(decoded.message());
    unpacked = std::move(decoded.value());
  } else {
    const size_t pixelBytes = bitsPerPixel == 8 ? pixels : (size_t(pixels) + 1) / 2;
    if (Status inFile = PixelsInFile(file, dataOffset, pixelBytes); !inFile)
      return Result<EncodeResult>::Fail(inFile.message());
  }

  if (bitsPerPixel == 8 && dataOffset == tableStart + 4 * 256) count = PaddedTableCount(file, tableStart, 152, count);
  if (bitsPerPixel == 4 && dataOffset == tableStart + 4 * 16) count = PaddedTableCount(file, tableStart, 14, count);

  for (int j = 0; j < std::min<int32_t>(count, kPaletteEntries); ++j) {
    const uint8_t blue = TableByte(file, tableStart, j, 0), green = TableByte(file, tableStart, j, 1),
                  red = TableByte(file, tableStart, j, 2);
    palette[size_t(j)] = uint16_t((red >> 3) << 11 | (green >> 3) << 6 | (blue >> 3) << 1);
  }
  // Plain pixels are one continuous run in file order; 4-bit pixels keep the left one in the high nibble.
  for (uint32_t t = 0; t < pixels; ++t) {
    const uint32_t stored = StoredPixel(t, layout.width, layout.height, layout.topDown);
    if (runLength) {
      indices[t] = unpacked[stored];
    } else if (bitsPerPixel == 8) {
      indices[t] = file[dataOffset + stored];
    } else {
      const uint8_t packed = file[dataOffset + stored / 2];
      indices[t] = stored % 2 == 0 ? uint8_t(packed >> 4) : uint8_t(packed & 0x0F);
    }
  }
  colourCount = count;
  return EncodeResult::Ok;
}

// The console's layout: the first texel in the most significant bits of each word. 4-bit texels
// keep the low four bits of each index.
void PackTexels(std::span<const uint8_t> indices, uint32_t pixels, bool eightBit, std::span<uint32_t> texels) {
  std::fill(texels.begin(), texels.begin() + kTexelWords, 0u);
  for (uint32_t t = 0; t < pixels; ++t) {
    if (eightBit)
      texels[t / 4] |= uint32_t(indices[t]) << (24 - 8 * (t % 4));
    else
      texels[t / 8] |= uint32_t(indices[t] & 0x0F) << (28 - 4 * (t % 8));
  }
}

}  // namespace

BitmapSize ReadBitmapSize(std::span<const uint8_t> file) {
  BitmapSize size;
  if (file.size() < 26) return size;
  const int32_t width = int32_t(Le32(file, 18));
  const int32_t height = int32_t(Le32(file, 22));
  // A negative width is no bitmap's; it reads as a size no texture has.
  size.width = uint32_t(width);
  size.topDown = height < 0;
  size.height = height < 0 ? uint32_t(-int64_t(height)) : uint32_t(height);
  return size;
}

Result<EncodeResult> EncodeBitmapBytes(std::span<const uint8_t> file, std::span<uint32_t> texels,
                                       std::span<uint16_t> palette, int32_t& colourCount, int32_t format) {
  using R = Result<EncodeResult>;
  if (texels.size() < size_t(kTexelWords) || palette.size() < size_t(kPaletteEntries))
    return R::Fail("The buffers for the encoded texture are too small.");
  if (file.size() < kHeaderBytesRead)
    return R::Fail(Format("The file holds only %zu bytes, too few for a bitmap's headers.", file.size()));
  if (Le16(file, 0) != kBitmapSignature) return EncodeResult::NotABitmap;
  const uint32_t dataOffset = Le32(file, 10) & 0xFFFF;
  const BitmapSize size = ReadBitmapSize(file);
  const uint32_t width = size.width;
  const uint32_t height = size.height;
  const uint16_t bitsPerPixel = Le16(file, 28);
  if (bitsPerPixel != 16 && bitsPerPixel != 8 && bitsPerPixel != 4) return EncodeResult::NotABitmap;
  // JPEG and PNG pixels, or run-length data of the other depth, would be taken for plain ones and
  // import as noise.
  const uint32_t compression = Le32(file, 30);
  const bool runLength = (compression == 1 && bitsPerPixel == 8) || (compression == 2 && bitsPerPixel == 4);
  if (!runLength && (compression == 1 || compression == 2 || compression == 4 || compression == 5))
    return R::Fail("The bitmap is compressed; save it uncompressed and import it again.");

  const int depth = format & 0x0F;
  if (depth != 8 && depth != 9)
    return R::Fail(Format("A texture of format 0x%X has neither 8-bit nor 4-bit texels.", unsigned(format)));
  if (uint64_t(width) * height > uint64_t(kMaxBitmapPixels))
    return R::Fail(Format("The bitmap is %u x %u pixels; a texture holds at most %d.", width, height,
                          kMaxBitmapPixels));

  std::array<uint8_t, kMaxBitmapPixels> indices{};
  std::array<uint16_t, kPaletteEntries> colours{};
  int32_t count = 0;
  const PixelLayout layout{width, height, size.topDown};
  R indexed = bitsPerPixel == 16 ? Index16(file, dataOffset, layout, indices, colours, count)
                                 : IndexFromTable(file, dataOffset, bitsPerPixel, layout, runLength, indices, colours,
                                                  count);
  if (!indexed || indexed.value() != EncodeResult::Ok) return indexed;

  PackTexels(indices, layout.pixels(), depth == 9, texels);
  std::copy(colours.begin(), colours.end(), palette.begin());
  colourCount = count;
  return EncodeResult::Ok;
}

Result<EncodeResult> EncodeBitmap(const std::string& path, std::span<uint32_t> texels, std::span<uint16_t> palette,
                                  int32_t& colourCount, int32_t format) {
  auto file = ReadFilePrefix(path, kBitmapReadLimit);
  if (!file) return Result<EncodeResult>::Fail(file.message());
  return EncodeBitmapBytes(file.value(), texels, palette, colourCount, format);
}

}  // namespace visograft
