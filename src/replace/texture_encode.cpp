#include "replace/texture_encode.h"

#include <algorithm>

#include "common/text_format.h"

namespace visograft {

Status PutTexturePixels(const TexturePixels& pixels, TextureRecord& record) {
  if (pixels.width != record.width || pixels.height != record.height)
    return Status::Fail(Format("A picture of %d x %d pixels cannot stand for a texture of %d x %d.", pixels.width,
                               pixels.height, record.width, record.height));
  const size_t count = size_t(record.width) * size_t(record.height);
  if (record.width <= 0 || record.height <= 0 || count > size_t(kMaxBitmapPixels) || pixels.indices.size() < count)
    return Status::Fail(Format("The picture holds %zu pixels, not the %zu of a %d x %d texture.",
                               pixels.indices.size(), count, record.width, record.height));
  const size_t entries = size_t(std::clamp<int32_t>(record.paletteCount, 0, kPaletteEntries));
  if (pixels.palette.size() < entries)
    return Status::Fail(Format("The picture's palette holds %zu colours; the texture has %zu entries.",
                               pixels.palette.size(), entries));
  const int depth = record.format & 0x0F;
  if (depth != 8 && depth != 9)
    return Status::Fail(Format("A texture of format 0x%X has neither 8-bit nor 4-bit texels.", unsigned(record.format)));

  const size_t words = std::min<size_t>(count / 4, kTexelWords);
  std::fill_n(record.texels, words, 0u);
  for (size_t t = 0; t < count; ++t) {
    const uint32_t index = pixels.indices[t];
    if (depth == 9)
      record.texels[t / 4] |= index << (24 - 8 * (t % 4));
    else
      record.texels[t / 8] |= (index & 0x0F) << (28 - 4 * (t % 8));
  }
  std::copy_n(pixels.palette.begin(), entries, record.palette);
  return {};
}

}  // namespace visograft
