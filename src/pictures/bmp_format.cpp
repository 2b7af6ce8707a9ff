#include "pictures/bmp_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/byte_order.h"
#include "common/text_format.h"
#include "pictures/bmp_rle.h"
#include "pictures/dib.h"
#include "pictures/texture_bitmap.h"

namespace visograft {

namespace {

// The same bound the PNG reader keeps, so a bitmap's header cannot ask for gigabytes either.
constexpr uint64_t kMaxBitmapPicturePixels = uint64_t(64) << 20;

// One channel of a bit-field pixel, widened or narrowed to 8 bits.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask >> shift);
  const uint32_t value = (pixel & mask) >> shift;
  const uint32_t top = (1u << std::min(bits, 31)) - 1;
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  return uint8_t((value * 255 + top / 2) / top);
}

// Bitmap pixels are opaque.
Result<RgbaImage> DecodeBitmapPicture(std::span<const uint8_t> file) {
  using R = Result<RgbaImage>;
  MemoryDibFile memory(std::vector<uint8_t>(file.begin(), file.end()));
  CDib dib;
  if (dib.Read(memory) == 0) return R::Fail("The file is not a bitmap this program can read.");
  const BitmapInfoHeader header = dib.Header();
  const bool topDown = header.biHeight < 0;
  const int64_t width = header.biWidth;
  const int64_t height = topDown ? -int64_t(header.biHeight) : int64_t(header.biHeight);
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxBitmapPicturePixels)
    return R::Fail(Format("A bitmap of %lld x %lld pixels cannot be read.", (long long)width, (long long)height));
  const uint32_t bits = header.biBitCount;
  const uint32_t compression = header.biCompression;
  const bool runLength = (compression == kRle8Compression && bits == 8) || (compression == kRle4Compression && bits == 4);
  const bool bitFields = compression == kBitfieldsCompression;
  if (!(compression == 0 || runLength || (bitFields && (bits == 16 || bits == 32))))
    return R::Fail(Format("Bitmaps of %u bits per pixel with compression %u cannot be read.", bits, compression));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return R::Fail(Format("Bitmaps of %u bits per pixel cannot be read.", bits));

  const DibPalette* palette = dib.Palette();
  const bool indexed = bits <= 8;
  if (indexed && (palette == nullptr || palette->entries.empty()))
    return R::Fail("The bitmap has no colour table.");

  std::array<uint32_t, 3> masks = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) masks = {0xFF0000, 0x00FF00, 0x0000FF};
  if (bitFields) masks = ReadColourMasks(dib.InfoBlock());

  std::vector<uint8_t> unpacked;
  if (runLength) {
    auto decoded = DecodeBmpRle(dib.Bits(), int(width), int(height), int(bits));
    if (!decoded) return R::Fail(decoded.message());
    unpacked = std::move(decoded.value());
  }
  const std::span<const uint8_t> stored = dib.Bits();
  const uint64_t rowBytes = DibRowBytes(bits, width);  // the loader checked the rows fit the bits

  // The colour each index shows, looked up once rather than a pixel at a time; an index beyond
  // the table shows its first colour, as viewers do.
  std::array<std::array<uint8_t, 4>, 256> colours{};
  if (indexed)
    for (size_t i = 0; i < colours.size(); ++i) {
      const DibPaletteEntry& entry = palette->entries[i < palette->entries.size() ? i : 0];
      colours[i] = {entry.red, entry.green, entry.blue, 255};
    }

  RgbaImage picture;
  picture.width = int32_t(width);
  picture.height = int32_t(height);
  picture.rgba.assign(size_t(width * height * 4), 255);
  const size_t outRowBytes = size_t(width) * 4;
  const uint8_t* previousRow = nullptr;
  for (int64_t y = 0; y < height; ++y) {
    const int64_t storedRow = topDown ? y : height - 1 - y;  // the picture's top row first
    // The row's pixels as stored: once unpacked from runs an index a byte, else as the file has them.
    const size_t storedBytes = runLength ? size_t(width) : size_t(rowBytes);
    const uint8_t* row = (runLength ? unpacked.data() : stored.data()) + size_t(storedRow) * storedBytes;
    uint8_t* out = picture.rgba.data() + size_t(y) * outRowBytes;
    // A row stored as the one before it shows the same, and is copied whole: a run-length
    // bitmap leaves every row after its end mark unwritten, and a wide one of a few hundred bytes
    // can stand for millions of pixels that way.
    const bool repeated = previousRow != nullptr && std::memcmp(row, previousRow, storedBytes) == 0;
    previousRow = row;
    if (repeated) {
      std::memcpy(out, out - outRowBytes, outRowBytes);
      continue;
    }
    if (indexed && (runLength || bits == 8)) {
      for (int64_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, colours[row[x]].data(), 4);
      continue;
    }
    if (indexed) {
      for (int64_t x = 0; x < width; ++x) std::memcpy(out + 4 * x, colours[PackedIndex(row, size_t(x), bits)].data(), 4);
      continue;
    }
    for (int64_t x = 0; x < width; ++x, out += 4) {
      if (bits == 24) {
        out[0] = row[3 * x + 2], out[1] = row[3 * x + 1], out[2] = row[3 * x];
      } else {
        const uint32_t pixel = bits == 16 ? LoadLe16(row + 2 * x) : LoadLe32(row + 4 * x);
        out[0] = MaskedChannel(pixel, masks[0]), out[1] = MaskedChannel(pixel, masks[1]),
        out[2] = MaskedChannel(pixel, masks[2]);
      }
    }
  }
  return picture;
}

class BmpFormat final : public PictureFormat {
 public:
  std::string_view Name() const override { return "bmp"; }
  std::string_view Description() const override { return "Windows Bitmap"; }
  bool Sniff(std::span<const uint8_t> file) const override { return file.size() >= 2 && ReadFileHeader(file).signature; }
  Result<RgbaImage> Read(std::span<const uint8_t> file) const override { return DecodeBitmapPicture(file); }
  Result<std::vector<uint8_t>> WriteFace(const TexturePixels& face) const override { return EncodeBitmap16(face); }
};

}  // namespace

const PictureFormat& BmpPictureFormat() {
  static const BmpFormat format;
  return format;
}

}  // namespace visograft
