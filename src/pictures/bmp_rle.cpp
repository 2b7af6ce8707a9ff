#include "pictures/bmp_rle.h"

#include "common/text_format.h"
#include "pictures/bmp_headers.h"

namespace visograft {

namespace {

// Far beyond any texture or picture the tool takes, so that a header cannot ask for gigabytes.
constexpr int64_t kMaxRlePixels = int64_t(64) << 20;

}  // namespace

Result<std::vector<uint8_t>> DecodeBmpRle(std::span<const uint8_t> data, int width, int height, int bitsPerPixel) {
  using R = Result<std::vector<uint8_t>>;
  if (bitsPerPixel != 4 && bitsPerPixel != 8)
    return R::Fail(Format("Run-length compression is for 4-bit and 8-bit bitmaps, not %d-bit ones.", bitsPerPixel));
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxRlePixels)
    return R::Fail(Format("A compressed bitmap of %d x %d pixels cannot be unpacked.", width, height));

  const size_t w = size_t(width), h = size_t(height);
  std::vector<uint8_t> pixels(w * h, 0);
  size_t x = 0, y = 0, at = 0;
  const auto overrun = [&](size_t count) {
    return R::Fail(Format("The bitmap's compressed pixels run past the end of row %zu: %zu more at column %zu of %d.",
                          y, count, x, width));
  };
  const auto put = [&](size_t k, uint8_t value) { pixels[y * w + x + k] = value; };

  while (at + 2 <= data.size()) {
    const uint8_t first = data[at], second = data[at + 1];
    at += 2;
    if (first > 0) {
      // A run: one index repeated, or for 4-bit pixels two indices taking turns.
      if (y >= h || x + first > w) return overrun(first);
      for (size_t k = 0; k < first; ++k)
        put(k, bitsPerPixel == 8 ? second : uint8_t(k % 2 == 0 ? second >> 4 : second & 0x0F));
      x += first;
      continue;
    }
    if (second == 0) {  // end of line
      x = 0;
      ++y;
    } else if (second == 1) {  // end of bitmap
      return pixels;
    } else if (second == 2) {  // move right and up
      if (at + 2 > data.size()) break;
      const size_t right = data[at], up = data[at + 1];
      at += 2;
      if (x + right > w || y + up > h || (y + up == h && x + right > 0))
        return R::Fail(Format("The bitmap's compressed pixels move to column %zu of row %zu, outside its %d x %d "
                              "pixels.",
                              x + right, y + up, width, height));
      x += right;
      y += up;
    } else {  // absolute run: `second` indices as stored, padded to a whole number of 16-bit words
      const size_t count = second;
      const size_t bytes = bitsPerPixel == 8 ? count : (count + 1) / 2;
      const size_t padded = (bytes + 1) / 2 * 2;
      if (at + padded > data.size()) break;
      if (y >= h || x + count > w) return overrun(count);
      for (size_t k = 0; k < count; ++k) put(k, PackedIndex(data.data() + at, k, uint32_t(bitsPerPixel)));
      x += count;
      at += padded;
    }
  }
  return R::Fail("The bitmap's compressed pixels end before their end-of-bitmap mark; the file may be cut short.");
}

}  // namespace visograft
