#include "pictures/fit_picture.h"

#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/text_format.h"
#include "pictures/picture_scale.h"

// libimagequant runs parts of its work on OpenMP threads, and sums floating-point values across
// them in whatever order the threads finish; the result could then depend on the machine. The fit
// runs it on one thread: the pictures it quantizes are texture-sized, so nothing is lost.
extern "C" {
int omp_get_max_threads(void);
void omp_set_num_threads(int threads);
}

namespace visograft {

namespace {

constexpr int64_t kMaxTexturePixels = int64_t(1) << 20;

class OneThread {
 public:
  OneThread() : saved_(omp_get_max_threads()) { omp_set_num_threads(1); }
  ~OneThread() { omp_set_num_threads(saved_); }
  OneThread(const OneThread&) = delete;
  OneThread& operator=(const OneThread&) = delete;

 private:
  int saved_;
};

struct LiqFree {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// The picture as it will fill the texture: scaled, then centred with its edges carried outward.
RgbaImage Arrange(const RgbaImage& picture, int32_t width, int32_t height, bool keepAspect) {
  if (!keepAspect) return ScalePicture(picture, width, height);
  int32_t sw = width, sh = height;
  if (int64_t(picture.width) * height > int64_t(picture.height) * width)
    sh = int32_t(std::max<int64_t>(1, std::llround(double(width) * picture.height / picture.width)));
  else
    sw = int32_t(std::max<int64_t>(1, std::llround(double(height) * picture.width / picture.height)));
  sw = std::min(sw, width), sh = std::min(sh, height);
  const RgbaImage scaled = ScalePicture(picture, sw, sh);
  if (sw == width && sh == height) return scaled;

  RgbaImage placed{width, height, std::vector<uint8_t>(4 * size_t(width) * size_t(height))};
  const int32_t left = (width - sw) / 2, top = (height - sh) / 2;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t fromX = std::clamp(x - left, 0, sw - 1), fromY = std::clamp(y - top, 0, sh - 1);
      std::copy_n(&scaled.rgba[4 * (size_t(fromY) * size_t(sw) + size_t(fromX))], 4,
                  &placed.rgba[4 * (size_t(y) * size_t(width) + size_t(x))]);
    }
  return placed;
}

}  // namespace

Result<TexturePixels> FitPicture(const RgbaImage& picture, int32_t width, int32_t height, int bitsPerTexel,
                                 int32_t paletteCount, FitOptions options) {
  using R = Result<TexturePixels>;
  if (bitsPerTexel != 4 && bitsPerTexel != 8)
    return R::Fail(Format("A texture of %d bits per texel cannot take a picture; only 4 and 8 can.", bitsPerTexel));
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxTexturePixels)
    return R::Fail(Format("A texture of %d x %d pixels cannot be fitted.", int(width), int(height)));
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != 4 * size_t(picture.width) * size_t(picture.height))
    return R::Fail("The picture is empty or incomplete and cannot be fitted.");
  const int32_t entries = 1 << bitsPerTexel;
  const int32_t colours = std::clamp(paletteCount, 1, entries);

  RgbaImage fitted = Arrange(picture, width, height, options.keepAspect);
  // The texture keeps one bit of alpha: decide it now, so that the palette is chosen for the
  // colours that will be seen, and every clear pixel is the same clear colour.
  for (size_t p = 0; p < fitted.rgba.size(); p += 4) {
    if (fitted.rgba[p + 3] >= 128) {
      fitted.rgba[p + 3] = 255;
    } else {
      std::fill_n(&fitted.rgba[p], 4, uint8_t(0));
    }
  }

  OneThread oneThread;
  std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
  if (!attr) return R::Fail("There is not enough memory to reduce the picture's colours.");
  // Two colours is the least the library makes; a one-colour texture takes the first of them for all.
  liq_set_max_colors(attr.get(), std::max(colours, 2));
  // The texture keeps five bits per channel: choose colours that survive that.
  liq_set_min_posterization(attr.get(), 3);
  liq_set_speed(attr.get(), 1);
  std::unique_ptr<liq_image, LiqFree> image(
      liq_image_create_rgba(attr.get(), fitted.rgba.data(), width, height, 0));
  if (!image) return R::Fail("There is not enough memory to reduce the picture's colours.");
  liq_result* quantized = nullptr;
  if (liq_error error = liq_image_quantize(image.get(), attr.get(), &quantized); error != LIQ_OK)
    return R::Fail(Format("The picture's colours could not be reduced (libimagequant error %d).", int(error)));
  std::unique_ptr<liq_result, LiqFree> result(quantized);
  liq_set_dithering_level(result.get(), options.dither ? 1.0f : 0.0f);

  const size_t w = size_t(width), h = size_t(height);
  std::vector<uint8_t> remapped(w * h);
  if (liq_error error = liq_write_remapped_image(result.get(), image.get(), remapped.data(), remapped.size());
      error != LIQ_OK)
    return R::Fail(Format("The picture's colours could not be reduced (libimagequant error %d).", int(error)));
  const liq_palette* palette = liq_get_palette(result.get());

  TexturePixels texture;
  texture.width = width;
  texture.height = height;
  texture.bitsPerTexel = bitsPerTexel;
  texture.palette.assign(size_t(entries), 0);
  texture.paletteCount = std::min<int32_t>(int32_t(palette->count), colours);
  for (int32_t k = 0; k < texture.paletteCount; ++k) {
    const liq_color& c = palette->entries[k];
    texture.palette[size_t(k)] = PackRgba5551(c.r, c.g, c.b, c.a);
  }
  texture.indices.resize(w * h);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w; ++x) {
      const uint8_t index = remapped[(h - 1 - y) * w + x];
      texture.indices[y * w + x] = int32_t(index) < texture.paletteCount ? index : 0;
    }
  return texture;
}

}  // namespace visograft
