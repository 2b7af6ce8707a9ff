#include "pictures/png_writer.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/text_format.h"

namespace visograft {

namespace {

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

Status CheckTexture(const TexturePixels& texture) {
  if (texture.bitsPerTexel != 4 && texture.bitsPerTexel != 8)
    return Status::Fail(Format("A texture of %d bits per texel cannot be saved as a PNG; only 4 and 8 can.",
                               texture.bitsPerTexel));
  if (texture.width <= 0 || texture.height <= 0 ||
      int64_t(texture.width) * texture.height != int64_t(texture.indices.size()))
    return Status::Fail(Format("A texture of %d x %d needs %lld indices, and %zu were given.", int(texture.width),
                               int(texture.height), static_cast<long long>(int64_t(texture.width) * texture.height),
                               texture.indices.size()));
  const size_t entries = size_t(1) << texture.bitsPerTexel;
  if (texture.palette.size() < entries)
    return Status::Fail(Format("A %d-bit texture needs a palette of %zu entries, and %zu were given.",
                               texture.bitsPerTexel, entries, texture.palette.size()));
  return {};
}

}  // namespace

Result<std::vector<uint8_t>> EncodeTexturePng(const TexturePixels& texture) {
  using R = Result<std::vector<uint8_t>>;
  if (Status ok = CheckTexture(texture); !ok) return R::Fail(ok.message());
  const int bits = texture.bitsPerTexel;
  const size_t width = size_t(texture.width), height = size_t(texture.height);
  const uint8_t mask = uint8_t((1u << bits) - 1);

  // Every index the picture uses must have a palette entry in the file.
  size_t entries = size_t(std::clamp<int32_t>(texture.paletteCount, 1, 1 << bits));
  for (uint8_t index : texture.indices) entries = std::max(entries, size_t(index & mask) + 1);

  spng_plte plte{};
  spng_trns trns{};
  bool anyClear = false, allClear = true;
  plte.n_entries = uint32_t(entries);
  trns.n_type3_entries = uint32_t(entries);
  for (size_t k = 0; k < entries; ++k) {
    const uint16_t entry = texture.palette[k];
    plte.entries[k] = {Widen5To8(Red5(entry)), Widen5To8(Green5(entry)), Widen5To8(Blue5(entry)), 255};
    trns.type3_alpha[k] = Opaque(entry) ? 255 : 0;
    anyClear = anyClear || !Opaque(entry);
    allClear = allClear && !Opaque(entry);
  }
  // A palette without one opaque entry carries no transparency (a bitmap's import clears every
  // alpha bit): it is shown opaque, its tRNS chunk saying 255 throughout, which the import reads
  // back as every alpha bit clear.
  if (allClear) std::fill_n(trns.type3_alpha, entries, uint8_t(255));

  // The PNG's top row is the texture's last: a bottom-up BMP stores texel 0 first and shows it at
  // the bottom left.
  const size_t rowBytes = (width * size_t(bits) + 7) / 8;
  std::vector<uint8_t> rows(rowBytes * height, 0);
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + (height - 1 - y) * rowBytes;
    for (size_t x = 0; x < width; ++x) {
      const uint8_t index = texture.indices[y * width + x] & mask;
      if (bits == 8)
        row[x] = index;
      else
        row[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
    }
  }

  std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) return R::Fail("There is not enough memory to write the PNG file.");
  spng_ctx* ctx = context.get();
  spng_ihdr ihdr{uint32_t(width), uint32_t(height), uint8_t(bits), SPNG_COLOR_TYPE_INDEXED, 0, 0, 0};
  // Filters seldom help palette indices; leaving them out keeps writing fast.
  int error = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  if (error == 0) error = spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
  // zlib's fastest level: a face's few kilobytes of indices shrink nearly as well as at the
  // default level, in half the time, which is most of the time extracting all faces takes.
  if (error == 0) error = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
  if (error == 0) error = spng_set_ihdr(ctx, &ihdr);
  if (error == 0) error = spng_set_plte(ctx, &plte);
  if (error == 0 && anyClear) error = spng_set_trns(ctx, &trns);
  if (error == 0) error = spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (error != 0) return R::Fail(Format("The PNG file cannot be made: %s.", spng_strerror(error)));

  size_t size = 0;
  std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx, &size, &error), &std::free);
  if (!buffer || error != 0) return R::Fail(Format("The PNG file cannot be made: %s.", spng_strerror(error)));
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer.get());
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace visograft
