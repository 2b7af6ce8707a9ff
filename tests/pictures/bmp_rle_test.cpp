/*
 * Checks the run-length bitmap decoder against ImageMagick output and against hand-made byte
 * streams. The first test reads matching plain and RLE8 fixture files with Parse, unpacks the
 * plain rows with Unpack, decodes the RLE pixel data with DecodeBmpRle, and compares colours
 * through each file's own table. The second test feeds short byte streams with a width, height and
 * bit depth, and expects either exact index rows or an error whose message contains a given
 * phrase.
 */
#include "pictures/bmp_rle.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "picture_fixtures.h"

namespace visograft {
namespace {

using testing::FixtureCell;
using testing::FixtureColour;
using testing::ReadFixture;
using testing::Rgba8;

// The fields of a bitmap file that the tests need, with the colour table turned into colours.
struct Bitmap {
  int32_t width = 0, height = 0;
  int bits = 0;
  uint32_t compression = 0;
  std::span<const uint8_t> pixelData;
  std::vector<Rgba8> table;
};

// Reads the header at fixed little-endian offsets; the colour table runs from the end of the
// information header up to the pixel data, taking whole four-byte entries reordered from the
// stored blue, green, red.
Bitmap Parse(const std::vector<uint8_t>& file) {
  Bitmap bitmap;
  const uint32_t offset = LoadLe32(file.data() + 10);
  const uint32_t tableStart = 14 + LoadLe32(file.data() + 14);
  bitmap.width = int32_t(LoadLe32(file.data() + 18));
  bitmap.height = int32_t(LoadLe32(file.data() + 22));
  bitmap.bits = LoadLe16(file.data() + 28);
  bitmap.compression = LoadLe32(file.data() + 30);
  bitmap.pixelData = std::span<const uint8_t>(file).subspan(offset);
  for (uint32_t at = tableStart; at + 4 <= offset; at += 4)
    bitmap.table.push_back({file[at + 2], file[at + 1], file[at], 255});
  return bitmap;
}

// Uncompressed rows as stored, each padded to four bytes, as one index per pixel.
std::vector<uint8_t> Unpack(const Bitmap& bitmap) {
  const size_t width = size_t(bitmap.width), rows = size_t(std::abs(bitmap.height));
  // Rows are padded to four bytes: 16 pixels of 4 bits give (64 + 31) / 32 * 4 = 8 bytes, of 8
  // bits 16 bytes.
  const size_t stride = (width * size_t(bitmap.bits) + 31) / 32 * 4;
  std::vector<uint8_t> pixels;
  for (size_t y = 0; y < rows; ++y)
    for (size_t x = 0; x < width; ++x) {
      const uint8_t byte = bitmap.pixelData[y * stride + x * size_t(bitmap.bits) / 8];
      // Only 8- and 4-bit depths are handled; at 4 bits an even x takes the high nibble of its
      // byte.
      pixels.push_back(bitmap.bits == 8 ? byte : uint8_t(x % 2 == 0 ? byte >> 4 : byte & 0x0F));
    }
  return pixels;
}

TEST(BmpRle, ImageMagicksRle8BitmapsShowTheSamePictureAsTheUncompressedOnes) {
  for (int colours : {12, 40}) {
    SCOPED_TRACE(colours);
    const std::vector<uint8_t> plainFile = ReadFixture("plain-" + std::to_string(colours) + ".bmp");
    const std::vector<uint8_t> rleFile = ReadFixture("rle8-" + std::to_string(colours) + ".bmp");
    const Bitmap plain = Parse(plainFile), rle = Parse(rleFile);
    ASSERT_EQ(rle.compression, 1u);
    ASSERT_EQ(rle.bits, 8);
    auto decoded = DecodeBmpRle(rle.pixelData, rle.width, rle.height, 8);
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    const std::vector<uint8_t> plainPixels = Unpack(plain);
    ASSERT_EQ(decoded->size(), plainPixels.size());
    // The two files may order their colour tables differently: compare colours, and both with
    // the picture ImageMagick was given (stored row y is the picture's row 15 - y).
    for (size_t p = 0; p < plainPixels.size(); ++p) {
      // The fixture pictures are 16 x 16, so p / 16 is the stored row and 15 minus it is the
      // picture row.
      const int x = int(p % 16), y = 15 - int(p / 16);
      const Rgba8 want = FixtureColour(FixtureCell(x, y) % colours, testing::Alpha::None);
      ASSERT_EQ(rle.table.at(decoded.value()[p]), want) << "pixel " << p;
      ASSERT_EQ(plain.table.at(plainPixels[p]), want) << "pixel " << p;
    }
  }
}

// Hand-made run-length data for what ImageMagick does not write: RLE4, absolute runs with their
// padding, delta moves, early ends of lines, and data that runs off the picture.
TEST(BmpRle, RunsAbsoluteRunsMovesAndEndsDecodeAndOverrunsAreRefused) {
  struct Case {
    const char* what;
    int bits, width, height;
    std::vector<uint8_t> data;
    // An empty pixels vector marks a refused case, and says must then appear in the error message.
    std::vector<uint8_t> pixels;  // rows as stored; empty: refused
    const char* says;
  };
  // Traced for the first case: 03 05 gives 5, 5, 5 and end of line zero-fills the rest of row 0;
  // 00 03 01 02 03 00 gives 1, 2, 3 plus a pad byte, then end of line; 00 02 02 00 moves two
  // right, leaving zeros; 02 09 gives 9, 9; 00 01 ends.
  const Case cases[] = {
      {"RLE8: a run, an absolute run of 3 with its pad byte, a move, an end of bitmap", 8, 4, 3,
       {0x03, 0x05, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x02, 0x09,
        0x00, 0x01},
       {5, 5, 5, 0, 1, 2, 3, 0, 0, 0, 9, 9}, ""},
      {"RLE8: an absolute run of 4 has no pad byte", 8, 4, 1, {0x00, 0x04, 7, 6, 5, 4, 0x00, 0x01}, {7, 6, 5, 4}, ""},
      {"RLE4: runs take turns between two indices; absolute runs pad to whole words", 4, 6, 2,
       {0x05, 0x12, 0x00, 0x00, 0x00, 0x05, 0x67, 0x89, 0xA0, 0x00, 0x01, 0xBC, 0x00, 0x01},
       {1, 2, 1, 2, 1, 0, 6, 7, 8, 9, 10, 11}, ""},
      {"RLE4: an absolute run of 3 fits in two bytes", 4, 4, 1, {0x00, 0x03, 0x34, 0x50, 0x00, 0x01}, {3, 4, 5, 0},
       ""},
      {"a move up and back to the start of a row", 8, 2, 3, {0x00, 0x02, 0x00, 0x02, 0x02, 0x04, 0x00, 0x01},
       {0, 0, 0, 0, 4, 4}, ""},
      {"a run past the end of a row", 8, 4, 2, {0x05, 0x01, 0x00, 0x01}, {}, "past the end of row 0"},
      {"an absolute run past the end of a row", 4, 4, 1, {0x02, 0x11, 0x00, 0x03, 0x12, 0x30, 0x00, 0x01}, {},
       "past the end of row 0"},
      {"a move beyond the picture", 8, 4, 3, {0x00, 0x02, 0x00, 0x04, 0x00, 0x01}, {}, "outside its 4 x 3"},
      {"a move beyond the right edge", 8, 4, 3, {0x00, 0x02, 0x05, 0x00, 0x00, 0x01}, {}, "outside its 4 x 3"},
      {"pixels after the last row", 8, 2, 1, {0x02, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01}, {}, "past the end of row 1"},
      {"no end of bitmap", 8, 2, 2, {0x02, 0x01}, {}, "end before"},
      {"an absolute run cut short", 8, 8, 1, {0x00, 0x05, 0x01, 0x02}, {}, "end before"},
      {"a move cut short", 8, 8, 1, {0x00, 0x02, 0x01}, {}, "end before"},
      {"a 16-bit bitmap", 16, 2, 2, {0x00, 0x01}, {}, "not 16-bit"},
      {"absurd dimensions", 8, 100000, 100000, {0x00, 0x01}, {}, "100000 x 100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = DecodeBmpRle(c.data, c.width, c.height, c.bits);
    if (c.pixels.empty()) {
      ASSERT_FALSE(decoded.ok());
      // Only a substring is checked, so the message may carry more detail around the phrase.
      EXPECT_NE(decoded.message().find(c.says), std::string::npos) << decoded.message();
    } else {
      ASSERT_TRUE(decoded.ok()) << decoded.message();
      EXPECT_EQ(decoded.value(), c.pixels);
    }
  }
}

}  // namespace
}  // namespace visograft
