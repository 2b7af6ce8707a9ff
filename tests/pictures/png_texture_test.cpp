// A face saved as PNG and a PNG offered for a face: the picture the BMP shows, and exact round trips.
#include <gtest/gtest.h>

#include <set>

#include "common/byte_order.h"
#include "picture_fixtures.h"
#include "pictures/png_import.h"
#include "pictures/png_reader.h"
#include "pictures/png_writer.h"
#include "pictures/rgba_image.h"
#include "pictures/texture_bitmap.h"

namespace visograft {
namespace {

using testing::Alpha;
using testing::FixtureCell;
using testing::FixtureColour;
using testing::FixtureGrey;
using testing::ReadFixture;

// A texture whose palette has clear and opaque entries and every channel value somewhere.
TexturePixels MakeTexture(int32_t width, int32_t height, int bits, int32_t paletteCount) {
  // The palette is always 1 << bits long, 16 or 256 entries, whatever paletteCount is. Entries
  // past paletteCount are filled but never indexed.
  TexturePixels texture{width, height, bits, {}, std::vector<uint16_t>(size_t(1) << bits), paletteCount};
  uint32_t seed = 12345;
  for (size_t k = 0; k < texture.palette.size(); ++k) {
    // This linear congruential step wraps modulo 2^32, so every run builds the same palette. Each
    // entry takes bits 8 to 23 of the seed.
    seed = seed * 1103515245 + 12345;
    texture.palette[k] = uint16_t(seed >> 8);
  }
  // Bit 0 of an entry is its alpha bit.
  texture.palette[0] &= 0xFFFE;  // at least one clear entry and one opaque one
  texture.palette[1] |= 1;
  texture.indices.resize(size_t(width) * size_t(height));
  for (size_t t = 0; t < texture.indices.size(); ++t)
    texture.indices[t] = uint8_t((t * 7 + t / size_t(width)) % size_t(paletteCount));
  return texture;
}

// Texels packed as the console and the BMP writer take them: the first texel in the high bits.
std::vector<uint32_t> PackTexels(const TexturePixels& texture) {
  // A 32-bit word holds four 8-bit texels or eight 4-bit ones.
  const size_t perWord = texture.bitsPerTexel == 8 ? 4 : 8;
  std::vector<uint32_t> words((texture.indices.size() + perWord - 1) / perWord);
  for (size_t t = 0; t < texture.indices.size(); ++t)
    words[t / perWord] |= uint32_t(texture.indices[t]) << (32 - size_t(texture.bitsPerTexel) * (t % perWord + 1));
  return words;
}

TEST(TexturePng, EveryPixelHasTheColourOfTheSameBitmapPixel) {
  for (int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    const TexturePixels texture = MakeTexture(32, 16, bits, bits == 4 ? 16 : 200);
    // The bitmap encoder is given a full 256-entry palette, with the texture's entries first and
    // zeros after.
    std::vector<uint16_t> palette(256, 0);
    std::copy(texture.palette.begin(), texture.palette.end(), palette.begin());
    auto bitmap = EncodeTextureBitmap(32, 16, 16, PackTexels(texture), palette, bits == 4 ? 8 : 9);
    ASSERT_TRUE(bitmap.ok()) << bitmap.message();
    auto png = EncodeTexturePng(texture);
    ASSERT_TRUE(png.ok()) << png.message();
    auto decoded = DecodePng(png.value());
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(decoded->header.colourType, 3);
    EXPECT_EQ(decoded->header.bitDepth, bits);

    // The bitmap is bottom-up: its first stored row is the picture's bottom row.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        // Bitmap row y holds texture row y, which is PNG row 15 - y, so the texture's first row is
        // the picture's bottom row.
        const uint16_t stored = LoadLe16(bitmap->data() + kBitmapHeaderBytes + 2 * size_t(y * 32 + x));
        const uint8_t* shown = &decoded->rgba.rgba[4 * size_t((15 - y) * 32 + x)];
        const uint16_t entry = texture.palette[texture.indices[size_t(y * 32 + x)]];
        // Each stored 16-bit pixel equals the shown colour packed with alpha forced opaque and
        // shifted right once, which drops the alpha bit and keeps the 15 colour bits.
        ASSERT_EQ(stored, uint16_t(PackRgba5551(shown[0], shown[1], shown[2], 255) >> 1))
            << "bitmap row " << y << ", column " << x;
        ASSERT_EQ(shown[0], Widen5To8(Red5(entry)));
        // The PNG shows alpha 255 or 0 according to the entry's alpha bit.
        ASSERT_EQ(shown[3], Opaque(entry) ? 255 : 0);
      }
  }
}

TEST(TexturePng, ImportingTheExportedPngGivesBackEveryIndexAndPaletteEntry) {
  struct Case {
    int bits;
    int32_t width, height, paletteCount;
  };
  // The cases cover full palettes of 16 and 256 entries and partial ones of 5 and 37, so unused
  // entries must not disturb the round trip.
  for (const Case& c : {Case{4, 32, 32, 16}, Case{4, 16, 8, 5}, Case{8, 64, 64, 256}, Case{8, 32, 16, 37}}) {
    SCOPED_TRACE(::testing::Message() << c.bits << "-bit, " << c.paletteCount << " colours");
    const TexturePixels texture = MakeTexture(c.width, c.height, c.bits, c.paletteCount);
    auto png = EncodeTexturePng(texture);
    ASSERT_TRUE(png.ok()) << png.message();
    // The import is asked for the texture's own size, depth and palette count. An empty refusal
    // means it succeeded.
    PictureImport back = ImportPngForTexture(png.value(), c.width, c.height, c.bits, c.paletteCount);
    ASSERT_FALSE(back.refusal) << back.refusal->text;
    EXPECT_EQ(back.pixels.indices, texture.indices);
    EXPECT_EQ(back.pixels.paletteCount, c.paletteCount);
    ASSERT_EQ(back.pixels.palette.size(), texture.palette.size());
    for (int32_t k = 0; k < c.paletteCount; ++k)
      ASSERT_EQ(back.pixels.palette[size_t(k)], texture.palette[size_t(k)]) << "entry " << k;
  }
}

TEST(TexturePng, APaletteWithoutAlphaIsShownOpaqueAndComesBackExactly) {
  // Every alpha bit clear, as a bitmap's import leaves a face; and every one set.
  for (const uint16_t alpha : {uint16_t(0), uint16_t(1)})
    for (const int bits : {4, 8}) {
      SCOPED_TRACE(::testing::Message() << bits << "-bit, alpha bits " << alpha);
      const int32_t colours = bits == 4 ? 16 : 90;
      TexturePixels texture = MakeTexture(32, 16, bits, colours);
      // Every entry's alpha bit is forced to the loop's value while its colour bits are kept.
      for (uint16_t& entry : texture.palette) entry = uint16_t((entry & 0xFFFE) | alpha);
      auto png = EncodeTexturePng(texture);
      ASSERT_TRUE(png.ok()) << png.message();
      auto decoded = DecodePng(png.value());
      ASSERT_TRUE(decoded.ok()) << decoded.message();
      // All pixels show opaque in both cases. With every alpha bit clear the decoder still finds a
      // transparency chunk, the import restores the clear bits, and with every bit set there is no
      // chunk.
      for (size_t p = 3; p < decoded->rgba.rgba.size(); p += 4) ASSERT_EQ(decoded->rgba.rgba[p], 255) << p / 4;
      EXPECT_EQ(decoded->indexed->transparencyChunk, alpha == 0);
      PictureImport back = ImportPngForTexture(png.value(), 32, 16, bits, colours);
      ASSERT_FALSE(back.refusal) << back.refusal->text;
      EXPECT_EQ(back.pixels.indices, texture.indices);
      for (int32_t k = 0; k < colours; ++k) ASSERT_EQ(back.pixels.palette[size_t(k)], texture.palette[size_t(k)]) << k;
    }
}

// Each of ImageMagick's PNGs, offered for a 16 x 16 texture: every texel has the picture's colour
// as the texture holds it.
TEST(TexturePng, EveryColourTypeImportsWithThePicturesColours) {
  struct Case {
    const char* file;
    bool grey;
    int coloursOrDepth;
    Alpha alpha;
    int bits;
  };
  const Case cases[] = {
      {"grey-1.png", true, 1, Alpha::None, 4},         {"grey-4.png", true, 4, Alpha::None, 4},
      {"grey-16.png", true, 16, Alpha::None, 8},       {"grey-alpha-8.png", true, 8, Alpha::Binary, 8},
      {"rgb-16.png", false, 40, Alpha::None, 8},       {"rgba-8.png", false, 40, Alpha::Semi, 8},
      {"rgb-8-interlaced.png", false, 40, Alpha::None, 8}, {"indexed-2.png", true, 2, Alpha::None, 4},
      {"indexed-4.png", false, 12, Alpha::None, 4},    {"indexed-8-trns.png", false, 20, Alpha::Binary, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Every case offers the full palette, 16 or 256 entries, for the chosen depth.
    PictureImport import = ImportPngForTexture(ReadFixture(c.file), 16, 16, c.bits, 1 << c.bits);
    ASSERT_FALSE(import.refusal) << import.refusal->text;
    std::set<uint16_t> colours;
    for (int ty = 0; ty < 16; ++ty)
      for (int x = 0; x < 16; ++x) {
        // Texel row ty is picture row 15 - ty, because texture rows run bottom-up while
        // FixtureCell counts from the top.
        const int cell = FixtureCell(x, 15 - ty);
        testing::Rgba8 want;
        if (c.grey) {
          const uint8_t v = FixtureGrey(cell, c.coloursOrDepth);
          want = c.alpha == Alpha::Binary && cell % 5 == 4 ? testing::Rgba8{0, 0, 0, 0} : testing::Rgba8{v, v, v, 255};
        } else {
          want = FixtureColour(cell % c.coloursOrDepth, c.alpha);
        }
        // colours gathers the distinct packed colours the picture uses, which is the palette size
        // expected for PNGs that are not indexed.
        colours.insert(PackRgba5551(want.r, want.g, want.b, want.a));
        const uint8_t index = import.pixels.indices[size_t(ty * 16 + x)];
        ASSERT_LT(index, import.pixels.paletteCount);
        ASSERT_EQ(import.pixels.palette[index], PackRgba5551(want.r, want.g, want.b, want.a))
            << "texel row " << ty << ", column " << x;
      }
    // An indexed PNG brings its whole palette, as a bitmap brings its colour table; ImageMagick
    // adds an unused white entry to some.
    auto decoded = DecodePng(ReadFixture(c.file));
    ASSERT_TRUE(decoded.ok());
    // An indexed PNG's count includes every palette entry, used or not. Other PNGs get one entry
    // per distinct packed colour.
    EXPECT_EQ(import.pixels.paletteCount,
              decoded->indexed ? int32_t(decoded->indexed->palette.size()) : int32_t(colours.size()));
  }
}

TEST(TexturePng, RefusalsUseTheBitmapImportsCaptionsAndTexts) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t width, height;
    int bits;
    int32_t paletteCount;
    std::string text;
    std::optional<std::string> caption;
  };
  // Sizes in the texts are written in hex while colour counts are decimal. A 16 x 16 file asked
  // for 32 x 16 reads 10 x 10 against 20 x 10, and the bomb's 8192 is 2000 against 64 as 40.
  // Colour refusals have no caption, and a file that is not a PNG carries the reader's own
  // sentence under Bad file.
  const Case cases[] = {
      {"wrong size", ReadFixture("rgb-8.png"), 32, 16, 8, 256, "Wrong Size!\r\n\r\n10 x 10 is not:\r\n20 x 10",
       "Wrong Size!"},
      {"a bomb is refused by its size before it is unpacked", ReadFixture("bomb-8192.png"), 64, 64, 8, 256,
       "Wrong Size!\r\n\r\n2000 x 2000 is not:\r\n40 x 40", "Wrong Size!"},
      {"more colours than the texture's palette", ReadFixture("rgb-8.png"), 16, 16, 8, 32,
       "Too many colors!\r\n 40 > 32", std::nullopt},
      {"an indexed PNG whose palette uses more entries than a 4-bit texture has", ReadFixture("indexed-8.png"), 16,
       16, 4, 16, "Too many colors!\r\n 40 > 16", std::nullopt},
      {"not a PNG", ReadFixture("plain-40.bmp"), 16, 16, 8, 256,
       "The file is not a PNG picture: it does not start with the PNG signature.", "Bad file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureImport import = ImportPngForTexture(c.file, c.width, c.height, c.bits, c.paletteCount);
    ASSERT_TRUE(import.refusal);
    EXPECT_EQ(import.refusal->text, c.text);
    EXPECT_EQ(import.refusal->caption, c.caption);
  }
}

TEST(TexturePng, AnIndexedPngKeepsItsOwnIndicesAndPaletteOrder) {
  const std::vector<uint8_t> file = ReadFixture("indexed-8.png");
  auto decoded = DecodePng(file);
  ASSERT_TRUE(decoded.ok());
  // A palette count of 40 matches the file's palette, so the import is expected to succeed.
  PictureImport import = ImportPngForTexture(file, 16, 16, 8, 40);
  ASSERT_FALSE(import.refusal) << import.refusal->text;
  for (size_t t = 0; t < 256; ++t)
    ASSERT_EQ(import.pixels.indices[t], decoded->indexed->indices[(15 - t / 16) * 16 + t % 16]);
  for (size_t k = 0; k < 40; ++k) {
    const PngColour& entry = decoded->indexed->palette[k];
    EXPECT_EQ(import.pixels.palette[k], PackRgba5551(entry.red, entry.green, entry.blue, entry.alpha));
  }
}

}  // namespace
}  // namespace visograft
