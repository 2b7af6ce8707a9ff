// CDib: one Windows bitmap file held in memory as a device-independent bitmap (information
// header with colour table, pixel bits) plus a palette made from its colour table. A plain BMP
// loader; the thumbnail list draws from what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pictures/bmp_headers.h"
#include "pictures/dib_file.h"

namespace visograft {

struct DibPaletteEntry {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
  bool operator==(const DibPaletteEntry&) const = default;
};

// What a drawing layer selects before it draws indexed bits.
struct DibPalette {
  std::vector<DibPaletteEntry> entries;
};

class CDib {
 public:
  CDib() = default;
  ~CDib() { Free(); }
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Loads a BMP file from the start of the file. Returns the number of bytes taken (the file's
  // length) or 0 when the file is refused; a refused file leaves the object empty.
  uint32_t Read(DibFile& file);
  // Writes the loaded bitmap as a BMP file; the number of bytes written, or 0.
  uint32_t Save(DibFile& file);
  // Builds the palette from the colour table. False when nothing is loaded or memory runs out;
  // true without a palette for bitmaps that have no colour table.
  bool MakePalette();
  // Size of the colour table in bytes.
  uint32_t PaletteSize() const;
  // Releases the bits, the information block and the palette. Safe on an empty object.
  void Free();

  bool IsLoaded() const { return m_pBMI != nullptr; }
  // The information header, as read from the front of the information block.
  BitmapInfoHeader Header() const;
  // biClrUsed when set, else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0.
  uint32_t ColorCount() const;
  // Where the colour table starts in the information block: behind the header, and behind the
  // three colour masks when a 40-byte header says the rows use bit fields.
  uint32_t ColorTableOffset() const;
  // The header, colour masks and colour table, as loaded (plus spare zero bytes).
  std::span<const uint8_t> InfoBlock() const { return {m_pBMI.get(), m_bmiBytes}; }
  std::span<const uint8_t> Bits() const { return {m_pBits.get(), m_bitsBytes}; }
  const DibPalette* Palette() const { return m_pPalette.get(); }

 private:
  bool ReadBlocks(DibFile& file, uint32_t pixelOffset, uint64_t length);
  void ConvertCoreHeader();
  bool HeaderFitsBlocks() const;
  void StoreHeaderWord(size_t at, uint32_t value);

  std::unique_ptr<DibPalette> m_pPalette;
  std::unique_ptr<uint8_t[]> m_pBits;
  size_t m_bitsBytes = 0;
  std::unique_ptr<uint8_t[]> m_pBMI;
  size_t m_bmiBytes = 0;
};

}  // namespace visograft
