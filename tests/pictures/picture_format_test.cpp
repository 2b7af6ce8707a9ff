// Every picture kind through the registry: the samples of each kind are known by their bytes and
// read to the pictures they show, and a face written by each kind reads back as the face.
#include "pictures/picture_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "picture_fixtures.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

namespace fs = std::filesystem;

Result<RgbaImage> ReadThroughRegistry(const std::vector<uint8_t>& file, const std::string& kind) {
  const PictureFormat* format = SniffPictureFormat(file);
  if (format == nullptr) return Result<RgbaImage>::Fail("no kind takes the file");
  if (format->Name() != kind) return Result<RgbaImage>::Fail("taken as " + std::string(format->Name()));
  return format->Read(file);
}

// The largest difference in any channel between two pictures of the same size, or 256 when the
// sizes differ.
int LargestDifference(const RgbaImage& a, const RgbaImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) largest = std::max(largest, std::abs(a.rgba[i] - b.rgba[i]));
  return largest;
}

TEST(PictureFormat, EverySampleIsKnownByItsBytesAndRead) {
  // Built to be refused, or too large to read here; the PNG reader's tests take them.
  const std::set<std::string> hostile = {"bomb-8192.png", "huge-100000.png"};
  const fs::path folder = fs::path(__FILE__).parent_path() / "fixtures";
  int read = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string kind = entry.path().extension().string().substr(entry.path().extension().empty() ? 0 : 1);
    if (!PictureFormatNamed(kind) || hostile.count(name)) continue;
    auto picture = ReadThroughRegistry(testing::ReadBytes(entry.path().string()), kind);
    ASSERT_TRUE(picture.ok()) << name << ": " << picture.message();
    EXPECT_GT(picture->width, 0) << name;
    EXPECT_EQ(picture->rgba.size(), size_t(picture->width) * size_t(picture->height) * 4) << name;
    ++read;
  }
  EXPECT_GE(read, 25);
}

// The good bitmaps of the BMP Suite against the PNGs that show how they should look: every pixel
// the same, whichever way the bitmap stores it.
TEST(PictureFormat, BitmapsOfEveryLayoutShowTheirReferencePictures) {
  const std::pair<const char*, const char*> cases[] = {
      {"pal1.bmp", "pal1.png"},         {"pal1bg.bmp", "pal1bg.png"},     {"pal1wb.bmp", "pal1.png"},
      {"pal4.bmp", "pal4.png"},         {"pal4gs.bmp", "pal4gs.png"},     {"pal4rle.bmp", "pal4.png"},
      {"pal8.bmp", "pal8.png"},         {"pal8-0.bmp", "pal8.png"},       {"pal8gs.bmp", "pal8gs.png"},
      {"pal8os2.bmp", "pal8.png"},      {"pal8rle.bmp", "pal8.png"},      {"pal8topdown.bmp", "pal8.png"},
      {"pal8v4.bmp", "pal8.png"},       {"pal8v5.bmp", "pal8.png"},       {"pal8w124.bmp", "pal8w124.png"},
      {"pal8w125.bmp", "pal8w125.png"}, {"pal8w126.bmp", "pal8w126.png"}, {"rgb16.bmp", "rgb16.png"},
      {"rgb16bfdef.bmp", "rgb16.png"},  {"rgb16-565.bmp", "rgb16-565.png"}, {"rgb16-565pal.bmp", "rgb16-565.png"},
      {"rgb24.bmp", "rgb24.png"},       {"rgb24pal.bmp", "rgb24.png"},    {"rgb32.bmp", "rgb24.png"},
      {"rgb32bf.bmp", "rgb24.png"},     {"rgb32bfdef.bmp", "rgb24.png"},
  };
  const fs::path suite = fs::path(VISOGRAFT_TESTDATA_DIR) / "bmpsuite";
  for (const auto& [name, referenceName] : cases) {
    auto bitmap = ReadThroughRegistry(testing::ReadBytes((suite / "g" / name).string()), "bmp");
    auto reference = ReadThroughRegistry(testing::ReadBytes((suite / "reference" / referenceName).string()), "png");
    ASSERT_TRUE(bitmap.ok()) << name << ": " << bitmap.message();
    ASSERT_TRUE(reference.ok()) << referenceName << ": " << reference.message();
    EXPECT_EQ(LargestDifference(bitmap.value(), reference.value()), 0) << name;
  }
}

TEST(PictureFormat, EveryKindWritesAFaceThatReadsBackAsTheFace) {
  TexturePixels face{8, 4, 4, std::vector<uint8_t>(32), std::vector<uint16_t>(16), 16};
  for (size_t k = 0; k < 16; ++k) face.palette[k] = uint16_t((k * 0x0843 + 0x1000 * (k % 3)) | 1);
  for (size_t t = 0; t < face.indices.size(); ++t) face.indices[t] = uint8_t((t * 5 + t / 8) % 16);
  for (const PictureFormat* format : PictureFormats()) {
    SCOPED_TRACE(std::string(format->Name()));
    auto file = format->WriteFace(face);
    ASSERT_TRUE(file.ok()) << file.message();
    EXPECT_EQ(SniffPictureFormat(file.value()), format);
    auto picture = format->Read(file.value());
    ASSERT_TRUE(picture.ok()) << picture.message();
    ASSERT_EQ(picture->width, 8);
    ASSERT_EQ(picture->height, 4);
    // Texel 0 is the bottom-left pixel; each channel keeps its five bits.
    int wrong = 0;
    for (size_t t = 0; t < face.indices.size(); ++t) {
      const uint16_t entry = face.palette[face.indices[t]];
      const uint8_t* shown = &picture->rgba[4 * ((3 - t / 8) * 8 + t % 8)];
      if (shown[0] >> 3 != Red5(entry) || shown[1] >> 3 != Green5(entry) || shown[2] >> 3 != Blue5(entry)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PictureFormat, TheListNamesEveryKindForTheCommandLineAndTheDialogs) {
  EXPECT_EQ(PictureFormatNames(", ", " or "), "bmp or png");
  EXPECT_EQ(PictureFormatFilters(), "Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|");
  EXPECT_EQ(AnyPictureFilter(), "Pictures (*.bmp *.png)|*.bmp;*.png|");
  EXPECT_EQ(PictureFormatNamed("PNG"), nullptr);  // names are matched as spelled
}

}  // namespace
}  // namespace visograft
