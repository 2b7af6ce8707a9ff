#include "pictures/dib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/byte_order.h"

namespace visograft {

namespace {

// Owned and zero-filled, or null when the memory is not there.
std::unique_ptr<uint8_t[]> ZeroedBlock(uint64_t bytes) {
  if (bytes == 0 || bytes > std::numeric_limits<size_t>::max()) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(bytes)]());
}

// Room behind a file's own header and colour table for a full 256-entry table.
constexpr uint32_t kSpareTableBytes = 1024;

uint64_t RowCount(int32_t height) { return height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height); }

}  // namespace

void CDib::Free() {
  m_pBits.reset();
  m_bitsBytes = 0;
  m_pBMI.reset();
  m_bmiBytes = 0;
  m_pPalette.reset();
}

BitmapInfoHeader CDib::Header() const { return ReadInfoHeader(InfoBlock()); }

uint32_t CDib::ColorCount() const {
  if (!IsLoaded()) return 0;
  const BitmapInfoHeader header = Header();
  if (header.biClrUsed != 0) return header.biClrUsed;
  switch (header.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

uint32_t CDib::ColorTableOffset() const {
  const BitmapInfoHeader header = Header();
  // Later header versions carry the masks inside the header itself.
  if (header.biSize > kInfoHeaderBytes) return header.biSize;
  return header.biCompression == kBitfieldsCompression ? kInfoHeaderBytes + 12 : kInfoHeaderBytes;
}

uint32_t CDib::PaletteSize() const {
  if (!IsLoaded()) return 0;
  const uint64_t bytes = 4ull * ColorCount();
  // A loaded bitmap's table always lies inside its information block.
  return uint32_t(std::min<uint64_t>(bytes, m_bmiBytes));
}

void CDib::StoreHeaderWord(size_t at, uint32_t value) { StoreLe32(m_pBMI.get() + at, value); }

bool CDib::ReadBlocks(DibFile& file, uint32_t pixelOffset, uint64_t length) {
  const uint32_t headerBytes = pixelOffset - kFileHeaderBytes;
  m_pBMI = ZeroedBlock(uint64_t(headerBytes) + kSpareTableBytes);
  if (!m_pBMI) return false;
  m_bmiBytes = size_t(headerBytes) + kSpareTableBytes;
  if (file.Read(m_pBMI.get(), headerBytes) < headerBytes) return false;

  const uint64_t bitsBytes = length - pixelOffset;
  m_pBits = ZeroedBlock(bitsBytes);
  if (!m_pBits) return false;
  m_bitsBytes = size_t(bitsBytes);
  return file.Read(m_pBits.get(), m_bitsBytes) == m_bitsBytes;
}

// The OS/2 header is 12 bytes of 16-bit fields followed by three-byte colour entries. It is
// rewritten in the 40-byte form so that everything after reads one layout.
void CDib::ConvertCoreHeader() {
  const uint8_t* core = m_pBMI.get();
  const uint16_t width = LoadLe16(core + 4);
  const uint16_t height = LoadLe16(core + 6);
  const uint16_t planes = LoadLe16(core + 8);
  const uint16_t bitCount = LoadLe16(core + 10);
  uint32_t entries = 0;
  if (bitCount <= 8) {
    const size_t headerBytes = m_bmiBytes - kSpareTableBytes;
    const uint32_t held = headerBytes > kCoreHeaderBytes ? uint32_t((headerBytes - kCoreHeaderBytes) / 3) : 0;
    entries = std::min<uint32_t>(1u << bitCount, held);
  }
  const size_t bytes = kInfoHeaderBytes + kSpareTableBytes;  // entries never exceed 256
  std::unique_ptr<uint8_t[]> block = ZeroedBlock(bytes);
  if (!block) return;  // left as it is; the checks that follow refuse it
  uint8_t* b = block.get();
  BitmapInfoHeader header;
  header.biSize = kInfoHeaderBytes;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = planes;
  header.biBitCount = bitCount;
  header.biClrUsed = entries;
  StoreInfoHeader(b, header);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* triple = core + kCoreHeaderBytes + 3 * i;
    std::memcpy(b + kInfoHeaderBytes + 4 * i, triple, 3);
  }
  m_pBMI = std::move(block);
  m_bmiBytes = bytes;
}

// The header must describe what the blocks hold, so that no one who draws from them reads past
// their ends: the colour table lies inside the information block, and uncompressed rows
// inside the bits.
bool CDib::HeaderFitsBlocks() const {
  const BitmapInfoHeader header = Header();
  if (header.biSize == kCoreHeaderBytes) return false;  // conversion ran out of memory
  const uint64_t tableEnd = uint64_t(ColorTableOffset()) + 4ull * ColorCount();
  if (tableEnd > m_bmiBytes) return false;
  if (header.biCompression == 0 || header.biCompression == kBitfieldsCompression) {
    if (header.biWidth < 0) return false;
    const uint64_t rows = RowCount(header.biHeight);
    const uint64_t rowBytes = DibRowBytes(header.biBitCount, header.biWidth);
    if (rows != 0 && rowBytes > m_bitsBytes / rows) return false;
  }
  return true;
}

uint32_t CDib::Read(DibFile& file) {
  Free();
  uint8_t fileHeader[kFileHeaderBytes];
  if (file.Read(fileHeader, sizeof fileHeader) < sizeof fileHeader) return 0;
  const BitmapFileHeader parsed = ReadFileHeader(fileHeader);
  if (!parsed.signature) return 0;
  const uint32_t pixelOffset = parsed.pixelOffset;
  const uint64_t length = file.GetLength();
  // The byte count goes back in 32 bits; the pixels start behind the file header and before
  // the end of the file.
  if (length > std::numeric_limits<uint32_t>::max()) return 0;
  if (pixelOffset < kFileHeaderBytes || pixelOffset >= length) return 0;
  if (!ReadBlocks(file, pixelOffset, length)) {
    Free();
    return 0;
  }
  if (Header().biSize == kCoreHeaderBytes) ConvertCoreHeader();
  if (!HeaderFitsBlocks()) {
    Free();
    return 0;
  }
  MakePalette();
  return uint32_t(length);
}

bool CDib::MakePalette() {
  if (!IsLoaded()) return false;
  const uint32_t count = ColorCount();
  if (count == 0) return true;
  const uint64_t at = ColorTableOffset();
  if (at + 4ull * count > m_bmiBytes) return false;
  std::unique_ptr<DibPalette> palette(new (std::nothrow) DibPalette);
  if (!palette) return false;
  palette->entries.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const BmpColour colour = ColourTableEntry(InfoBlock(), at, i);
    palette->entries[i] = {colour.red, colour.green, colour.blue, 0};
  }
  m_pPalette = std::move(palette);
  return true;
}

uint32_t CDib::Save(DibFile& file) {
  if (!IsLoaded()) return 0;
  const BitmapInfoHeader header = Header();
  const bool runLength = header.biCompression == 1 || header.biCompression == 2;
  uint64_t imageBytes = 0;
  if (runLength) {
    imageBytes = header.biSizeImage != 0 ? header.biSizeImage : m_bitsBytes;
  } else {
    imageBytes = DibRowBytes(header.biBitCount, header.biWidth) * RowCount(header.biHeight);
    if (imageBytes > std::numeric_limits<uint32_t>::max()) return 0;
    StoreHeaderWord(20, uint32_t(imageBytes));
  }
  // Never write more bits than the object holds.
  if (imageBytes > m_bitsBytes) return 0;
  const uint64_t headerBytes = uint64_t(ColorTableOffset()) + PaletteSize();
  const uint64_t total = kFileHeaderBytes + headerBytes + imageBytes;
  if (headerBytes > m_bmiBytes || total > std::numeric_limits<uint32_t>::max()) return 0;

  uint8_t fileHeader[kFileHeaderBytes];
  StoreFileHeader(fileHeader, uint32_t(total), uint32_t(kFileHeaderBytes + headerBytes));
  if (!file.Write(fileHeader, sizeof fileHeader)) return 0;
  if (!file.Write(m_pBMI.get(), size_t(headerBytes))) return 0;
  if (!file.Write(m_pBits.get(), size_t(imageBytes))) return 0;
  return uint32_t(total);
}

}  // namespace visograft
