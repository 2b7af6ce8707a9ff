#include "pictures/png_reader.h"

#include <spng.h>

#include <memory>

#include "common/text_format.h"
#include "pictures/png_strictness.h"

namespace visograft {

namespace {

// Ancillary chunks (text, colour profiles) are not used, but the library still reads and inflates
// them; these bound what one file may make it hold.
constexpr size_t kChunkBytesLimit = size_t(4) << 20;
constexpr size_t kChunkCacheLimit = size_t(16) << 20;

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

std::string Explain(int error) {
  switch (error) {
    case SPNG_ESIGNATURE:
      return "The file is not a PNG picture: it does not start with the PNG signature.";
    case SPNG_ECHUNK_CRC:
      return "The PNG file is damaged: a chunk's checksum does not match its contents.";
    case SPNG_EOF:
    case SPNG_IO_EOF:
    case SPNG_IO_ERROR:
    case SPNG_EIDAT_TOO_SHORT:
      return "The PNG file ends before its picture does; it may have been cut short.";
    case SPNG_EZLIB:
    case SPNG_EIDAT_STREAM:
    case SPNG_EFILTER:
      return "The PNG file's compressed pixels are damaged and cannot be unpacked.";
    case SPNG_ECHUNK_LIMITS:
      return "The PNG file holds more extra data (text, colour profiles) than a picture should.";
    case SPNG_EMEM:
      return "There is not enough memory to read the PNG file.";
    default:
      return Format("The PNG file cannot be read: %s.", spng_strerror(error));
  }
}

Result<Context> OpenContext(std::span<const uint8_t> file) {
  if (file.size() < 8)
    return Result<Context>::Fail(Format("The file holds only %zu bytes, too few for a PNG picture.", file.size()));
  Context context(spng_ctx_new(0));
  if (!context) return Result<Context>::Fail("There is not enough memory to read the PNG file.");
  // The limits are checked here with the picture's own size in the message; the library's own
  // are opened to the most the format allows.
  spng_set_image_limits(context.get(), 0x7FFFFFFF, 0x7FFFFFFF);
  spng_set_chunk_limits(context.get(), kChunkBytesLimit, kChunkCacheLimit);
  // A bad checksum in an ancillary chunk refuses the file too: tRNS, which holds the alpha, is one.
  spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  if (int error = spng_set_png_buffer(context.get(), file.data(), file.size()); error != 0)
    return Result<Context>::Fail(Explain(error));
  return context;
}

Result<PngHeader> HeaderOf(spng_ctx* context, const PngLimits& limits) {
  spng_ihdr ihdr{};
  if (int error = spng_get_ihdr(context, &ihdr); error != 0) return Result<PngHeader>::Fail(Explain(error));
  if (ihdr.width > limits.maxWidth || ihdr.height > limits.maxHeight ||
      uint64_t(ihdr.width) * ihdr.height > limits.maxPixels)
    return Result<PngHeader>::Fail(
        Format("The picture is %u x %u pixels, more than can be taken: at most %u x %u and %llu pixels in all.",
               ihdr.width, ihdr.height, limits.maxWidth, limits.maxHeight,
               static_cast<unsigned long long>(limits.maxPixels)));
  return PngHeader{ihdr.width, ihdr.height, ihdr.bit_depth, ihdr.color_type};
}

Result<IndexedPicture> DecodeIndexed(spng_ctx* context, const PngHeader& header) {
  using R = Result<IndexedPicture>;
  spng_plte plte{};
  if (int error = spng_get_plte(context, &plte); error != 0) return R::Fail(Explain(error));
  IndexedPicture picture;
  picture.width = int32_t(header.width);
  picture.height = int32_t(header.height);
  picture.palette.resize(plte.n_entries);
  for (uint32_t k = 0; k < plte.n_entries; ++k)
    picture.palette[k] = {plte.entries[k].red, plte.entries[k].green, plte.entries[k].blue, 255};
  spng_trns trns{};
  if (spng_get_trns(context, &trns) == 0) {
    picture.transparencyChunk = true;
    for (uint32_t k = 0; k < trns.n_type3_entries && k < plte.n_entries; ++k) picture.palette[k].alpha = trns.type3_alpha[k];
  }

  // Rows come as stored: indices of fewer than 8 bits packed, the leftmost in the high bits.
  size_t size = 0;
  if (int error = spng_decoded_image_size(context, SPNG_FMT_PNG, &size); error != 0) return R::Fail(Explain(error));
  std::vector<uint8_t> packed(size);
  if (int error = spng_decode_image(context, packed.data(), packed.size(), SPNG_FMT_PNG, 0); error != 0)
    return R::Fail(Explain(error));
  // The rest of the file up to its end mark, so that a file cut short or damaged after its last
  // pixel is refused too.
  if (int error = spng_decode_chunks(context); error != 0) return R::Fail(Explain(error));

  const size_t width = header.width, height = header.height;
  const int bits = header.bitDepth;
  const size_t rowBytes = (width * size_t(bits) + 7) / 8;
  if (rowBytes * height > packed.size()) return R::Fail("The PNG file's rows are shorter than its header says.");
  picture.indices.resize(width * height);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = packed.data() + y * rowBytes;
    for (size_t x = 0; x < width; ++x) {
      const size_t bit = x * size_t(bits);
      const uint8_t index = uint8_t((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1));
      if (index >= picture.palette.size())
        return R::Fail(Format("The PNG file is damaged: a pixel uses colour %u, but its palette holds only %zu.",
                              unsigned(index), picture.palette.size()));
      picture.indices[y * width + x] = index;
    }
  }
  return picture;
}

}  // namespace

Result<PngHeader> ReadPngHeader(std::span<const uint8_t> file, const PngLimits& limits) {
  auto context = OpenContext(file);
  if (!context) return Result<PngHeader>::Fail(context.message());
  return HeaderOf(context.value().get(), limits);
}

Result<DecodedPng> DecodePng(std::span<const uint8_t> file, const PngLimits& limits) {
  using R = Result<DecodedPng>;
  auto context = OpenContext(file);
  if (!context) return R::Fail(context.message());
  spng_ctx* ctx = context.value().get();
  auto header = HeaderOf(ctx, limits);
  if (!header) return R::Fail(header.message());

  DecodedPng decoded;
  decoded.header = header.value();
  decoded.rgba.width = int32_t(header->width);
  decoded.rgba.height = int32_t(header->height);
  const size_t pixels = size_t(header->width) * header->height;

  if (header->colourType == SPNG_COLOR_TYPE_INDEXED) {
    auto indexed = DecodeIndexed(ctx, header.value());
    if (!indexed) return R::Fail(indexed.message());
    if (Status strict = CheckNothingBeyondThePicture(file); !strict) return R::Fail(strict.message());
    decoded.rgba.rgba.resize(4 * pixels);
    for (size_t p = 0; p < pixels; ++p) {
      const PngColour& colour = indexed->palette[indexed->indices[p]];
      uint8_t* out = &decoded.rgba.rgba[4 * p];
      out[0] = colour.red, out[1] = colour.green, out[2] = colour.blue, out[3] = colour.alpha;
    }
    decoded.indexed = std::move(indexed.value());
    return decoded;
  }

  size_t size = 0;
  if (int error = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size); error != 0) return R::Fail(Explain(error));
  if (size != 4 * pixels) return R::Fail("The PNG file's picture does not have the size its header gives.");
  decoded.rgba.rgba.resize(size);
  if (int error = spng_decode_image(ctx, decoded.rgba.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
      error != 0)
    return R::Fail(Explain(error));
  // The rest of the file up to its end mark, so that a file cut short or damaged after its last
  // pixel is refused too.
  if (int error = spng_decode_chunks(ctx); error != 0) return R::Fail(Explain(error));
  if (Status strict = CheckNothingBeyondThePicture(file); !strict) return R::Fail(strict.message());
  return decoded;
}

}  // namespace visograft
