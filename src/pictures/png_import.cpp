#include "pictures/png_import.h"

#include <algorithm>
#include <array>

#include "common/text_format.h"
#include "pictures/png_reader.h"
#include "pictures/rgba_image.h"

namespace visograft {

namespace {

PictureImport Refuse(std::string text, std::optional<std::string> caption) {
  PictureImport refused;
  refused.refusal = PictureRefusal{std::move(text), std::move(caption)};
  return refused;
}

PictureImport TooManyColours(size_t count, int32_t paletteCount) {
  return Refuse(Format("Too many colors!\r\n %d > %d", int(count), int(paletteCount)), std::nullopt);
}

// Picture rows run top to bottom; texels start at the bottom row, as a bottom-up BMP stores them.
size_t PictureOffset(size_t texel, size_t width, size_t height) {
  const size_t y = texel / width, x = texel % width;
  return (height - 1 - y) * width + x;
}

}  // namespace

PictureImport ImportPngForTexture(std::span<const uint8_t> file, int32_t width, int32_t height, int bitsPerTexel,
                                  int32_t paletteCount) {
  if (bitsPerTexel != 4 && bitsPerTexel != 8)
    return Refuse(Format("A texture of %d bits per texel cannot take a picture; only 4 and 8 can.", bitsPerTexel),
                  "Bad file");
  auto header = ReadPngHeader(file);
  if (!header) return Refuse(header.message(), "Bad file");
  if (int64_t(header->width) != width || int64_t(header->height) != height)
    return Refuse(Format("Wrong Size!\r\n\r\n%X x %X is not:\r\n%X x %X", unsigned(header->width),
                         unsigned(header->height), unsigned(width), unsigned(height)),
                  "Wrong Size!");
  auto decoded = DecodePng(file);
  if (!decoded) return Refuse(decoded.message(), "Bad file");

  const size_t texels = size_t(width) * size_t(height);
  const size_t w = size_t(width), h = size_t(height);
  const int32_t entries = 1 << bitsPerTexel;
  const int32_t limit = std::clamp(paletteCount, 0, entries);
  PictureImport import;
  TexturePixels& pixels = import.pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.bitsPerTexel = bitsPerTexel;
  pixels.indices.resize(texels);
  pixels.palette.assign(size_t(entries), 0);

  if (decoded->indexed) {
    const IndexedPicture& indexed = *decoded->indexed;
    const size_t used = indexed.indices.empty()
                            ? 0
                            : size_t(*std::max_element(indexed.indices.begin(), indexed.indices.end())) + 1;
    // A palette longer than the texture's is fine when the entries beyond it are never used.
    const size_t count = indexed.palette.size() <= size_t(limit) ? indexed.palette.size() : used;
    if (count <= size_t(limit)) {
      for (size_t t = 0; t < texels; ++t) pixels.indices[t] = indexed.indices[PictureOffset(t, w, h)];
      // A tRNS chunk that leaves every entry opaque is how a palette without one set alpha bit
      // is written.
      const bool alphaClear = indexed.transparencyChunk &&
                              std::all_of(indexed.palette.begin(), indexed.palette.begin() + std::ptrdiff_t(count),
                                          [](const PngColour& c) { return c.alpha == 255; });
      for (size_t k = 0; k < count; ++k) {
        const PngColour& c = indexed.palette[k];
        pixels.palette[k] = PackRgba5551(c.red, c.green, c.blue, alphaClear ? 0 : c.alpha);
      }
      pixels.paletteCount = int32_t(count);
      return import;
    }
  }

  // Colours as the texture can hold them, numbered as the texels first use them; all of them are
  // counted, so that a refusal says how many there are.
  std::vector<int32_t> slot(size_t(1) << 16, -1);
  std::vector<uint16_t> colours;
  const std::vector<uint8_t>& rgba = decoded->rgba.rgba;
  for (size_t t = 0; t < texels; ++t) {
    const uint8_t* p = &rgba[4 * PictureOffset(t, w, h)];
    const uint16_t colour = PackRgba5551(p[0], p[1], p[2], p[3]);
    if (slot[colour] < 0) {
      slot[colour] = int32_t(colours.size());
      colours.push_back(colour);
    }
    pixels.indices[t] = uint8_t(std::min(slot[colour], 255));
  }
  if (colours.size() > size_t(limit)) return TooManyColours(colours.size(), limit);
  std::copy(colours.begin(), colours.end(), pixels.palette.begin());
  pixels.paletteCount = int32_t(colours.size());
  return import;
}

}  // namespace visograft
