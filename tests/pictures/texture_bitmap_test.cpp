#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "pictures/texture_bitmap.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(TextureBitmap, HeaderOfA32By32Texture) {
  std::vector<uint32_t> texels(1024, 0);
  std::vector<uint16_t> palette(256, 0);
  auto file = EncodeTextureBitmap(32, 32, 16, texels, palette, 0x09);
  ASSERT_TRUE(file);
  const std::vector<uint8_t>& b = file.value();
  ASSERT_EQ(b.size(), 2102u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 2102u);
  EXPECT_EQ(Le32(b, 6), 0u);
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 32u);
  EXPECT_EQ(Le32(b, 22), 32u);
  EXPECT_EQ(Le16(b, 26), 1u);
  EXPECT_EQ(Le16(b, 28), 16u);
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 34), 2048u);
  EXPECT_EQ(Le32(b, 38), 2834u);
  EXPECT_EQ(Le32(b, 42), 2834u);
  EXPECT_EQ(Le32(b, 46), 0u);
  EXPECT_EQ(Le32(b, 50), 0u);

  auto large = EncodeTextureBitmap(64, 64, 16, texels, palette, 0x09);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->size(), 8246u);
}

TEST(TextureBitmap, TexelsLookUpThePaletteInOrderAndDropAlpha) {
  std::vector<uint16_t> palette(256, 0);
  palette[0] = 0xF801;  // opaque red
  palette[1] = 0xFFFF;
  palette[2] = 0x0001;  // opaque black
  palette[3] = 0x07C1;  // opaque green
  for (int i = 4; i < 16; ++i) palette[size_t(i)] = uint16_t(i << 1);

  std::vector<uint32_t> eight(1024, 0);
  eight[0] = 0x00010203;
  auto file8 = EncodeTextureBitmap(8, 32, 16, eight, palette, 0xA9);
  ASSERT_TRUE(file8);
  EXPECT_EQ(Le16(file8.value(), 54), 0x7C00);
  EXPECT_EQ(Le16(file8.value(), 56), 0x7FFF);
  EXPECT_EQ(Le16(file8.value(), 58), 0x0000);
  EXPECT_EQ(Le16(file8.value(), 60), 0x03E0);

  std::vector<uint32_t> four(1024, 0);
  four[0] = 0x01234567;
  auto file4 = EncodeTextureBitmap(16, 32, 16, four, palette, 0xC8);
  ASSERT_TRUE(file4);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Le16(file4.value(), 54 + 2 * size_t(k)), palette[size_t(k)] >> 1) << k;
}

TEST(TextureBitmap, RefusesShapesItCannotHold) {
  std::vector<uint32_t> texels(1024, 0);
  std::vector<uint16_t> palette(256, 0);
  EXPECT_FALSE(EncodeTextureBitmap(128, 64, 16, texels, palette, 0x09));  // more than 4096 pixels
  EXPECT_FALSE(EncodeTextureBitmap(32, 32, 16, texels, palette, 0x07));   // neither 4 nor 8 bits
  EXPECT_FALSE(EncodeTextureBitmap(0, 32, 16, texels, palette, 0x09));
  EXPECT_FALSE(EncodeTextureBitmap(32, 32, 16, std::vector<uint32_t>(10), palette, 0x09));
}

TEST(TextureBitmap, TargetThatCannotBeReplacedLeavesNothingBehind) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.File("taken.bmp"));  // a folder stands where the file should go
  std::vector<uint32_t> texels(1024, 0);
  std::vector<uint16_t> palette(256, 0);
  Status written = WriteTextureBitmap(32, 32, 16, texels, palette, dir.File("taken.bmp"), 0x09);
  EXPECT_FALSE(written);
  // Only the folder remains: the file written beside it was removed again.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(TextureBitmap, MissingFolderIsAnErrorNotACrash) {
  std::vector<uint32_t> texels(1024, 0);
  std::vector<uint16_t> palette(256, 0);
  Status written = WriteTextureBitmap(32, 32, 16, texels, palette, "/nonexistent-folder/x.bmp", 0x09);
  ASSERT_FALSE(written);
  EXPECT_NE(written.message().find("/nonexistent-folder/x.bmp"), std::string::npos);
}

}  // namespace
}  // namespace visograft
