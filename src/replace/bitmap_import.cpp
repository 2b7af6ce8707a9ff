/*
 * Checks a chosen bitmap against a texture record and converts it through EncodeBitmapBytes. The
 * result is a BitmapImport whose texels, palette and colourCount the caller uses only when refusal
 * is empty. Each failing check returns a Refuse result carrying the text and caption the user
 * sees.
 */
#include "replace/bitmap_import.h"

#include "common/text_format.h"
#include "pictures/bmp_headers.h"
#include "replace/encode_bitmap.h"

namespace visograft {

namespace {

BitmapImport Refuse(std::string text, std::optional<std::string> caption) {
  BitmapImport refused;
  // Every other field of the refused import stays zero.
  refused.refusal = Message{std::move(text), std::move(caption), true};
  return refused;
}

}  // namespace

BitmapImport ImportBitmapForTexture(std::span<const uint8_t> file, const TextureRecord& record) {
  if (file.size() < kBitmapCheckedHeaderBytes)
    return Refuse(Format("The file holds only %zu bytes, too few for a bitmap's headers.", file.size()), "Bad file");

  // A top-down bitmap's negative height counts as its number of rows.
  const BitmapSize size = ReadBitmapSize(file);
  const uint32_t width = size.width;
  const uint32_t height = size.height;
  const uint16_t bitsPerPixel = ReadInfoHeader(file, kFileHeaderBytes).biBitCount;
  if (bitsPerPixel != 16 && bitsPerPixel != 8 && bitsPerPixel != 4)
    return Refuse(Format("Bad bitmap bit compression. \r\n%X is not 8 or 16 bit.", unsigned(bitsPerPixel)),
                  "Bad Bit Size");
  // Both sides are compared unsigned, so a record's size is matched exactly as the bitmap's is
  // read.
  if (width != uint32_t(record.width) || height != uint32_t(record.height))
    return Refuse(Format("Wrong Size!\r\n\r\n%X x %X is not:\r\n%X x %X", unsigned(width), unsigned(height),
                         unsigned(record.width), unsigned(record.height)),
                  "Wrong Size!");

  BitmapImport import;
  auto encoded = EncodeBitmapBytes(file, import.texels, import.palette, import.colourCount, record.format);
  if (!encoded) return Refuse(encoded.message(), "Bad file");
  // A file without the bitmap signature comes back as NotABitmap rather than as a failure, so it
  // gets its own message.
  if (encoded.value() == FaceBitmapResult::NotABitmap) return Refuse("Not a bitmap!", "Bad file");
  if (encoded.value() == FaceBitmapResult::TooManyColors)
    return Refuse("Invalid 16-bit Bitmap - too many colors present", "Too many colors");
  // For a 16-bit bitmap the count is its distinct colours; for a table bitmap it is the table's
  // entries. Twenty colours into a texture whose paletteCount is 16 are refused.
  if (import.colourCount > record.paletteCount)
    return Refuse(Format("Too many colors!\r\n %d > %d", import.colourCount, record.paletteCount), std::nullopt);
  return import;
}

}  // namespace visograft
