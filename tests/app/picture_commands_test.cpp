// Faces saved as PNG and taken back, pictures fitted to a texture, and replacements reverted.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/replace_with_bitmap.h"
#include "app/replace_with_picture.h"
#include "app/revert_texture.h"
#include "app/save_as_bitmap.h"
#include "app/session.h"
#include "pictures/texture_bitmap.h"
#include "replace/change_list.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

// Record 0 is 4-bit 32 x 32 with 16 colours, record 1 8-bit 64 x 32 with 64, record 2 8-bit
// 32 x 32 with 256; every texel index lies inside its palette.
class PictureCommandsTest : public ::testing::Test {
 protected:
  // SetUp builds three records by hand, writes each face bitmap into the cache, and copies each
  // record into loaded. Later tests compare against those copies.
  void SetUp() override {
    session.cache = TextureCache((dir.path() / "cache").string());
    // The folder must exist before WriteFaceBitmap can write into it, and the ASSERT below checks
    // that each write succeeds.
    session.cache.EnsureFolder();
    session.TextureCount = 3;
    // Format 0xC8 has low nibble 8 and so is read as 4-bit; 0x09 is read as 8-bit.
    SetRecord(0, 32, 32, 0xC8, 16);
    SetRecord(1, 64, 32, 0x09, 64);
    SetRecord(2, 32, 32, 0x09, 256);
    for (int i = 0; i < session.TextureCount; ++i) {
      const TextureRecord& r = session.TextureTable[i];
      ASSERT_TRUE(WriteFaceBitmap(r, session.cache.CacheBitmapPath(i)));
      loaded[size_t(i)] = r;
    }
    // The fake is told that all three faces are already shown, as after a load.
    frontEnd.shownFaceCount = session.TextureCount;
    frontEnd.textureCount = &session.TextureCount;
  }

  void SetRecord(int index, int width, int height, int format, int paletteCount) {
    TextureRecord& r = session.TextureTable[index];
    r.width = width;
    r.height = height;
    r.format = format;
    r.paletteCount = paletteCount;
    const bool fourBit = (format & 0x0F) == 8;
    // Words needed: 32 × 32 at 4 bits is 1024 / 8 = 128 words, and 64 × 32 at 8 bits is 2048 / 4 =
    // 512 words.
    for (int i = 0; i < width * height / (fourBit ? 8 : 4); ++i) {
      uint32_t word = 0;
      for (int k = 0; k < (fourBit ? 8 : 4); ++k) {
        // Taking the value modulo paletteCount keeps every index inside the palette. For record 1,
        // word 0 slot 1 gives (0 + 3 + 1) % 64 = 4.
        const uint32_t value = uint32_t(i * 7 + k * 3 + index) % uint32_t(paletteCount);
        // Shifting left before each OR puts the first texel in the word's highest bits.
        word = fourBit ? word << 4 | value : word << 8 | value;
      }
      r.texels[i] = word;
    }
    // Odd entries opaque, even ones clear, so the alpha bit is seen to travel.
    for (int i = 0; i < paletteCount; ++i) r.palette[i] = uint16_t((0x0841 * (i + 3) & 0xFFFE) | (i % 2));
  }

  // The texture's used texels and palette entries, as a write would send them.
  static bool SamePicture(const TextureRecord& a, const TextureRecord& b) {
    // Only the words the picture uses and the first paletteCount entries are compared. Entries
    // beyond those are not checked.
    const int words = a.width * a.height / ((a.format & 0x0F) == 8 ? 8 : 4);
    return std::equal(a.texels, a.texels + words, b.texels) &&
           std::equal(a.palette, a.palette + a.paletteCount, b.palette);
  }

  std::string CachePath(int i) { return session.cache.CacheBitmapPath(i); }

  testing::TempDir dir;
  Session session;
  testing::FakeFrontEnd frontEnd;
  // The records as SetUp built them, kept for comparison after replacements and reverts.
  std::array<TextureRecord, 3> loaded;
};

TEST_F(PictureCommandsTest, AFaceSavedAsPngComesBackExactly) {
  for (int i = 0; i < session.TextureCount; ++i) {
    const std::string path = dir.File("face" + std::to_string(i) + ".png");
    ASSERT_EQ(SaveTextureAsBitmap(session, frontEnd, i, path), CommandOutcome::Done);
    const auto bytes = testing::ReadBytes(path);
    ASSERT_GT(bytes.size(), 8u);
    // A PNG file starts with a signature whose second byte is 'P'.
    EXPECT_EQ(bytes[1], 'P') << "not a PNG";
    // Muddled first, so the import has something to undo.
    std::fill_n(session.TextureTable[i].texels, kTexelWords, 0u);
    std::fill_n(session.TextureTable[i].palette, kPaletteEntries, uint16_t(0));
    ASSERT_EQ(ReplaceTextureWithBitmap(session, frontEnd, i, path), CommandOutcome::Done)
        << (frontEnd.messages.empty() ? "" : frontEnd.messages.back().text);
    EXPECT_TRUE(SamePicture(session.TextureTable[i], loaded[size_t(i)])) << i;
    EXPECT_EQ(session.TextureTable[i].changed, 1);
  }
  EXPECT_TRUE(frontEnd.messages.empty());
}

TEST_F(PictureCommandsTest, SaveAsBitmapOffersPngAndKeepsBitmapsForOtherNames) {
  frontEnd.selectedFace = 1;
  frontEnd.fileAnswers.push_back(dir.File("face.bmp"));
  ASSERT_EQ(SaveAsBitmap(session, frontEnd), CommandOutcome::Done);
  // The filter offers the Windows bitmap first and PNG second.
  EXPECT_EQ(frontEnd.dialogs.at(0).filter, "Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|");
  EXPECT_EQ(testing::ReadBytes(dir.File("face.bmp")), testing::ReadBytes(CachePath(1)));
}

TEST_F(PictureCommandsTest, APngOfTheWrongSizeOrWithTooManyColoursIsRefusedAsABitmapIs) {
  ASSERT_EQ(SaveTextureAsBitmap(session, frontEnd, 1, dir.File("wide.png")), CommandOutcome::Done);
  ASSERT_EQ(SaveTextureAsBitmap(session, frontEnd, 2, dir.File("full.png")), CommandOutcome::Done);
  // Record 2's picture is 32 x 32, as record 0, but brings 256 colours to a 16-colour texture.
  EXPECT_EQ(ReplaceTextureWithBitmap(session, frontEnd, 0, dir.File("wide.png")), CommandOutcome::Refused);
  EXPECT_EQ(ReplaceTextureWithBitmap(session, frontEnd, 0, dir.File("full.png")), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 2u);
  // Sizes are shown in hex: record 1's 64 × 32 becomes "40 x 20", and record 0's 32 × 32 becomes
  // "20 x 20".
  EXPECT_EQ(frontEnd.messages[0].text, "Wrong Size!\r\n\r\n40 x 20 is not:\r\n20 x 20");
  // An rfind starting at position 0 returns 0 only when the text begins with that prefix.
  EXPECT_EQ(frontEnd.messages[1].text.rfind("Too many colors!", 0), 0u) << frontEnd.messages[1].text;
  EXPECT_TRUE(SamePicture(session.TextureTable[0], loaded[0]));
  EXPECT_EQ(session.TextureTable[0].changed, 0);
  // A refused import records no change, so there is nothing to revert.
  EXPECT_FALSE(CanRevertTexture(session, 0));
}

// A picture with far more colours than the texture, and not its size.
RgbaImage Gradient(int width, int height) {
  // Four bytes per pixel, in red, green, blue and alpha order.
  RgbaImage picture{width, height, std::vector<uint8_t>(size_t(width * height * 4))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &picture.rgba[size_t((y * width + x) * 4)];
      // Red follows x, green follows y and blue is x XOR y, so neighbouring pixels differ. Alpha
      // is fully opaque.
      p[0] = uint8_t(x * 255 / width), p[1] = uint8_t(y * 255 / height), p[2] = uint8_t((x ^ y) & 0xFF), p[3] = 255;
    }
  return picture;
}

TEST_F(PictureCommandsTest, AFittedPictureReplacesTheTextureWithinItsColours) {
  const RgbaImage picture = Gradient(300, 170);
  // A 300 × 170 picture fitted to record 0 comes out 32 wide, at 4 bits and with at most 16
  // colours.
  auto fitted = FitPictureToTexture(picture, session.TextureTable[0], {});
  ASSERT_TRUE(fitted.ok()) << fitted.message();
  EXPECT_EQ(fitted.value().width, 32);
  EXPECT_EQ(fitted.value().bitsPerTexel, 4);
  EXPECT_LE(fitted.value().paletteCount, 16);
  ASSERT_EQ(ReplaceTextureWithPixels(session, frontEnd, 0, fitted.value()), CommandOutcome::Done);
  EXPECT_EQ(session.TextureTable[0].changed, 1);
  EXPECT_FALSE(SamePicture(session.TextureTable[0], loaded[0]));
  EXPECT_NE(testing::ReadBytes(CachePath(0)), std::vector<uint8_t>{});
  EXPECT_EQ(frontEnd.changedFaces, std::vector<int>{0});

  // Pixels of another size are refused and leave the record as it is.
  auto other = FitPictureToTexture(picture, session.TextureTable[1], {});
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(ReplaceTextureWithPixels(session, frontEnd, 2, other.value()), CommandOutcome::Refused);
  EXPECT_TRUE(SamePicture(session.TextureTable[2], loaded[2]));
  EXPECT_EQ(session.TextureTable[2].changed, 0);
}

TEST_F(PictureCommandsTest, RevertPutsBackWhatTheLoadFoundAfterAnyNumberOfReplacements) {
  const auto cacheBefore = testing::ReadBytes(CachePath(1));
  auto first = FitPictureToTexture(Gradient(64, 32), session.TextureTable[1], {});
  auto second = FitPictureToTexture(Gradient(20, 90), session.TextureTable[1], {true, false});
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_EQ(ReplaceTextureWithPixels(session, frontEnd, 1, first.value()), CommandOutcome::Done);
  ASSERT_EQ(ReplaceTextureWithPixels(session, frontEnd, 1, second.value()), CommandOutcome::Done);
  EXPECT_NE(testing::ReadBytes(CachePath(1)), cacheBefore);
  // Record 0 was never replaced, so only record 1 can be reverted.
  EXPECT_FALSE(CanRevertTexture(session, 0));
  EXPECT_TRUE(CanRevertTexture(session, 1));

  frontEnd.selectedFace = 1;
  frontEnd.changedFaces.clear();
  ASSERT_EQ(RevertToOriginal(session, frontEnd), CommandOutcome::Done);
  EXPECT_TRUE(SamePicture(session.TextureTable[1], loaded[1]));
  EXPECT_EQ(session.TextureTable[1].changed, 0);
  // Two replacements later, revert restores the cache bitmap byte for byte, as well as the texels
  // and palette.
  EXPECT_EQ(testing::ReadBytes(CachePath(1)), cacheBefore);
  EXPECT_EQ(frontEnd.changedFaces, std::vector<int>{1});
  // Nothing left to put back.
  EXPECT_EQ(RevertToOriginal(session, frontEnd), CommandOutcome::Cancelled);
  EXPECT_EQ(RevertAllChanges(session, frontEnd), CommandOutcome::Cancelled);
}

TEST_F(PictureCommandsTest, RevertAllLeavesNothingForAWriteAndANewLoadForgetsTheOriginals) {
  ASSERT_EQ(SaveTextureAsBitmap(session, frontEnd, 2, dir.File("two.png")), CommandOutcome::Done);
  ASSERT_EQ(SaveTextureAsBitmap(session, frontEnd, 0, dir.File("zero.png")), CommandOutcome::Done);
  auto fitted = FitPictureToTexture(Gradient(40, 40), session.TextureTable[2], {});
  ASSERT_TRUE(fitted.ok());
  ASSERT_EQ(ReplaceTextureWithPixels(session, frontEnd, 2, fitted.value()), CommandOutcome::Done);
  // Record 2's own picture from a PNG: unchanged texels, and still a replacement to revert.
  ASSERT_EQ(ReplaceTextureWithBitmap(session, frontEnd, 0, dir.File("zero.png")), CommandOutcome::Done);
  // The change list counts both records, including record 0, whose texels are the same as loaded.
  ASSERT_EQ(BuildChangeList(session.Table(), session.TextureCount), (std::vector<int>{0, 2}));

  ASSERT_EQ(RevertAllChanges(session, frontEnd), CommandOutcome::Done);
  for (int i = 0; i < session.TextureCount; ++i) EXPECT_TRUE(SamePicture(session.TextureTable[i], loaded[size_t(i)]));
  EXPECT_TRUE(BuildChangeList(session.Table(), session.TextureCount).empty());

  // A record replaced, then the table loaded anew: the copy belongs to the old load.
  ASSERT_EQ(ReplaceTextureWithBitmap(session, frontEnd, 2, dir.File("two.png")), CommandOutcome::Done);
  // Dropping the originals leaves record 2 marked as changed but with no copy to put back, so
  // neither revert command has anything to do.
  session.originals.Forget();
  EXPECT_FALSE(CanRevertTexture(session, 2));
  EXPECT_EQ(RevertAllChanges(session, frontEnd), CommandOutcome::Cancelled);
}

}  // namespace
}  // namespace visograft
