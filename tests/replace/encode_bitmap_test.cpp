/*
 * Tests of EncodeBitmapBytes, which reads a 4-, 8- or 16-bit Windows bitmap into a texture's texel
 * words, palette and colour count. Encode fills the outputs with sentinels first, so each test can
 * tell what the encoder wrote from what it left alone. Results come in three kinds: ok with
 * FaceBitmapResult::Ok, ok with a refusal such as NotABitmap or TooManyColors, or a failed Result
 * with a message. Palette entries come out as 5-5-5 colour shifted left by one with bit 0 clear,
 * and texel 0 is the first pixel of the bottom row.
 */
#include "replace/encode_bitmap.h"

#include <gtest/gtest.h>

#include <array>

#include "replace/bitmap_bytes.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ColourTable;
using testing::MakeBitmap;
using testing::Pixels16;
using testing::PutLe32;

constexpr int32_t k8BitTexels = 0xC9;
constexpr int32_t k4BitTexels = 0xC8;

struct Encoded {
  // Starts as a failure, so a test that reads the result of a call that never ran sees it as
  // failed.
  Result<FaceBitmapResult> result = Result<FaceBitmapResult>::Fail("not run");
  std::array<uint32_t, kTexelWords> texels{};
  std::array<uint16_t, kPaletteEntries> palette{};
  // -1 marks that the encoder never set a colour count.
  int32_t colourCount = -1;
};

Encoded Encode(const std::vector<uint8_t>& file, int32_t format) {
  Encoded out;
  out.texels.fill(0xDEADBEEF);
  out.palette.fill(0xBEEF);
  out.result = EncodeBitmapBytes(file, out.texels, out.palette, out.colourCount, format);
  return out;
}

void ExpectOk(const Encoded& encoded) {
  ASSERT_TRUE(encoded.result.ok()) << encoded.result.message();
  ASSERT_EQ(encoded.result.value(), FaceBitmapResult::Ok);
}

// The colour index of texel t as the texture holds it.
int TexelIndex(const Encoded& encoded, int t, int32_t format) {
  // 8-bit texels take a byte each from the word's high end: texel 5 is word 1 shifted right by 16.
  if ((format & 0x0F) == 9) return int(encoded.texels[size_t(t / 4)] >> (24 - 8 * (t % 4)) & 0xFF);
  // 4-bit texels take a nibble each from the high end: texel 9 is word 1 shifted right by 24.
  return int(encoded.texels[size_t(t / 8)] >> (28 - 4 * (t % 8)) & 0x0F);
}

std::vector<uint8_t> Pixel8Bitmap(const std::vector<uint8_t>& pixels) {
  // An 8-pixel-wide 8-bit bitmap with a 16-entry grey table, as many rows as the pixels fill.
  return MakeBitmap(8, 8, int32_t(pixels.size() / 8), ColourTable(std::vector<uint32_t>(16, 0x808080)), pixels);
}

TEST(EncodeBitmap, RearrangesEveryDepthIntoEveryTexelSize) {
  const std::vector<uint8_t> eightBit = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto fromEight = MakeBitmap(8, 8, 1, ColourTable(std::vector<uint32_t>(16, 0x808080)), eightBit);
  // Four bytes of a 4-bit bitmap hold the same eight indices 1 to 8, two per byte, high nibble
  // first.
  const auto fromFour = MakeBitmap(4, 8, 1, ColourTable(std::vector<uint32_t>(16, 0x808080)), {0x12, 0x34, 0x56, 0x78});

  Encoded e = Encode(fromEight, k8BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.texels[0], 0x01020304u);
  EXPECT_EQ(e.texels[1], 0x05060708u);

  e = Encode(fromEight, k4BitTexels);
  ExpectOk(e);
  // Into 4-bit texels the eight indices fill one word.
  EXPECT_EQ(e.texels[0], 0x12345678u);

  e = Encode(fromFour, k8BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.texels[0], 0x01020304u);
  EXPECT_EQ(e.texels[1], 0x05060708u);

  e = Encode(fromFour, k4BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.texels[0], 0x12345678u);
}

TEST(EncodeBitmap, FourBitTexelsKeepTheLowNibbleOfAnEightBitIndex) {
  // 17 is 0x11 and keeps index 1; 0x2F keeps 0xF.
  Encoded e = Encode(Pixel8Bitmap({17, 0, 0, 0, 0, 0, 0, 0x2F}), k4BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.texels[0], 0x1000000Fu);
}

TEST(EncodeBitmap, ConvertsColourTableEntriesAndSixteenBitPixels) {
  Encoded e = Encode(MakeBitmap(8, 8, 1, ColourTable({0xFF0000, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x080808}),
                                std::vector<uint8_t>(8, 0)),
                     k8BitTexels);
  ExpectOk(e);
  // One entry per colour the table holds, here five.
  EXPECT_EQ(e.colourCount, 5);
  EXPECT_EQ(e.palette[0], 0xF800);
  EXPECT_EQ(e.palette[1], 0xFFFE);
  EXPECT_EQ(e.palette[2], 0x07C0);
  EXPECT_EQ(e.palette[3], 0x003E);
  // 0x080808 has 1 in the top five bits of each channel: 1 << 11 | 1 << 6 | 1 << 1 = 0x0842.
  EXPECT_EQ(e.palette[4], 0x0842);
  // Entries the bitmap does not bring are 0, not whatever the buffer held.
  EXPECT_EQ(e.palette[5], 0);

  e = Encode(MakeBitmap(16, 8, 1, {}, Pixels16({0x7C00, 0x7FFF, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00})),
             k8BitTexels);
  ExpectOk(e);
  // A 16-bit bitmap has no table, so the count is the number of distinct pixel values: red and
  // white.
  EXPECT_EQ(e.colourCount, 2);
  EXPECT_EQ(e.palette[0], 0xF800);
  EXPECT_EQ(e.palette[1], 0xFFFE);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(e.palette[size_t(i)] & 1, 0) << "alpha bit of entry " << i;
}

// With no table, the 16-bit palette is built from distinct pixels in the order each is first met,
// and each texel takes that colour's position.
TEST(EncodeBitmap, SixteenBitPaletteFollowsFirstAppearance) {
  const uint16_t blue = 0x001F, red = 0x7C00, green = 0x03E0;
  Encoded e = Encode(MakeBitmap(16, 8, 1, {}, Pixels16({blue, red, blue, green, green, red, blue, blue})),
                     k8BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.colourCount, 3);
  EXPECT_EQ(e.palette[0], blue << 1);
  EXPECT_EQ(e.palette[1], red << 1);
  EXPECT_EQ(e.palette[2], green << 1);
  // Indices 0, 1, 0, 2 and 2, 1, 0, 0 for blue, red, blue, green, green, red, blue, blue.
  EXPECT_EQ(e.texels[0], 0x00010002u);
  EXPECT_EQ(e.texels[1], 0x02010000u);

  e = Encode(MakeBitmap(16, 8, 1, {}, Pixels16(std::vector<uint16_t>(8, 0x1234))), k4BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.colourCount, 1);
  EXPECT_EQ(e.texels[0], 0u);

  // Bit 15 tells two raw values apart, and falls away in the entries.
  e = Encode(MakeBitmap(16, 8, 1, {}, Pixels16({0x0421, 0x8421, 0, 0, 0, 0, 0, 0})), k8BitTexels);
  ExpectOk(e);
  // Three entries: 0x0421, 0x8421 and 0 are three raw values, though the first two convert to the
  // same colour.
  EXPECT_EQ(e.colourCount, 3);
  EXPECT_EQ(e.palette[0], e.palette[1]);
}

// Values 0 to 255 give exactly 256 colours; the zeros that fill the rest are value 0, already
// counted.
TEST(EncodeBitmap, SixteenBitAllowsTwoHundredFiftySixColours) {
  std::vector<uint16_t> pixels(32 * 32, 0);
  for (size_t i = 0; i < 256; ++i) pixels[i] = uint16_t(i);
  Encoded e = Encode(MakeBitmap(16, 32, 32, {}, Pixels16(pixels)), k8BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.colourCount, 256);
  // Word 63 holds pixels 252 to 255, whose indices are their values.
  EXPECT_EQ(e.texels[63], 0xFCFDFEFFu);

  // One more value makes 257, which comes back as an ok result carrying TooManyColors rather than
  // a failure.
  pixels[300] = 0x7FFF;
  e = Encode(MakeBitmap(16, 32, 32, {}, Pixels16(pixels)), k8BitTexels);
  ASSERT_TRUE(e.result.ok());
  EXPECT_EQ(e.result.value(), FaceBitmapResult::TooManyColors);
}

// 64 x 64 = 4096 pixels; only the last differs, so a read that stopped early would find one
// colour.
TEST(EncodeBitmap, SixteenBitReadsAllPixelsOfALargeTexture) {
  std::vector<uint16_t> pixels(64 * 64, 0x0001);
  pixels[4095] = 0x7C00;
  Encoded e = Encode(MakeBitmap(16, 64, 64, {}, Pixels16(pixels)), k4BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.colourCount, 2);
  // The last pixel is the last nibble of word 511 and has index 1.
  EXPECT_EQ(e.texels[511], 0x00000001u);
}

TEST(EncodeBitmap, SixteenBitPixelsStartAtTheirOffsetAndFiveSixFiveIsConverted) {
  // Little-endian red, green and blue masks as read with compression 3: 0xF800, 0x07E0, 0x001F for
  // 5-6-5 and 0x7C00, 0x03E0, 0x001F for 5-5-5.
  const std::vector<uint8_t> masks565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  const std::vector<uint8_t> masks555 = {0x00, 0x7C, 0, 0, 0xE0, 0x03, 0, 0, 0x1F, 0, 0, 0};
  // Pure red, pure green (6-bit 63) and a green of 6-bit 33, which loses its lowest bit.
  const auto pixels565 = Pixels16({0xF800, 0x07E0, 0x0420, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800});
  Encoded e = Encode(MakeBitmap(16, 8, 1, masks565, pixels565, 3), k8BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.colourCount, 3);
  EXPECT_EQ(e.palette[0], 0xF800);
  EXPECT_EQ(e.palette[1], 0x07C0);
  // A 6-bit green of 33 becomes the 5-bit 16, which sits at bit 6 once shifted left by one.
  EXPECT_EQ(e.palette[2], 16 << 6);

  const auto pixels555 = Pixels16({0x7C00, 0x03E0, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00, 0x7C00});
  e = Encode(MakeBitmap(16, 8, 1, masks555, pixels555, 3), k8BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.colourCount, 2);
  // 5-5-5 pixels under masks give the same entries as plain 16-bit pixels.
  EXPECT_EQ(e.palette[0], 0xF800);
  EXPECT_EQ(e.palette[1], 0x07C0);

  // Pixels right after the headers are read from byte 54 as they stand, whatever the
  // compression field says.
  e = Encode(MakeBitmap(16, 8, 1, {}, pixels555, 3), k8BitTexels);
  ExpectOk(e);
  EXPECT_EQ(e.palette[0], 0xF800);
}

struct PaddedCase {
  const char* name;
  uint16_t bitsPerPixel;
  int tableEntries;
  // Indices of the table entries given a non-zero colour; every other entry stays black.
  std::vector<int> nonZero;  // entries that get a colour
  int32_t expectedCount;
};

// The count follows the table size set by the pixel offset, except that a table of the depth's
// full size whose colours are 0 to 19, 0 to 2 or 0 to 9 is cut after the last colour plus one
// black; a stray entry at 153 keeps all 256 entries, zeros between colours still count, and
// shorter or longer tables keep their size.
TEST(EncodeBitmap, ColourCountFollowsTheOffsetAndThePaddedTableRule) {
  auto upTo = [](int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  };
  std::vector<int> twentyAnd153 = upTo(20);
  twentyAnd153.push_back(153);
  std::vector<int> gapInside = {0, 1, 5};
  const PaddedCase cases[] = {
      {"256-entry table, 20 colours", 8, 256, upTo(20), 21},
      {"256-entry table, entry 153 set", 8, 256, twentyAnd153, 256},
      {"256-entry table, all zero", 8, 256, {}, 1},
      {"zeros inside the colours count", 8, 256, gapInside, 7},
      {"8-bit, 16-entry table", 8, 16, upTo(3), 16},
      {"4-bit, 10 colours", 4, 16, upTo(10), 11},
      {"4-bit, all zero", 4, 16, {}, 1},
      {"4-bit, 12-entry table", 4, 12, upTo(3), 12},
      {"8-bit, 300-entry table", 8, 300, upTo(300), 300},
  };
  for (const PaddedCase& c : cases) {
    std::vector<uint32_t> colours(size_t(c.tableEntries), 0);
    for (int i : c.nonZero) colours[size_t(i)] = 0x102030 + uint32_t(i);
    // 8 x 4 pixels need 32 bytes at 8 bits and 16 at 4 bits.
    const size_t pixelBytes = c.bitsPerPixel == 8 ? 32 : 16;
    Encoded e = Encode(MakeBitmap(c.bitsPerPixel, 8, 4, ColourTable(colours), std::vector<uint8_t>(pixelBytes, 0)),
                       k8BitTexels);
    ExpectOk(e);
    EXPECT_EQ(e.colourCount, c.expectedCount) << c.name;
  }
}

TEST(EncodeBitmap, RefusesWhatItCannotRead) {
  // 54 header bytes plus one table entry put the pixels at byte 58.
  const auto good = MakeBitmap(8, 8, 4, ColourTable({0xFF0000}), std::vector<uint8_t>(32, 0));
  ExpectOk(Encode(good, k8BitTexels));

  auto notBm = good;
  notBm[0] = 'X';
  Encoded e = Encode(notBm, k8BitTexels);
  ASSERT_TRUE(e.result.ok());
  EXPECT_EQ(e.result.value(), FaceBitmapResult::NotABitmap);
  // NotABitmap writes neither count nor texels.
  EXPECT_EQ(e.colourCount, -1);
  EXPECT_EQ(e.texels[0], 0xDEADBEEF);

  auto bits24 = good;
  // Byte 28 is the bits-per-pixel field.
  bits24[28] = 24;
  e = Encode(bits24, k8BitTexels);
  ASSERT_TRUE(e.result.ok());
  EXPECT_EQ(e.result.value(), FaceBitmapResult::NotABitmap);

  auto shortPixels = good;
  shortPixels.pop_back();
  auto noTable = good;
  // An offset of 57 ends the colour table partway through its only entry.
  PutLe32(noTable, 10, 57);
  auto pixels16InHeader = MakeBitmap(16, 8, 1, {}, Pixels16(std::vector<uint16_t>(8, 1)));
  // An offset of 40 puts the pixels inside the 54 bytes of headers.
  PutLe32(pixels16InHeader, 10, 40);
  // 8 x 2 pixels need 16 values, and only 15 are given.
  auto short16 = MakeBitmap(16, 8, 2, {}, Pixels16(std::vector<uint16_t>(15, 1)));
  // 8 x 4 pixels at 4 bits need 16 bytes, and only 15 are given.
  auto short4 = MakeBitmap(4, 8, 4, ColourTable({0xFF0000}), std::vector<uint8_t>(15, 0));
  // 128 x 33 is 4224 pixels, more than a texture holds.
  auto tooLarge = MakeBitmap(16, 128, 33, {}, Pixels16(std::vector<uint16_t>(128 * 33, 1)));
  const std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 47);
  const std::vector<std::vector<uint8_t>> refused = {shortPixels, noTable,  pixels16InHeader, short16,
                                                     short4,      tooLarge, headerOnly};
  for (size_t i = 0; i < refused.size(); ++i) {
    e = Encode(refused[i], k8BitTexels);
    EXPECT_FALSE(e.result.ok()) << "case " << i;
    if (!e.result.ok()) {
      EXPECT_FALSE(e.result.message().empty());
    }
    // A failed read leaves the texels untouched, as the sentinel shows.
    EXPECT_EQ(e.texels[0], 0xDEADBEEF) << "case " << i;
  }
  // Low nibble 0xA is neither 8 nor 9, so the format itself fails.
  EXPECT_FALSE(Encode(good, 0x0A).result.ok());
}

// Bitmaps written by ImageMagick: every texel must show the picture's colour, bottom row first.
struct FixtureCase {
  const char* file;
  int width, height, colours;
  // Colours the picture uses plus one for each table padded with zeros, where one black entry is
  // kept.
  int32_t expectedCount;
};

TEST(EncodeBitmap, ImportsBitmapsWrittenByImageMagick) {
  const FixtureCase cases[] = {
      {"face4.bmp", 32, 32, 12, 13},         // 16-entry table padded with zeros: one black kept
      {"face8.bmp", 32, 32, 40, 41},         // 256-entry table padded with zeros
      {"face8-v5.bmp", 32, 32, 40, 41},      // the same after a 124-byte header
      {"face16-555.bmp", 32, 32, 40, 40},    // pixels at byte 54
      {"face16-565.bmp", 32, 32, 40, 40},    // 5-6-5 masks in a 124-byte header
      {"face16-565-64x64.bmp", 64, 64, 40, 40},
      {"face8-rle.bmp", 32, 32, 12, 13},     // RLE8
      {"face4-rle.bmp", 32, 32, 12, 13},     // RLE4
      {"face8-topdown.bmp", 32, 32, 40, 41}, // negative height: the top row stored first
      {"face16-topdown.bmp", 32, 32, 40, 40},
  };
  for (const FixtureCase& c : cases) {
    const auto file = testing::ReadBytes((testing::FixtureDir() / c.file).string());
    ASSERT_FALSE(file.empty()) << c.file;
    for (int32_t format : {k8BitTexels, k4BitTexels}) {
      // A picture of more than 16 colours cannot become 4-bit texels.
      if (format == k4BitTexels && c.colours > 16) continue;
      Encoded e = Encode(file, format);
      ExpectOk(e);
      EXPECT_EQ(e.colourCount, c.expectedCount) << c.file;
      int wrong = 0;
      for (int t = 0; t < c.width * c.height; ++t) {
        // Texel rows run from the bottom, so texel row 0 is picture row height - 1 counted from
        // the top.
        const int x = t % c.width, y = c.height - 1 - t / c.width;
        // Shifting right by one undoes the palette's left shift, giving the X1R5G5B5 that
        // FixtureColour returns.
        const uint16_t shown = uint16_t(e.palette[size_t(TexelIndex(e, t, format))] >> 1);
        if (shown != testing::FixtureColour(x, y, c.colours)) ++wrong;
      }
      EXPECT_EQ(wrong, 0) << c.file << " into format " << format;
    }
  }
}

// JPEG or PNG inside a bitmap, and run-length data that does not match the depth, would import
// as noise.
TEST(EncodeBitmap, RefusesPixelsItCannotUnpack) {
  const auto plain = testing::ReadBytes((testing::FixtureDir() / "face8.bmp").string());
  ASSERT_FALSE(plain.empty());
  // Compression 2 is RLE4 on an 8-bit file, and 4 and 5 mark JPEG and PNG data.
  for (uint32_t compression : {2u, 4u, 5u}) {
    auto file = plain;
    PutLe32(file, 30, compression);
    Encoded e = Encode(file, k8BitTexels);
    ASSERT_FALSE(e.result.ok()) << compression;
    EXPECT_EQ(e.result.message(), "The bitmap is compressed; save it uncompressed and import it again.");
  }
  // Run-length data cut before its end-of-bitmap mark.
  auto cut = testing::ReadBytes((testing::FixtureDir() / "face8-rle.bmp").string());
  ASSERT_GT(cut.size(), 20u);
  // Dropping the last 20 bytes removes the end-of-bitmap mark, so the run-length decoder runs out
  // of input.
  cut.resize(cut.size() - 20);
  Encoded e = Encode(cut, k8BitTexels);
  EXPECT_FALSE(e.result.ok());
}

}  // namespace
}  // namespace visograft
