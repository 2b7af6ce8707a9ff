/*
 * Tests that turn a texture's packed texel words and 16-bit palette into a 16-bit Windows bitmap,
 * and decode the same texels into a picture of indices. EncodeTextureBitmap builds the bytes in
 * memory, WriteTextureBitmap puts them in a file, and DecodeTexture gives indices plus palette
 * that EncodeBitmap16 must turn into the same bytes. The format's low nibble picks 8-bit (9) or
 * 4-bit (8) texels, and other depths are refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/byte_order.h"
#include "pictures/texture_bitmap.h"
#include "pictures/texture_decode.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

// Reads a little-endian value at byte offset at of the encoded file, so the header fields can be
// checked by their offsets.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return LoadLe32(b, at); }
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return LoadLe16(b, at); }

TEST(TextureBitmap, HeaderOfA32By32Texture) {
  std::vector<uint32_t> texels(1024, 0);
  std::vector<uint16_t> palette(256, 0);
  auto file = EncodeTextureBitmap(32, 32, 16, texels, palette, 0x09);
  ASSERT_TRUE(file);
  const std::vector<uint8_t>& b = file.value();
  // 54 bytes of headers plus 32 x 32 pixels of 2 bytes each: 54 + 2048 = 2102.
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
  // The horizontal and vertical resolution fields of the info header, which always carry the same
  // value.
  EXPECT_EQ(Le32(b, 38), 2834u);
  EXPECT_EQ(Le32(b, 42), 2834u);
  EXPECT_EQ(Le32(b, 46), 0u);
  EXPECT_EQ(Le32(b, 50), 0u);

  auto large = EncodeTextureBitmap(64, 64, 16, texels, palette, 0x09);
  ASSERT_TRUE(large);
  // 54 + 64 x 64 x 2 = 8246, so the size follows the texture's shape.
  EXPECT_EQ(large->size(), 8246u);
}

// Each pixel is its palette entry shifted right by one, so bit 0 of the entry is dropped and red
// moves from the top bit down: 0xF801 becomes 0x7C00.
TEST(TextureBitmap, TexelsLookUpThePaletteInOrderAndDropAlpha) {
  std::vector<uint16_t> palette(256, 0);
  palette[0] = 0xF801;  // opaque red
  palette[1] = 0xFFFF;
  palette[2] = 0x0001;  // opaque black
  palette[3] = 0x07C1;  // opaque green
  for (int i = 4; i < 16; ++i) palette[size_t(i)] = uint16_t(i << 1);

  std::vector<uint32_t> eight(1024, 0);
  // In 8-bit texels the highest byte is the first texel, so this word holds indices 0, 1, 2, 3,
  // the first four pixels of the bottom row.
  eight[0] = 0x00010203;
  auto file8 = EncodeTextureBitmap(8, 32, 16, eight, palette, 0xA9);
  ASSERT_TRUE(file8);
  EXPECT_EQ(Le16(file8.value(), 54), 0x7C00);
  EXPECT_EQ(Le16(file8.value(), 56), 0x7FFF);
  EXPECT_EQ(Le16(file8.value(), 58), 0x0000);
  EXPECT_EQ(Le16(file8.value(), 60), 0x03E0);

  std::vector<uint32_t> four(1024, 0);
  // Eight 4-bit indices 0 to 7, high nibble first, so pixels 0 to 7 show palette entries 0 to 7.
  four[0] = 0x01234567;
  auto file4 = EncodeTextureBitmap(16, 32, 16, four, palette, 0xC8);
  ASSERT_TRUE(file4);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Le16(file4.value(), 54 + 2 * size_t(k)), palette[size_t(k)] >> 1) << k;
}

TEST(TextureBitmap, DecodingGivesIndicesInTexelOrderAndTheTexturesPalette) {
  std::vector<uint16_t> palette(256);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint16_t(i * 0x0101 + 1);
  std::vector<uint32_t> texels(1024, 0);
  texels[0] = 0x01234567;
  texels[1] = 0x89ABCDEF;

  // The palette count 12 is reported as given, but a 4-bit texture still gets all 16 entries,
  // because every 4-bit index can address them.
  auto four = DecodeTexture(16, 32, texels, palette, 0xC8, 12);
  ASSERT_TRUE(four) << four.message();
  EXPECT_EQ(four->bitsPerTexel, 4);
  EXPECT_EQ(four->paletteCount, 12);
  // One index per texel: 16 x 32 = 512.
  ASSERT_EQ(four->indices.size(), 512u);
  for (uint8_t k = 0; k < 16; ++k) EXPECT_EQ(four->indices[k], k);
  EXPECT_EQ(four->palette, std::vector<uint16_t>(palette.begin(), palette.begin() + 16));

  auto eight = DecodeTexture(8, 32, texels, palette, 0xA9, 256);
  ASSERT_TRUE(eight) << eight.message();
  EXPECT_EQ(eight->bitsPerTexel, 8);
  EXPECT_EQ(eight->palette.size(), 256u);
  EXPECT_EQ(std::vector<uint8_t>(eight->indices.begin(), eight->indices.begin() + 8),
            (std::vector<uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));

  // The bitmap of the decoded picture is the bitmap of the texels.
  auto direct = EncodeTextureBitmap(8, 32, 16, texels, palette, 0xA9);
  ASSERT_TRUE(direct);
  EXPECT_EQ(EncodeBitmap16(eight.value()), direct.value());
  // Low nibble 7 is neither 4-bit nor 8-bit texels.
  EXPECT_FALSE(DecodeTexture(32, 32, texels, palette, 0x07));
}

TEST(TextureBitmap, RefusesShapesItCannotHold) {
  std::vector<uint32_t> texels(1024, 0);
  std::vector<uint16_t> palette(256, 0);
  // 128 x 64 is 8192 pixels.
  EXPECT_FALSE(EncodeTextureBitmap(128, 64, 16, texels, palette, 0x09));  // more than 4096 pixels
  EXPECT_FALSE(EncodeTextureBitmap(32, 32, 16, texels, palette, 0x07));   // neither 4 nor 8 bits
  EXPECT_FALSE(EncodeTextureBitmap(0, 32, 16, texels, palette, 0x09));
  // Ten words cannot hold the 256 words that 32 x 32 texels of 8 bits need.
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
  // The failure message names the path it could not write.
  EXPECT_NE(written.message().find("/nonexistent-folder/x.bmp"), std::string::npos);
}

}  // namespace
}  // namespace visograft
