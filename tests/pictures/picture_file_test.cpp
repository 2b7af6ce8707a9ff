#include "pictures/picture_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "picture_fixtures.h"
#include "replace/bitmap_bytes.h"

namespace visograft {
namespace {

using testing::FixtureCell;
using testing::FixtureColour;
using testing::ReadFixture;

// Pixels that differ from the 40-colour fixture picture by more than tolerance in a channel.
int WrongPixels(const RgbaImage& picture, int tolerance) {
  int wrong = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const auto want = FixtureColour(FixtureCell(x, y) % 40, testing::Alpha::None);
      const uint8_t* got = &picture.rgba[size_t((y * picture.width + x) * 4)];
      if (std::abs(got[0] - want.r) > tolerance || std::abs(got[1] - want.g) > tolerance ||
          std::abs(got[2] - want.b) > tolerance || got[3] != 255)
        ++wrong;
    }
  return wrong;
}

TEST(PictureFile, ReadsEveryBitmapLayoutAndPngsTheTopRowFirst) {
  struct Case {
    const char* file;
    int tolerance;  // 5-6-5: the writer cuts channels to 5 and 6 bits, losing up to 9 of 255
  };
  for (const Case& c : {Case{"plain-40.bmp", 0}, Case{"rle8-40.bmp", 0}, Case{"topdown-40.bmp", 0},
                        Case{"rgb24-40.bmp", 0}, Case{"rgb565-40.bmp", 9}, Case{"indexed-8.png", 0},
                        Case{"rgb-16.png", 0}}) {
    auto picture = DecodePictureFile(ReadFixture(c.file));
    ASSERT_TRUE(picture.ok()) << c.file << ": " << picture.message();
    EXPECT_EQ(picture.value().width, 16) << c.file;
    EXPECT_EQ(picture.value().height, 16) << c.file;
    EXPECT_EQ(WrongPixels(picture.value(), c.tolerance), 0) << c.file;
  }
}

// Rows a run-length bitmap leaves unwritten (here the top two, after its end mark) show the
// first colour, as an index beyond the colour table does; a row like the one before it is told
// apart from one that only starts so.
TEST(PictureFile, RunLengthRowsLeftUnwrittenShowTheFirstColour) {
  // The bottom row blue, then index 7 of 3 colours; the next unwritten for 3 pixels, then green;
  // the end.
  const std::vector<uint8_t> runs = {4, 2, 2, 7, 0, 0, 0, 2, 3, 0, 3, 1, 0, 0, 0, 1};
  auto file = testing::MakeBitmap(8, 6, 4, testing::ColourTable({0xFF0000, 0x00FF00, 0x0000FF}), runs, 1 /* RLE8 */);
  testing::PutLe32(file, 46, 3);  // colours used
  auto picture = DecodePictureFile(file);
  ASSERT_TRUE(picture.ok()) << picture.message();
  const char* rows[] = {"RRRRRR", "RRRRRR", "RRRGGG", "BBBBRR"};  // the top row first
  std::string got;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      const uint8_t* p = &picture.value().rgba[size_t((y * 6 + x) * 4)];
      got += p[0] == 255 ? 'R' : p[1] == 255 ? 'G' : p[2] == 255 ? 'B' : '?';
    }
    EXPECT_EQ(got.substr(size_t(y) * 6), rows[y]) << "row " << y;
  }
}

TEST(PictureFile, RefusesWhatIsNeitherAPngNorABitmapItCanRead) {
  auto cut = ReadFixture("plain-40.bmp");
  ASSERT_GT(cut.size(), 100u);
  cut.resize(60);
  auto png = ReadFixture("indexed-8.png");
  png.resize(png.size() / 2);
  const std::vector<std::vector<uint8_t>> refused = {{}, {'G', 'I', 'F', '8', '9', 'a'}, cut, png};
  for (const auto& file : refused) EXPECT_FALSE(DecodePictureFile(file).ok()) << file.size();
  EXPECT_EQ(DecodePictureFile(std::vector<uint8_t>{'G', 'I', 'F'}).message(),
            "The file is neither a PNG nor a bitmap.");
}

}  // namespace
}  // namespace visograft
