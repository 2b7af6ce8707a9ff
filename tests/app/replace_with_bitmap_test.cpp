/*
 * Drives ReplaceWithBitmap through a fake front end. Each test queues a selected face and a file
 * answer, runs the command, then checks four things: the outcome, the message boxes, the texture
 * record in the session and the bitmap kept for it in the cache folder. The fixture builds two
 * records with recognisable texels and palettes and writes each record's cache bitmap first. That
 * lets a refusal be shown to leave texels, palette, mark and cache bytes exactly as they were.
 * Accepted files are checked for texel packing, palette conversion, row order and a
 * save-then-import round trip.
 */
#include "app/replace_with_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/session.h"
#include "pictures/texture_bitmap.h"
#include "replace/bitmap_bytes.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ColourTable;
using testing::MakeBitmap;
using testing::Pixels16;

// Two textures: record 0 is 4-bit 32 x 32 with 16 colours, record 1 8-bit 64 x 32 with 64.
class ReplaceWithBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache lives in the test's temporary folder, so the only cache bitmaps present are the
    // ones SetUp writes.
    session.cache = TextureCache((dir.path() / "cache").string());
    session.cache.EnsureFolder();
    session.TextureCount = 2;
    SetRecord(0, 32, 32, 0xC8, 16);
    SetRecord(1, 64, 32, 0x09, 64);
    for (int i = 0; i < 2; ++i) {
      const TextureRecord& r = session.TextureTable[i];
      // Each record needs a cache bitmap before the command runs, because ExpectUnchanged compares
      // against these bytes and a successful replacement rewrites them.
      ASSERT_TRUE(WriteFaceBitmap(r, session.cache.CacheBitmapPath(i)));
    }
    // The front end shows both records as faces and reads the count through the session, so it
    // follows any later change to TextureCount.
    frontEnd.shownFaceCount = 2;
    frontEnd.textureCount = &session.TextureCount;
  }

  void SetRecord(int index, int width, int height, int format, int paletteCount) {
    TextureRecord& r = session.TextureTable[index];
    r.width = width;
    r.height = height;
    r.format = format;
    r.paletteCount = paletteCount;
    // Each record gets its own address 0x1000 apart, and the texel and palette patterns differ
    // from word to word and entry to entry, so any overwritten value shows.
    r.texelAddress = 0x80100000 + 0x1000 * uint32_t(index);
    for (int i = 0; i < kTexelWords; ++i) r.texels[i] = 0x01234567u * uint32_t(i + 1);
    // Entries beyond the texture's paletteCount get values too, so a write past the palette would
    // show; entry 16 of record 0 holds 0x1001 * 17.
    for (int i = 0; i < kPaletteEntries; ++i) r.palette[i] = uint16_t(0x1001 * (i + 1));
  }

  // Offers the bytes as the chosen file for the record at the mark.
  CommandOutcome Replace(int mark, const std::vector<uint8_t>& bitmap, const std::string& name = "face.bmp") {
    const std::string path = dir.File(name);
    // The file is written under the test's folder and queued as the dialog's answer; the face mark
    // must be set as well, or the command ends before asking for a file.
    testing::WriteBytes(path, bitmap);
    frontEnd.selectedFace = mark;
    frontEnd.fileAnswers.push_back(path);
    return ReplaceWithBitmap(session, frontEnd);
  }

  // The record's texture, cache bitmap and list exactly as before.
  void ExpectUnchanged(int index, const TextureRecord& before, const std::vector<uint8_t>& cacheBefore) {
    const TextureRecord& now = session.TextureTable[index];
    EXPECT_TRUE(std::equal(std::begin(now.texels), std::end(now.texels), std::begin(before.texels)));
    EXPECT_TRUE(std::equal(std::begin(now.palette), std::end(now.palette), std::begin(before.palette)));
    EXPECT_EQ(now.changed, before.changed);
    EXPECT_EQ(testing::ReadBytes(session.cache.CacheBitmapPath(index)), cacheBefore);
    EXPECT_TRUE(frontEnd.changedFaces.empty());
  }

  testing::TempDir dir;
  Session session;
  testing::FakeFrontEnd frontEnd;
};

std::vector<uint8_t> Uniform16(int width, int height, uint16_t colour) {
  // std::abs keeps the pixel count right for a negative height, which MakeBitmap takes as a
  // top-down bitmap: 32 x -16 still gives 512 pixels.
  return MakeBitmap(16, width, height, {}, Pixels16(std::vector<uint16_t>(size_t(std::abs(width * height)), colour)));
}

TEST_F(ReplaceWithBitmapTest, DoesNothingWithoutASelectionMark) {
  const TextureRecord before = session.TextureTable[0];
  const auto cache = testing::ReadBytes(session.cache.CacheBitmapPath(0));
  // A file answer is queued but never taken: without a mark the command returns before any dialog
  // or message.
  frontEnd.fileAnswers.push_back(dir.File("x.bmp"));
  EXPECT_EQ(ReplaceWithBitmap(session, frontEnd), CommandOutcome::Cancelled);
  EXPECT_TRUE(frontEnd.dialogs.empty());
  EXPECT_TRUE(frontEnd.messages.empty());
  ExpectUnchanged(0, before, cache);
}

TEST_F(ReplaceWithBitmapTest, AsksForABitmapAndEndsSilentlyOnCancelOrAnotherExtension) {
  frontEnd.selectedFace = 0;
  EXPECT_EQ(ReplaceWithBitmap(session, frontEnd), CommandOutcome::Cancelled);
  ASSERT_EQ(frontEnd.dialogs.size(), 1u);
  const FileDialogOptions& dialog = frontEnd.dialogs[0];
  EXPECT_EQ(dialog.kind, FileDialogOptions::Kind::Open);
  EXPECT_EQ(dialog.defaultExtension, "bmp");
  EXPECT_EQ(dialog.initialName, "face.bmp");
  EXPECT_EQ(dialog.filter, "Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|");
  EXPECT_TRUE(dialog.hideReadOnly);
  EXPECT_TRUE(dialog.promptOverwrite);

  const TextureRecord before = session.TextureTable[0];
  const auto cache = testing::ReadBytes(session.cache.CacheBitmapPath(0));
  // Only a final extension of bmp is taken; a name with no extension or another last extension
  // ends the command as Cancelled with no message, just as a cancelled dialog does.
  for (const char* name : {"face", "face.bmp.jpg", "face.bm", "facebmp", "face.png.jpg"})
    EXPECT_EQ(Replace(0, Uniform16(32, 32, 0x7C00), name), CommandOutcome::Cancelled) << name;
  EXPECT_TRUE(frontEnd.messages.empty());
  ExpectUnchanged(0, before, cache);

  // Upper or mixed case is the same extension.
  for (const char* name : {"face.BMP", "face.Bmp"}) {
    // Clearing the mark first shows that each accepted name sets it again.
    session.TextureTable[0].changed = 0;
    EXPECT_EQ(Replace(0, Uniform16(32, 32, 0x7C00), name), CommandOutcome::Done) << name;
    EXPECT_EQ(session.TextureTable[0].changed, 1) << name;
  }
  EXPECT_TRUE(frontEnd.messages.empty());
}

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> bitmap;
  int record;
  std::string text;
  std::optional<std::string> caption;
};

TEST_F(ReplaceWithBitmapTest, RefusesWithTheMessageAndChangesNothing) {
  auto notBm = Uniform16(32, 32, 0x7C00);
  // Overwriting the first byte breaks the bitmap signature while every other byte stays valid.
  notBm[0] = 'P';
  std::vector<uint16_t> manyColours(32 * 32);
  // 1024 pixels of i % 257 hold 257 distinct colours, one more than a 256-entry table could take.
  for (size_t i = 0; i < manyColours.size(); ++i) manyColours[i] = uint16_t(i % 257);
  std::vector<uint32_t> fullTable(256);
  for (size_t i = 0; i < fullTable.size(); ++i) fullTable[i] = 0x010101 * uint32_t(i + 1);
  auto pastEnd = Uniform16(32, 32, 0x7C00);
  // Dropping the last two bytes leaves the pixel data running past the end of the file.
  pastEnd.resize(pastEnd.size() - 2);
  std::vector<uint8_t> tooShort = Uniform16(32, 32, 1);
  tooShort.resize(47);

  // Sizes in the messages are written in hexadecimal: 24 bits shows as 18, a 32 x 32 bitmap as 20
  // x 20, a 64 x 32 texture as 40 x 20, and a top-down height of -16 as 10.
  const std::vector<RefusalCase> cases = {
      {"24 bits", MakeBitmap(24, 32, 32, {}, std::vector<uint8_t>(3 * 32 * 32, 0)), 0,
       "Bad bitmap bit compression. \r\n18 is not 8 or 16 bit.", "Bad Bit Size"},
      {"32 x 32 for 64 x 32", Uniform16(32, 32, 0x7C00), 1, "Wrong Size!\r\n\r\n20 x 20 is not:\r\n40 x 20",
       "Wrong Size!"},
      {"top-down, wrong size", Uniform16(32, -16, 0x7C00), 0, "Wrong Size!\r\n\r\n20 x 10 is not:\r\n20 x 20",
       "Wrong Size!"},
      {"no signature", notBm, 0, "Not a bitmap!", "Bad file"},
      {"257 colours", MakeBitmap(16, 32, 32, {}, Pixels16(manyColours)), 0,
       "Invalid 16-bit Bitmap - too many colors present", "Too many colors"},
      {"256 colours for 16", MakeBitmap(8, 32, 32, ColourTable(fullTable), std::vector<uint8_t>(32 * 32, 0)), 0,
       "Too many colors!\r\n 256 > 16", std::nullopt},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    frontEnd.messages.clear();
    const TextureRecord before = session.TextureTable[c.record];
    const auto cache = testing::ReadBytes(session.cache.CacheBitmapPath(c.record));
    // Every refusal returns Refused and shows exactly one box owned by the window; the record and
    // cache must then match the copies taken just before.
    EXPECT_EQ(Replace(c.record, c.bitmap), CommandOutcome::Refused);
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    EXPECT_EQ(frontEnd.messages[0].text, c.text);
    EXPECT_EQ(frontEnd.messages[0].caption, c.caption);
    EXPECT_TRUE(frontEnd.messages[0].ownedByWindow);
    ExpectUnchanged(c.record, before, cache);
  }

  // Files that cannot be read whole: a clear message of their own.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> unreadable = {
      {"47 bytes", tooShort}, {"pixels past the end", pastEnd}, {"empty", {}}};
  // These refusals have no fixed wording, only the Bad file caption and some non-empty text.
  for (const auto& [name, bytes] : unreadable) {
    SCOPED_TRACE(name);
    frontEnd.messages.clear();
    const TextureRecord before = session.TextureTable[0];
    const auto cache = testing::ReadBytes(session.cache.CacheBitmapPath(0));
    EXPECT_EQ(Replace(0, bytes), CommandOutcome::Refused);
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    EXPECT_EQ(frontEnd.messages[0].caption, "Bad file");
    EXPECT_FALSE(frontEnd.messages[0].text.empty());
    ExpectUnchanged(0, before, cache);
  }

  frontEnd.messages.clear();
  frontEnd.selectedFace = 0;
  // A name that does not exist on disk is refused too, and the message names the file.
  frontEnd.fileAnswers.push_back(dir.File("missing.bmp"));
  EXPECT_EQ(ReplaceWithBitmap(session, frontEnd), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].text.find("missing.bmp"), std::string::npos);
}

TEST_F(ReplaceWithBitmapTest, StoresTheTextureMarksItAndRedrawsItsThumbnail) {
  // Red on the left half, blue on the right: 2 colours, fewer than the 16 the palette holds.
  std::vector<uint16_t> pixels(32 * 32);
  // Texel t lies in column t % 32, so the left 16 columns are red 0x7C00 and the right 16 are blue
  // 0x001F.
  for (size_t t = 0; t < pixels.size(); ++t) pixels[t] = t % 32 < 16 ? 0x7C00 : 0x001F;
  EXPECT_EQ(Replace(0, MakeBitmap(16, 32, 32, {}, Pixels16(pixels))), CommandOutcome::Done);
  EXPECT_TRUE(frontEnd.messages.empty());

  const TextureRecord& r = session.TextureTable[0];
  EXPECT_EQ(r.changed, 1);
  // At 4 bits, four words hold one 32-texel row, eight texels a word. Colour indices come in order
  // of first appearance, so red is index 0 and blue index 1, giving words 0, 0, 0x11111111,
  // 0x11111111 in every row.
  for (int row = 0; row < 32; ++row) {
    EXPECT_EQ(r.texels[4 * row], 0u);
    EXPECT_EQ(r.texels[4 * row + 1], 0u);
    EXPECT_EQ(r.texels[4 * row + 2], 0x11111111u);
    EXPECT_EQ(r.texels[4 * row + 3], 0x11111111u);
  }
  // A palette entry is the bitmap's 5-5-5 colour shifted left one bit: 0x7C00 becomes 0xF800 and
  // 0x001F becomes 0x003E. The 14 unused entries of the texture's 16 are cleared.
  EXPECT_EQ(r.palette[0], 0xF800);
  EXPECT_EQ(r.palette[1], 0x003E);
  for (int i = 2; i < 16; ++i) EXPECT_EQ(r.palette[i], 0) << i;
  EXPECT_EQ(r.palette[16], uint16_t(0x1001 * 17)) << "beyond the texture's palette nothing is touched";
  EXPECT_EQ(session.TextureTable[1].changed, 0);

  // The cache bitmap is rewritten from the new texels and palette with the record's format 0xC8,
  // and the face list is told that face 0 changed.
  auto expected = EncodeTextureBitmap(32, 32, 16, r.texels, r.palette, 0xC8);
  ASSERT_TRUE(expected.ok());
  EXPECT_EQ(testing::ReadBytes(session.cache.CacheBitmapPath(0)), expected.value());
  EXPECT_EQ(frontEnd.changedFaces, std::vector<int>{0});

  // A second replacement overwrites the first and keeps the mark.
  EXPECT_EQ(Replace(0, Uniform16(32, 32, 0x03E0)), CommandOutcome::Done);
  EXPECT_EQ(r.changed, 1);
  // The uniform green 0x03E0 becomes index 0 everywhere, with palette entry 0x07C0.
  EXPECT_EQ(r.texels[2], 0u);
  EXPECT_EQ(r.palette[0], 0x07C0);
}

TEST_F(ReplaceWithBitmapTest, ASavedBitmapImportedBackKeepsThePicture) {
  // Record 1's picture as "Save As Bitmap" writes it; its palette has 64 distinct colours.
  TextureRecord& r = session.TextureTable[1];
  // Every entry has bit 0 clear, as every imported entry in these tests does. Bits 1-6 and bits
  // 7-12 both carry i, so all 64 entries differ.
  for (int i = 0; i < 64; ++i) r.palette[i] = uint16_t(i << 1 | (i << 7));
  // The largest byte this gives is 0x39, so every texel byte of the 8-bit texture indexes one of
  // the 64 entries.
  for (int i = 0; i < 512; ++i) r.texels[i] = 0x00010203u * uint32_t(i % 16) + 0x04040404u * uint32_t(i % 4);
  auto saved = EncodeTextureBitmap(r.width, r.height, 16, r.texels, r.palette, r.format);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(Replace(1, saved.value()), CommandOutcome::Done);
  // Encoding the imported record again must give back the saved bytes exactly, so the import loses
  // neither a colour nor a texel position.
  auto again = EncodeTextureBitmap(r.width, r.height, 16, r.texels, r.palette, r.format);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), saved.value());
}

TEST_F(ReplaceWithBitmapTest, ATopDownBitmapIsReadTheRightWayUp) {
  // Red in the top row of the picture only; a top-down bitmap stores that row first.
  std::vector<uint16_t> pixels(32 * 32, 0x001F);
  // fill_n paints the first 32 pixels, which MakeBitmap stores first because the height is
  // negative.
  std::fill_n(pixels.begin(), 32, 0x7C00);
  EXPECT_EQ(Replace(0, MakeBitmap(16, 32, -32, {}, Pixels16(pixels))), CommandOutcome::Done);
  const TextureRecord& r = session.TextureTable[0];
  // Texel 0 is the bottom-left pixel: blue first, red in the last row.
  EXPECT_EQ(r.palette[0], 0x003E);
  EXPECT_EQ(r.palette[1], 0xF800);
  // Row 0 of the texture is blue, index 0 in every nibble; row 31, starting at word 124, is red.
  EXPECT_EQ(r.texels[0], 0u);
  EXPECT_EQ(r.texels[4 * 31], 0x11111111u);
}

TEST_F(ReplaceWithBitmapTest, ImportsAnImageMagickBitmapIntoAFourBitTexture) {
  // The fixture file comes from the test data folder; an empty read means it was not found, so the
  // test stops there.
  const auto file = testing::ReadBytes((testing::FixtureDir() / "face4.bmp").string());
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(Replace(0, file), CommandOutcome::Done);
  const TextureRecord& r = session.TextureTable[0];
  for (int t = 0; t < 32 * 32; ++t) {
    // Texel t sits in word t / 8, with the first texel in the top nibble: texel 9 is bits 24-27 of
    // word 1.
    const int index = int(r.texels[t / 8] >> (28 - 4 * (t % 8)) & 0x0F);
    // Texel rows count from the bottom, so texel row t / 32 is picture row 31 - t / 32 from the
    // top. The stored entry shifted right one bit must equal the fixture's colour there.
    ASSERT_EQ(r.palette[index] >> 1, testing::FixtureColour(t % 32, 31 - t / 32, 12)) << "texel " << t;
  }
}

}  // namespace
}  // namespace visograft
