#include "ui/dib_image.h"

#include <array>
#include <cstring>

#include "common/byte_order.h"
#include "pictures/dib.h"
#include "pictures/dib_file.h"
#include "ui/image_list.h"

namespace visograft {

namespace {


// One colour channel of a bit-field pixel: where its bits lie and how many there are.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (mask == 0) return;
    while (!((mask >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) ++bits;
  }
  // Scaled to 0-255 by repeating the channel's bits, as the image formats do for 5-5-5 and
  // 5-6-5; a channel without bits reads as 0.
  int Level(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return int(value >> (bits - 8));
    uint32_t level = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) level = level << bits | value;
    return int(level >> (filled - 8));
  }
};

bool HasMasks(std::span<const uint8_t> info) { return info.size() >= kInfoHeaderBytes + 12; }

// Picks the pixel format; Format_Invalid when the bitmap is none this program draws.
QImage::Format FormatFor(const BitmapInfoHeader& header, std::span<const uint8_t> info) {
  const bool bitfields = header.biCompression == kBitfieldsCompression;
  if (header.biCompression != 0 && !bitfields) return QImage::Format_Invalid;
  if (bitfields && !HasMasks(info)) return QImage::Format_Invalid;
  switch (header.biBitCount) {
    case 1:
    case 4:
    case 8: return bitfields ? QImage::Format_Invalid : QImage::Format_Indexed8;
    case 16: return bitfields ? QImage::Format_RGB32 : QImage::Format_RGB555;
    case 24: return bitfields ? QImage::Format_Invalid : QImage::Format_BGR888;
    case 32: return QImage::Format_RGB32;
    default: return QImage::Format_Invalid;
  }
}

// Colour entries beyond the table show as black rather than as whatever lies behind it.
QList<QRgb> ColourTable(const CDib& dib) {
  QList<QRgb> colours(256, qRgb(0, 0, 0));
  if (const DibPalette* palette = dib.Palette()) {
    const size_t count = std::min<size_t>(palette->entries.size(), 256);
    for (size_t i = 0; i < count; ++i) {
      const DibPaletteEntry& e = palette->entries[i];
      colours[qsizetype(i)] = qRgb(e.red, e.green, e.blue);
    }
  }
  return colours;
}

}  // namespace

QImage DibToImage(const CDib& dib) {
  if (!dib.IsLoaded()) return {};
  const BitmapInfoHeader header = dib.Header();
  const int width = header.biWidth;
  const bool topDown = header.biHeight < 0;
  const int64_t height = topDown ? -int64_t(header.biHeight) : header.biHeight;
  if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide) return {};
  const QImage::Format format = FormatFor(header, dib.InfoBlock());
  if (format == QImage::Format_Invalid) return {};

  const uint64_t rowBytes = DibRowBytes(header.biBitCount, width);
  const std::span<const uint8_t> bits = dib.Bits();
  if (rowBytes * uint64_t(height) > bits.size()) return {};  // the loader refuses these; never trust it blindly

  QImage image(width, int(height), format);
  if (image.isNull()) return {};
  if (format == QImage::Format_Indexed8) image.setColorTable(ColourTable(dib));
  const int bitCount = header.biBitCount;
  const bool bitfields = header.biCompression == kBitfieldsCompression;
  const std::array<uint32_t, 3> masks =
      bitfields ? ReadColourMasks(dib.InfoBlock()) : std::array<uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF};
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  for (int y = 0; y < int(height); ++y) {
    // Bottom-up rows: the first stored row is the bottom line of the picture.
    const int stored = topDown ? y : int(height) - 1 - y;
    const uint8_t* row = bits.data() + uint64_t(stored) * rowBytes;
    uchar* line = image.scanLine(y);
    switch (bitCount) {
      case 1:
      case 4:
        for (int x = 0; x < width; ++x) line[x] = PackedIndex(row, size_t(x), uint32_t(bitCount));
        break;
      case 16:
        for (int x = 0; x < width; ++x) {
          const uint32_t pixel = LoadLe16(row + 2 * x);
          // X1R5G5B5, the cache bitmaps' format, is the image's own; masks are decoded.
          if (bitfields) reinterpret_cast<QRgb*>(line)[x] = qRgb(red.Level(pixel), green.Level(pixel), blue.Level(pixel));
          else reinterpret_cast<quint16*>(line)[x] = quint16(pixel);
        }
        break;
      case 32:
        for (int x = 0; x < width; ++x) {
          const uint32_t pixel = LoadLe32(row + 4 * x);
          reinterpret_cast<QRgb*>(line)[x] = qRgb(red.Level(pixel), green.Level(pixel), blue.Level(pixel));
        }
        break;
      default:  // 8 and 24: stored as the image holds them
        std::memcpy(line, row, size_t(width) * size_t(bitCount / 8));
        break;
    }
  }
  return image;
}

QImage CacheThumbnail(const std::string& path, int width, int height) {
  CDib dib;
  auto file = DiskDibFile::OpenForReading(path);
  if (!file.ok() || dib.Read(file.value()) == 0) return ImageList::BlankCell();
  QImage picture = DibToImage(dib);
  if (!picture.isNull() && width > 0 && height > 0 && picture.size() != QSize(width, height))
    picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return ImageList::MakeCell(picture);
}

}  // namespace visograft
