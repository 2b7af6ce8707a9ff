/*
 * Checks a picture against a texture record's size, pixel limit, palette count and texel depth,
 * then writes its packed indices and palette into the record. Every check runs before the first
 * write, so a refused picture leaves the record untouched.
 */
#include "replace/texture_encode.h"

#include <algorithm>

#include "common/text_format.h"
#include "record/texel_depth.h"
#include "record/texel_words.h"

namespace visograft {

Status PutTexturePixels(const TexturePixels& pixels, TextureRecord& record) {
  if (pixels.width != record.width || pixels.height != record.height)
    return Status::Fail(Format("A picture of %d x %d pixels cannot stand for a texture of %d x %d.", pixels.width,
                               pixels.height, record.width, record.height));
  const size_t count = size_t(record.width) * size_t(record.height);
  if (record.width <= 0 || record.height <= 0 || count > size_t(kMaxBitmapPixels) || pixels.indices.size() < count)
    return Status::Fail(Format("The picture holds %zu pixels, not the %zu of a %d x %d texture.",
                               pixels.indices.size(), count, record.width, record.height));
  // A negative paletteCount copies and requires no entries, and a count above kPaletteEntries is
  // cut to kPaletteEntries.
  const size_t entries = size_t(std::clamp<int32_t>(record.paletteCount, 0, kPaletteEntries));
  if (pixels.palette.size() < entries)
    return Status::Fail(Format("The picture's palette holds %zu colours; the texture has %zu entries.",
                               pixels.palette.size(), entries));
  const TexelDepth depth = FormatTexelDepth(record.format);
  if (depth == TexelDepth::None)
    return Status::Fail(Format("A texture of format 0x%X has neither 8-bit nor 4-bit texels.", unsigned(record.format)));

  // Zeroes width x height / 4 words, at most kTexelWords, before packing; a 32 x 32 texture clears
  // 256 words.
  std::fill_n(record.texels, std::min<size_t>(count / 4, kTexelWords), 0u);
  PackTexels(std::span(pixels.indices).first(count), TexelBits(depth), record.texels);
  std::copy_n(pixels.palette.begin(), entries, record.palette);
  return {};
}

}  // namespace visograft
