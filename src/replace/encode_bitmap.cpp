#include "replace/encode_bitmap.h"

#include <algorithm>

#include "common/text_format.h"
#include "record/texel_depth.h"
#include "record/texel_words.h"

namespace visograft {

Result<FaceBitmapResult> EncodeBitmapBytes(std::span<const uint8_t> file, std::span<uint32_t> texels,
                                           std::span<uint16_t> palette, int32_t& colourCount, int32_t format) {
  using R = Result<FaceBitmapResult>;
  if (texels.size() < size_t(kTexelWords) || palette.size() < size_t(kPaletteEntries))
    return R::Fail("The buffers for the encoded texture are too small.");
  FaceBitmapLayout layout;
  R header = ReadFaceBitmapLayout(file, layout);
  if (!header || header.value() != FaceBitmapResult::Ok) return header;
  const TexelDepth depth = FormatTexelDepth(format);
  if (depth == TexelDepth::None)
    return R::Fail(Format("A texture of format 0x%X has neither 8-bit nor 4-bit texels.", unsigned(format)));

  FaceBitmapPixels pixels;
  R read = ReadFaceBitmapPixels(file, layout, pixels);
  if (!read || read.value() != FaceBitmapResult::Ok) return read;
  std::fill(texels.begin(), texels.begin() + kTexelWords, 0u);
  PackTexels(std::span(pixels.indices).first(size_t(layout.size.width) * layout.size.height), TexelBits(depth),
             texels.first(kTexelWords));
  std::copy(pixels.palette.begin(), pixels.palette.end(), palette.begin());
  colourCount = pixels.colourCount;
  return FaceBitmapResult::Ok;
}

}  // namespace visograft
