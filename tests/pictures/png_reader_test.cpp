/*
 * Checks DecodePng and ReadPngHeader against fixture PNGs of every colour type and depth,
 * comparing each decoded pixel, and for indexed files each palette entry, with the picture that
 * the fixture rules compute. It then cuts a good file, flips one of its bits, or rebuilds one
 * chunk with a new length and CRC, and expects a refusal whose sentence holds a given phrase.
 * ChunkAt, ChunkData and WithChunkData find a chunk by searching the raw bytes for its four-letter
 * type, so they act on the first place those letters appear.
 */
#include "pictures/png_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "picture_fixtures.h"

namespace visograft {
namespace {

using testing::Alpha;
using testing::FixtureCell;
using testing::FixtureColour;
using testing::FixtureGrey;
using testing::ReadFixture;
using testing::Rgba8;

struct FixtureCase {
  const char* file;
  int colourType;
  int bitDepth;
  bool grey;
  // The value of coloursOrDepth is used in two ways: colour fixtures pass it as the modulus of the
  // cell number, and grey ones pass it to FixtureGrey as the depth.
  int coloursOrDepth;  // K for coloured pictures, the grey depth for grey ones
  Alpha alpha;
};

// The colour types are PNG header values: 0 grey, 2 RGB, 3 indexed, 4 grey with alpha, 6 RGBA. The
// 1- and 2-bit indexed files are marked grey, so their expected pixels come from FixtureGrey, and
// grey-alpha-16 expects 8-bit grey levels.
const FixtureCase kFixtures[] = {
    {"grey-1.png", 0, 1, true, 1, Alpha::None},
    {"grey-2.png", 0, 2, true, 2, Alpha::None},
    {"grey-4.png", 0, 4, true, 4, Alpha::None},
    {"grey-8.png", 0, 8, true, 8, Alpha::None},
    {"grey-16.png", 0, 16, true, 16, Alpha::None},
    {"grey-alpha-8.png", 4, 8, true, 8, Alpha::Binary},
    {"grey-alpha-16.png", 4, 16, true, 8, Alpha::Binary},
    {"rgb-8.png", 2, 8, false, 40, Alpha::None},
    {"rgb-16.png", 2, 16, false, 40, Alpha::None},
    {"rgb-8-interlaced.png", 2, 8, false, 40, Alpha::None},
    {"rgba-8.png", 6, 8, false, 40, Alpha::Semi},
    {"rgba-16.png", 6, 16, false, 40, Alpha::Semi},
    {"indexed-1.png", 3, 1, true, 1, Alpha::None},
    {"indexed-2.png", 3, 2, true, 2, Alpha::None},
    {"indexed-4.png", 3, 4, false, 12, Alpha::None},
    {"indexed-4-interlaced.png", 3, 4, false, 12, Alpha::None},
    {"indexed-8.png", 3, 8, false, 40, Alpha::None},
    {"indexed-8-trns.png", 3, 8, false, 20, Alpha::Binary},
};

// Pixel (9, 3) lies in cell 9 / 2 + 8 * (3 / 2) = 12, so rgb-8.png expects FixtureColour(12 % 40)
// there.
Rgba8 Expected(const FixtureCase& fixture, int x, int y) {
  const int c = FixtureCell(x, y);
  if (!fixture.grey) return FixtureColour(c % fixture.coloursOrDepth, fixture.alpha);
  // Grey fixtures with binary alpha clear every cell with c % 5 == 4, which is the same rule
  // FixtureColour applies to coloured ones.
  if (fixture.alpha == Alpha::Binary && c % 5 == 4) return {0, 0, 0, 0};
  const uint8_t v = FixtureGrey(c, fixture.coloursOrDepth);
  return {v, v, v, 255};
}

TEST(PngReader, EveryColourTypeAndDepthDecodesToThePictureImageMagickWasGiven) {
  for (const FixtureCase& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    auto decoded = DecodePng(ReadFixture(fixture.file));
    ASSERT_TRUE(decoded.ok()) << decoded.message();
    EXPECT_EQ(decoded->header.colourType, fixture.colourType);
    EXPECT_EQ(decoded->header.bitDepth, fixture.bitDepth);
    ASSERT_EQ(decoded->rgba.width, 16);
    ASSERT_EQ(decoded->rgba.height, 16);
    // A palette and its indices are expected exactly when the colour type is 3.
    ASSERT_EQ(decoded->indexed.has_value(), fixture.colourType == 3);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The index is row-major with y counted from the top, so the first row of rgba is the
        // picture's top row.
        const size_t p = size_t(y * 16 + x);
        const uint8_t* got = &decoded->rgba.rgba[4 * p];
        ASSERT_EQ((Rgba8{got[0], got[1], got[2], got[3]}), Expected(fixture, x, y)) << "pixel " << x << ", " << y;
        if (decoded->indexed) {
          // at() makes an index beyond the palette fail the test instead of reading past the
          // vector.
          const PngColour& entry = decoded->indexed->palette.at(decoded->indexed->indices[p]);
          ASSERT_EQ((Rgba8{entry.red, entry.green, entry.blue, entry.alpha}), Expected(fixture, x, y));
        }
      }
  }
}

std::vector<uint8_t> Damaged(std::vector<uint8_t> file, size_t at, uint8_t flip) {
  // The bits set in flip are inverted, and at() throws if the position lies beyond the file.
  file.at(at) ^= flip;
  return file;
}

// Where the named chunk's type stands in the file.
size_t ChunkAt(const std::vector<uint8_t>& file, const std::string& type) {
  // When the type is absent, the expectation fails and npos is returned.
  const std::string text(file.begin(), file.end());
  const size_t at = text.find(type);
  EXPECT_NE(at, std::string::npos) << type;
  return at;
}

TEST(PngReader, BrokenAndHostileFilesAreRefusedWithASentence) {
  const std::vector<uint8_t> good = ReadFixture("rgb-8.png");
  ASSERT_TRUE(DecodePng(good).ok());
  // This is the first IDAT's data offset. Its big-endian length sits in the four bytes before the
  // type, at pixelData - 8 to pixelData - 5; for example, the bytes 0 0 1 2 give 258.
  const size_t pixelData = ChunkAt(good, "IDAT") + 4;
  const size_t pixelBytes = size_t(good[pixelData - 8]) << 24 | size_t(good[pixelData - 7]) << 16 |
                            size_t(good[pixelData - 6]) << 8 | good[pixelData - 5];
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    PngLimits limits;
    const char* says;
  };
  // Twenty bytes is the 8-byte signature, IHDR's length and type, and 4 of its 13 data bytes. Byte
  // 29 = 8 + 4 + 4 + 13 is the first byte of IHDR's CRC. The trailing IEND chunk is 12 bytes, so
  // end - 16 also drops the CRC before it. The last bomb case allows 16384-pixel sides but only 1
  // << 24 = 16,777,216 pixels, below 8192 x 8192 = 67,108,864.
  const Case cases[] = {
      {"empty", {}, {}, "too few"},
      {"not a PNG", ReadFixture("plain-40.bmp"), {}, "PNG signature"},
      {"cut in the header", {good.begin(), good.begin() + 20}, {}, "cut short"},
      {"cut in the pixels", {good.begin(), good.begin() + ptrdiff_t(pixelData) + 20}, {}, "cut short"},
      {"cut before the last pixels' checksum", {good.begin(), good.end() - 16}, {}, "cut short"},
      {"cut before the end mark", {good.begin(), good.end() - 12}, {}, "cut short"},
      {"pixel data changed", Damaged(good, pixelData + 10, 0x01), {}, "damaged"},
      {"pixel checksum changed", Damaged(good, pixelData + pixelBytes + 2, 0x01), {}, "checksum"},
      {"header checksum changed", Damaged(good, 29, 0x80), {}, "checksum"},
      {"huge dimensions", ReadFixture("huge-100000.png"), {}, "100000 x 100000"},
      {"a decompression bomb beyond the limits", ReadFixture("bomb-8192.png"), {4096, 4096, 1u << 24},
       "8192 x 8192"},
      {"a decompression bomb within the sides but beyond the pixels", ReadFixture("bomb-8192.png"),
       {16384, 16384, 1u << 24}, "8192 x 8192"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = DecodePng(c.file, c.limits);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.message().find(c.says), std::string::npos) << decoded.message();
    // Every refusal is a sentence, so it must end with a full stop.
    EXPECT_EQ(decoded.message().back(), '.') << decoded.message();
  }
}

// The file with the data of its first chunk of that type replaced, length and checksum made anew.
std::vector<uint8_t> WithChunkData(const std::vector<uint8_t>& file, const std::string& type,
                                   const std::vector<uint8_t>& data) {
  // The rebuilt file is the bytes before the length field, then the new length, the type and data,
  // their CRC, and then everything after the old chunk. For an old length of 100, copying resumes
  // at typeAt + 108.
  const size_t typeAt = ChunkAt(file, type);
  const size_t lengthAt = typeAt - 4;
  const size_t oldLength = size_t(file[lengthAt]) << 24 | size_t(file[lengthAt + 1]) << 16 |
                           size_t(file[lengthAt + 2]) << 8 | file[lengthAt + 3];
  std::vector<uint8_t> out(file.begin(), file.begin() + ptrdiff_t(lengthAt));
  const uint32_t length = uint32_t(data.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(length >> shift));
  std::vector<uint8_t> typed(type.begin(), type.end());
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  // PNG's CRC covers the type and the data but not the length, which is why it is computed over
  // typed.
  const uint32_t crc = uint32_t(crc32(0, typed.data(), uInt(typed.size())));
  for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(crc >> shift));
  out.insert(out.end(), file.begin() + ptrdiff_t(typeAt + 4 + oldLength + 4), file.end());
  return out;
}

std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& file, const std::string& type) {
  const size_t typeAt = ChunkAt(file, type);
  const size_t length = size_t(file[typeAt - 4]) << 24 | size_t(file[typeAt - 3]) << 16 |
                        size_t(file[typeAt - 2]) << 8 | file[typeAt - 1];
  return {file.begin() + ptrdiff_t(typeAt + 4), file.begin() + ptrdiff_t(typeAt + 4 + length)};
}

// The README promises that a file damaged after its last pixel is refused: these hold more than
// their picture, which readers take in different ways (libpng drops a long tRNS whole).
TEST(PngReader, AnythingBeyondThePictureIsRefused) {
  const std::vector<uint8_t> rgb = ReadFixture("rgb-8.png");
  const std::vector<uint8_t> pixels = ChunkData(rgb, "IDAT");
  // Sixteen rows, each a filter byte and 16 RGB pixels, take 16 * 49 = 784 bytes. The extra
  // 100,000 zeroed bytes are room that uncompress leaves untouched.
  std::vector<uint8_t> rows(16 * (1 + 16 * 3) + 100000, 0);
  uLongf inflated = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &inflated, pixels.data(), uLong(pixels.size())), Z_OK);
  ASSERT_EQ(inflated, 16u * (1 + 16 * 3));  // one IDAT holds every row
  // The whole buffer is copied, so the rows are followed by the zeros that uncompress did not
  // overwrite.
  std::vector<uint8_t> moreRows(rows.begin(), rows.end());  // the rows, then 100,000 zeros
  std::vector<uint8_t> packed(compressBound(uLong(moreRows.size())));
  uLongf packedSize = packed.size();
  ASSERT_EQ(compress(packed.data(), &packedSize, moreRows.data(), uLong(moreRows.size())), Z_OK);
  packed.resize(packedSize);
  // This is a valid compressed stream with four stray bytes after its end.
  std::vector<uint8_t> trailing = pixels;
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});

  const std::vector<uint8_t> indexed = ReadFixture("indexed-8-trns.png");
  // Each PLTE entry is three bytes, so colours is the palette's length.
  const size_t colours = ChunkData(indexed, "PLTE").size() / 3;
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    std::string says;
  } cases[] = {
      {"more rows than the picture", WithChunkData(rgb, "IDAT", packed), "more pixel data than its picture takes"},
      {"bytes after the compressed pixels", WithChunkData(rgb, "IDAT", trailing),
       "4 bytes follow the end of its compressed pixels"},
      {"a transparency table longer than the palette", WithChunkData(indexed, "tRNS", std::vector<uint8_t>(colours + 3, 0)),
       "has " + std::to_string(colours + 3) + " entries, more than the " + std::to_string(colours) + " colours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoded = DecodePng(c.file);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.message().find(c.says), std::string::npos) << decoded.message();
  }
  // The same edits that keep to the picture are read.
  EXPECT_TRUE(DecodePng(WithChunkData(rgb, "IDAT", pixels)).ok());
  EXPECT_TRUE(DecodePng(WithChunkData(indexed, "tRNS", std::vector<uint8_t>(colours, 255))).ok());
}

TEST(PngReader, TheHeaderAloneGivesTheSizeWithoutUnpackingThePixels) {
  // The bomb's 8192 sides and 1-bit depth are reported with no limits given, while the
  // 100000-sided file is refused even by the header reader.
  auto header = ReadPngHeader(ReadFixture("bomb-8192.png"));
  ASSERT_TRUE(header.ok()) << header.message();
  EXPECT_EQ(header->width, 8192u);
  EXPECT_EQ(header->height, 8192u);
  EXPECT_EQ(header->bitDepth, 1);
  EXPECT_FALSE(ReadPngHeader(ReadFixture("huge-100000.png")).ok());
}

}  // namespace
}  // namespace visograft
