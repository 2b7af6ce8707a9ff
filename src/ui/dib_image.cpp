#include "ui/dib_image.h"

#include <cstring>

#include "dib/dib.h"

namespace visograft {

namespace {

uint32_t Le32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

struct Masks {
  uint32_t red, green, blue;
  bool operator==(const Masks&) const = default;
};

// Picks the pixel format; Format_Invalid when the bitmap is none this program draws.
QImage::Format FormatFor(const BitmapInfoHeader& header, std::span<const uint8_t> info) {
  const bool bitfields = header.biCompression == kBitfieldsCompression;
  if (header.biCompression != 0 && !bitfields) return QImage::Format_Invalid;
  const Masks masks = bitfields && info.size() >= kInfoHeaderBytes + 12
                          ? Masks{Le32(&info[40]), Le32(&info[44]), Le32(&info[48])}
                          : Masks{0, 0, 0};
  switch (header.biBitCount) {
    case 1:
    case 4:
    case 8: return bitfields ? QImage::Format_Invalid : QImage::Format_Indexed8;
    case 16:
      if (!bitfields || masks == Masks{0x7C00, 0x03E0, 0x001F}) return QImage::Format_RGB555;
      if (masks == Masks{0xF800, 0x07E0, 0x001F}) return QImage::Format_RGB16;
      return QImage::Format_Invalid;
    case 24: return bitfields ? QImage::Format_Invalid : QImage::Format_BGR888;
    case 32:
      if (!bitfields || masks == Masks{0xFF0000, 0xFF00, 0xFF}) return QImage::Format_RGB32;
      return QImage::Format_Invalid;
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
  for (int y = 0; y < int(height); ++y) {
    // Bottom-up rows: the first stored row is the bottom line of the picture.
    const int stored = topDown ? y : int(height) - 1 - y;
    const uint8_t* row = bits.data() + uint64_t(stored) * rowBytes;
    uchar* line = image.scanLine(y);
    switch (bitCount) {
      case 1:
        for (int x = 0; x < width; ++x) line[x] = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
      case 4:
        for (int x = 0; x < width; ++x) line[x] = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        break;
      case 16:
        // Little-endian 16-bit words, which both 16-bit image formats hold in host order.
        for (int x = 0; x < width; ++x) reinterpret_cast<quint16*>(line)[x] = quint16(row[2 * x] | row[2 * x + 1] << 8);
        break;
      case 32:
        for (int x = 0; x < width; ++x) reinterpret_cast<QRgb*>(line)[x] = 0xFF000000u | (Le32(row + 4 * x) & 0xFFFFFF);
        break;
      default:  // 8 and 24: stored as the image holds them
        std::memcpy(line, row, size_t(width) * size_t(bitCount / 8));
        break;
    }
  }
  return image;
}

}  // namespace visograft
