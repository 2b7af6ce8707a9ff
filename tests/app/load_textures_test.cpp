/*
 * Tests the command that loads a game's textures from a save state. The command asks the front end
 * for a file, works out the game and build, reads the table bounds from the memory image, and
 * scans for texture descriptors. Each match fills a record in the session's TextureTable and
 * writes a cache bitmap. SaveStateBuilder images are written into a temp folder, and each Load
 * call queues the path as the answer to the next file dialog. The tests also cover refusals that
 * keep the previous load, cache cleanup, the table's size limit, reads outside the image, and
 * progress reports with cancelling through JobControl.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/load_textures.h"
#include "app/save_as_bitmap.h"
#include "app/session.h"
#include "pictures/texture_bitmap.h"
#include "support/session_console.h"
#include "support/fake_front_end.h"
#include "support/save_state_builder.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::FakeFrontEnd;
using testing::ReadBytes;
using testing::SaveStateBuilder;
using testing::TempDir;

// Game tags handed to SaveStateBuilder: images made with kBras load as GameKind::FirstGame, and
// those made with kQuil load as GameKind::SecondGame.
constexpr uint32_t kBras = 0x42524153, kQuil = 0x5175696C;
// Size of the first-game memory images, 1 MiB. Pointers and bounds beyond it read as zero.
constexpr uint32_t kImage = 0x100000;

// A first-game state whose table runs from start to end, with the bounds where build E keeps them.
SaveStateBuilder FirstGame(uint32_t start, uint32_t end, uint8_t country = 0x45) {
  SaveStateBuilder state(kBras, country, kImage);
  // The country byte picks where the bounds live: 0x45 uses 0x8C724, 0x50 uses 0x73B04, and any
  // other value uses 0x8C794. BuildPicksWhereTheBoundsAreRead checks that each of the three is
  // found there.
  const uint32_t bounds = country == 0x45 ? 0x8C724 : country == 0x50 ? 0x73B04 : 0x8C794;
  // The end is stored at bounds and start minus 8 at bounds + 8, both with the top bit set. For
  // start 0x40000 the word is 0x8003FFF8, and the load reports range.start 0x40000, so the loader
  // adds the 8 back and drops the bit.
  state.Word(bounds, end | 0x80000000).Word(bounds + 8, (start - 8) | 0x80000000);
  return state;
}

// Descriptor at address, its texel pointer in the word before it.
void AddTexture(SaveStateBuilder& state, uint32_t address, uint32_t descriptor, uint32_t texels) {
  // For a descriptor at 0x20010 the pointer lands at 0x2000C. Two descriptors 4 bytes apart
  // therefore share a word, which the adjacent-descriptor test relies on.
  state.Word(address - 4, texels | 0x80000000).Word(address, descriptor);
}

// Each test gets its own temp folder, a fresh session whose cache lives inside that folder, and a
// fake front end that records dialogs, messages and status lines.
class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Putting the cache under the temp folder lets tests check which bitmaps a load writes or
    // removes. The folder goes away with the test.
    session.cache = TextureCache(dir.File("cache"));
    frontEnd.textureCount = &session.TextureCount;
  }

  // Each call uses up one queued file answer. A test that calls LoadGameTextures directly must
  // queue its own answer, as the cancel case does with std::nullopt.
  CommandOutcome Load(const std::string& path) {
    frontEnd.fileAnswers.push_back(path);
    return LoadGameTextures(session, frontEnd);
  }
  std::string Write(const SaveStateBuilder& state, const std::string& name) {
    state.Write(dir.File(name));
    return dir.File(name);
  }

  TempDir dir;
  Session session;
  FakeFrontEnd frontEnd;
};

// The descriptor 0x20400F09 reads as width 0x20 (32), height 0x40 (64), 0x0F + 1 = 16 palette
// entries and format 0x09. The record asserts below confirm each of these.
TEST_F(LoadTest, AsksForASaveStateAndFindsItsTextures) {
  SaveStateBuilder state = FirstGame(0x20000, 0x20100);
  AddTexture(state, 0x20010, 0x20400F09, 0x30000);
  // Format 0x09 holds one byte per texel, so 32 × 64 texels take 2048 bytes. That puts the palette
  // right at texel base + 2048, with no gap for this descriptor.
  state.Word(0x30000, 0x00010203).Half(0x30000 + 2048, 0xF801).Half(0x30000 + 2050, 0x07C1);
  ASSERT_EQ(Load(Write(state, "game.pj")), CommandOutcome::Done);

  ASSERT_EQ(frontEnd.dialogs.size(), 1u);
  EXPECT_EQ(frontEnd.dialogs[0].kind, FileDialogOptions::Kind::Open);
  EXPECT_EQ(frontEnd.dialogs[0].defaultExtension, "pj");
  EXPECT_EQ(frontEnd.dialogs[0].initialName, "save.pj");
  // The filter alternates a display name and its semicolon-separated patterns, with each piece
  // closed by '|'.
  EXPECT_EQ(frontEnd.dialogs[0].filter,
            "Save states (*.pj *.pj? *.pj?? *.state? *.zip *.st? *.state *.state?* *.bs? *.rdram *.bin *.dmp)|"
            "*.pj;*.pj?;*.pj??;*.state?;*.zip;*.st?;*.state;*.state?*;*.bs?;*.rdram;*.bin;*.dmp|"
            "Project 64 Save State (*.pj)|*.pj|All files (*)|*|");
  EXPECT_TRUE(frontEnd.messages.empty());

  ASSERT_EQ(session.TextureCount, 1);
  const TextureRecord& record = session.TextureTable[0];
  EXPECT_EQ(record.paletteCount, 16);
  EXPECT_EQ(record.width, 32);
  EXPECT_EQ(record.height, 64);
  EXPECT_EQ(record.format, 0x09);
  // Addresses come back with the top bit set: image offset 0x20010 is reported as 0x80020010.
  EXPECT_EQ(record.descriptorAddress, 0x80020010u);
  EXPECT_EQ(record.texelAddress, 0x80030000u);
  EXPECT_EQ(record.texels[0], 0x00010203u);
  EXPECT_EQ(record.palette[0], 0xF801);
  EXPECT_EQ(record.palette[1], 0x07C1);
  EXPECT_EQ(session.LoadedStatePath, dir.File("game.pj"));
  EXPECT_EQ(session.LoadedGame, GameKind::FirstGame);
  EXPECT_FALSE(testing::LoadedFromConsole(session));
  EXPECT_EQ(frontEnd.facesShown, 1);
  // A first-game scan posts one status line per match, with the descriptor's offset and word in
  // hex, and then the total.
  EXPECT_EQ(frontEnd.statusHistory, (std::vector<std::string>{"20010 20400F09", "1 Textures Found."}));
  EXPECT_TRUE(std::filesystem::exists(session.cache.CacheBitmapPath(0)));
}

TEST_F(LoadTest, AdjacentDescriptorsBothCountAndThePaletteFollowsItsGap) {
  SaveStateBuilder state = FirstGame(0x20000, 0x20100);
  // Two matches 4 bytes apart: the second one's pointer is the first descriptor word.
  AddTexture(state, 0x20010, 0x202004C9, 0x30000);
  // The word at 0x20014 is a second match, and the word before it, 0x20010, holds the first
  // descriptor, so that descriptor is read as its texel pointer.
  state.Word(0x20014, 0x202004C9);
  // 32 x 32 8-bit 0xC9: palette after 1024 texel bytes and a gap of 376; five entries read as three words.
  const uint32_t palette = 0x30000 + 1024 + 376;
  // Six entries are written, one more than the count, because reading in whole words also brings
  // in the sixth halfword. Entry 6 is never written and must stay zero.
  for (uint16_t i = 0; i < 6; ++i) state.Half(palette + 2 * i, uint16_t(0x1000 + i));
  ASSERT_EQ(Load(Write(state, "two.pj")), CommandOutcome::Done);
  ASSERT_EQ(session.TextureCount, 2);
  const TextureRecord& first = session.TextureTable[0];
  EXPECT_EQ(first.paletteCount, 5);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first.palette[i], 0x1000 + i) << i;
  EXPECT_EQ(first.palette[6], 0);
  EXPECT_EQ(session.TextureTable[1].texelAddress, 0x202004C9u);  // the first descriptor, as stored
}

TEST_F(LoadTest, OddRowsArePutInPlainOrderWhereTheGameExchangesThem) {
  SaveStateBuilder state = FirstGame(0x20000, 0x20100);
  AddTexture(state, 0x20010, 0x20200F08, 0x30000);  // 4-bit 0x08: stored plain
  AddTexture(state, 0x20020, 0x20200FC8, 0x31000);  // 4-bit 0xC8: odd rows exchanged
  // Both textures get the same counting words, so any reordering in the second one shows up as a
  // word out of place.
  for (uint32_t w = 0; w < 128; ++w) state.Word(0x30000 + 4 * w, w).Word(0x31000 + 4 * w, w);
  ASSERT_EQ(Load(Write(state, "rows.pj")), CommandOutcome::Done);
  ASSERT_EQ(session.TextureCount, 2);
  // 32 wide at 4 bits: four words a row; row 1 holds words 4 to 7.
  EXPECT_EQ(session.TextureTable[0].texels[4], 4u);
  // In odd rows, words 4 and 5 trade places, while row 0 keeps its order. The only difference from
  // the plain texture is the upper bits of the format byte, 0xC8 against 0x08.
  EXPECT_EQ(session.TextureTable[1].texels[4], 5u);
  EXPECT_EQ(session.TextureTable[1].texels[5], 4u);
  EXPECT_EQ(session.TextureTable[1].texels[0], 0u);
}

TEST_F(LoadTest, BuildPicksWhereTheBoundsAreRead) {
  for (uint8_t country : {uint8_t(0x45), uint8_t(0x50), uint8_t(0x4A)}) {
    // The range 0x40000 to 0x40010 holds exactly one descriptor, at 0x40008. For all three
    // countries the reported range must equal the start and end as written.
    SaveStateBuilder state = FirstGame(0x40000, 0x40010, country);
    AddTexture(state, 0x40008, 0x20200009, 0x50000);
    ASSERT_EQ(Load(Write(state, "build.pj")), CommandOutcome::Done);
    EXPECT_EQ(session.TextureCount, 1) << int(country);
    EXPECT_EQ(session.lastLoad.range.start, 0x40000u);
    EXPECT_EQ(session.lastLoad.range.end, 0x40010u);
  }
  // Only the last country in the loop, 0x4A, is left here; it matches neither named build and
  // yields BuildOther.
  EXPECT_EQ(session.lastLoad.build, GameBuild::BuildOther);
}

TEST_F(LoadTest, SecondGameScansItsFixedRangeWithoutStatusUntilTheEnd) {
  // An 8 MiB image, large enough to hold the second game's fixed range from 0x500000 to 0x7FFFFC.
  SaveStateBuilder state(kQuil, 0x45, 0x800000);
  // The pointer for this descriptor is the range's first word, 0x500000.
  AddTexture(state, 0x500004, 0x40400F08, 0x100000);
  AddTexture(state, 0x7FFFFC, 0x20400009, 0x100000);  // the last word of the range
  state.Word(0x4FFFFC, 0x20400009);                     // just before it: not scanned
  ASSERT_EQ(Load(Write(state, "second.pj")), CommandOutcome::Done);
  EXPECT_EQ(session.LoadedGame, GameKind::SecondGame);
  EXPECT_EQ(session.TextureCount, 2);
  // Unlike the first game, no per-match lines are posted; only the final count appears.
  EXPECT_EQ(frontEnd.statusHistory, (std::vector<std::string>{"2 Textures Found."}));
}

TEST_F(LoadTest, DescriptorsAnywhereInTheScansBlocksAreFoundAlsoWhenOnlyRecordsAreWanted) {
  SaveStateBuilder state(kQuil, 0x45, 0x800000);
  // Each place a word may take among those tested together, the first word of the range, both
  // sides of the boundary between the file's first two blocks of 256 KiB (the second one's texel
  // pointer in the first block), and the last word.
  const std::vector<uint32_t> places = {0x500000, 0x500024, 0x500048, 0x50006C, 0x500090, 0x5000B4,
                                        0x5000D8, 0x5000FC, 0x53FFF8, 0x540000, 0x7FFFFC};
  // Texel pointers sit 0x1000 apart, so each record's texelAddress shows which place it came from
  // and that the order follows the scan.
  for (size_t i = 0; i < places.size(); ++i) AddTexture(state, places[i], 0x20400009, 0x100000 + 0x1000 * uint32_t(i));
  // A marker word in the first texture's texels shows that the full load reads pictures while the
  // listing does not.
  state.Word(0x100000, 0x11223344);
  // Alike with every descriptor in the bits they share, but none of them.
  state.Word(0x500200, 0x20400008).Word(0x600000, 0x0000FF08);
  const std::string path = Write(state, "places.pj");

  ASSERT_EQ(Load(path), CommandOutcome::Done);
  // A second session with recordsOnly set loads the same file through its own fake front end. Its
  // records go to listed, not to TextureTable.
  Session listing;
  listing.recordsOnly = true;
  FakeFrontEnd listingFrontEnd;
  listingFrontEnd.textureCount = &listing.TextureCount;
  listingFrontEnd.fileAnswers.push_back(path);
  ASSERT_EQ(LoadGameTextures(listing, listingFrontEnd), CommandOutcome::Done);

  ASSERT_EQ(session.TextureCount, int(places.size()));
  ASSERT_EQ(listing.TextureCount, int(places.size()));
  ASSERT_EQ(listing.listed.size(), places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    // Both the full load's records and the listing's are compared through TextureFields, so the
    // same checks apply to each.
    for (const TextureFields& r : {TextureFields::Of(session.TextureTable[i]), listing.listed[i]}) {
      EXPECT_EQ(r.descriptorAddress, places[i] | 0x80000000) << i;
      EXPECT_EQ(r.texelAddress, (0x100000 + 0x1000 * uint32_t(i)) | 0x80000000) << i;
      EXPECT_EQ(r.width, 0x20);
      EXPECT_EQ(r.height, 0x40);
      EXPECT_EQ(r.format, 0x09);
      EXPECT_EQ(r.paletteCount, 1);
    }
  }
  EXPECT_EQ(session.TextureTable[0].texels[0], 0x11223344u);
  // A listing of a file reads no pictures and leaves the table as it was.
  EXPECT_EQ(listing.TextureTable[0].descriptorAddress, 0u);
  EXPECT_EQ(listing.TextureTable[0].texels[0], 0u);
}

TEST_F(LoadTest, RefusalsLeaveThePreviousLoadAsItWas) {
  SaveStateBuilder good = FirstGame(0x20000, 0x20100);
  AddTexture(good, 0x20010, 0x20200009, 0x30000);
  const std::string goodPath = Write(good, "good.pj");
  ASSERT_EQ(Load(goodPath), CommandOutcome::Done);
  ASSERT_EQ(session.TextureCount, 1);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string text;
    std::string caption;
    bool keepsNewPath;
  };
  // These tiny images carry the game tags but only 16 bytes of memory. Each case's message quotes
  // the file name; a name without an extension appears with a trailing dot.
  std::vector<uint8_t> secondGame = SaveStateBuilder(kQuil, 0x45, 16).Bytes();
  std::vector<uint8_t> firstGame = SaveStateBuilder(kBras, 0x45, 16).Bytes();
  const std::vector<Case> cases = {
      {"a.pj3", firstGame, "a.pj3 is not\r\n a Brasswing PJ64 Save", "Invalid File", false},
      {"second.PJ", secondGame, "second.PJ is not\r\n a Brasswing PJ64 Save", "Invalid File", false},
      {"mixed.Pj", firstGame, "mixed.Pj is not\r\n a Brasswing PJ64 Save", "Invalid File", false},
      {"noext", firstGame, "noext. is not\r\n a Brasswing PJ64 Save", "Invalid File", false},
      {"short.pj", std::vector<uint8_t>(100, 0), "", "Invalid File", false},
      {"empty.pj", {}, "", "Invalid File", false},
  };
  for (const Case& c : cases) {
    testing::WriteBytes(dir.File(c.name), c.bytes);
    frontEnd.messages.clear();
    EXPECT_EQ(Load(dir.File(c.name)), CommandOutcome::Refused) << c.name;
    ASSERT_EQ(frontEnd.messages.size(), 1u) << c.name;
    // An empty expected text means only the caption and ownership are checked, as with the short
    // and empty files.
    if (!c.text.empty()) {
      EXPECT_EQ(frontEnd.messages[0].text, c.text);
    }
    EXPECT_EQ(frontEnd.messages[0].caption, c.caption) << c.name;
    EXPECT_TRUE(frontEnd.messages[0].ownedByWindow);
    // After each refusal, the earlier path, count and cache bitmap must still be there. A bad file
    // must not clear the previous load before it has been checked.
    EXPECT_EQ(session.LoadedStatePath, goodPath) << c.name;
    EXPECT_EQ(session.TextureCount, 1) << c.name;
    EXPECT_TRUE(std::filesystem::exists(session.cache.CacheBitmapPath(0))) << c.name;
  }

  // A path naming no file changes nothing either: the write-back still builds from the bytes of
  // the file whose faces are shown.
  const MemorySource* kept = session.source.get();
  ASSERT_NE(kept, nullptr);
  frontEnd.messages.clear();
  EXPECT_EQ(Load(dir.File("missing.pj")), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "Invalid File Specified");
  EXPECT_EQ(frontEnd.messages[0].caption, "It Doesn't Exist");
  EXPECT_EQ(session.LoadedStatePath, goodPath);
  EXPECT_EQ(session.source.get(), kept);
  EXPECT_EQ(session.TextureCount, 1);

  // Cancelling changes nothing at all.
  frontEnd.fileAnswers.push_back(std::nullopt);
  EXPECT_EQ(LoadGameTextures(session, frontEnd), CommandOutcome::Cancelled);
  EXPECT_EQ(session.LoadedStatePath, goodPath);
  // facesShown stays at 1, from the first load, through every refusal and the cancel.
  EXPECT_EQ(frontEnd.facesShown, 1);
}

TEST_F(LoadTest, ANewLoadRemovesEveryCacheBitmapOfTheLastOne) {
  SaveStateBuilder many = FirstGame(0x20000, 0x20100);
  // Five descriptors 16 bytes apart make cache bitmaps 0 to 4. The smaller load afterwards must
  // remove bitmaps 1 to 4.
  for (uint32_t i = 0; i < 5; ++i) AddTexture(many, 0x20010 + 16 * i, 0x20200009, 0x30000);
  ASSERT_EQ(Load(Write(many, "many.pj")), CommandOutcome::Done);
  ASSERT_EQ(session.TextureCount, 5);
  SaveStateBuilder fewer = FirstGame(0x20000, 0x20100);
  AddTexture(fewer, 0x20010, 0x20200009, 0x30000);
  ASSERT_EQ(Load(Write(fewer, "fewer.pj")), CommandOutcome::Done);
  EXPECT_EQ(session.TextureCount, 1);
  EXPECT_TRUE(std::filesystem::exists(session.cache.CacheBitmapPath(0)));
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(std::filesystem::exists(session.cache.CacheBitmapPath(i))) << i;

  // An upside-down range finds nothing but still clears the cache.
  ASSERT_EQ(Load(Write(FirstGame(0x30000, 0x20000), "upside.pj")), CommandOutcome::Done);
  EXPECT_EQ(session.TextureCount, 0);
  EXPECT_FALSE(std::filesystem::exists(session.cache.CacheBitmapPath(0)));
  EXPECT_EQ(frontEnd.status(), "0 Textures Found.");
}

TEST_F(LoadTest, CacheBitmapIsWhatSaveAsBitmapWrites) {
  SaveStateBuilder state = FirstGame(0x20000, 0x20100);
  // The descriptor 0x30200F69 gives 48 × 32 texels at one byte each (format low nibble 9), which
  // is 1536 bytes or 384 words. The 16-entry palette then starts 512 bytes after them.
  AddTexture(state, 0x20010, 0x30200F69, 0x30000);
  for (uint32_t w = 0; w < 384; ++w) state.Word(0x30000 + 4 * w, w * 0x01010101u);
  for (uint16_t i = 0; i < 16; ++i) state.Half(0x30000 + 1536 + 512 + 2 * i, uint16_t(i * 0x1111));
  ASSERT_EQ(Load(Write(state, "save.pj")), CommandOutcome::Done);
  frontEnd.selectedFace = 0;
  frontEnd.fileAnswers.push_back(dir.File("face.bmp"));
  EXPECT_EQ(SaveAsBitmap(session, frontEnd), CommandOutcome::Done);
  EXPECT_EQ(frontEnd.dialogs.back().initialName, "bwface.bmp");
  EXPECT_EQ(frontEnd.dialogs.back().kind, FileDialogOptions::Kind::Save);
  // The saved file must match the cache bitmap byte for byte, so both are written the same way.
  EXPECT_EQ(ReadBytes(dir.File("face.bmp")), ReadBytes(session.cache.CacheBitmapPath(0)));

  // A file that cannot be written is reported, not passed over.
  frontEnd.fileAnswers.push_back(dir.File("no-such-folder/face.bmp"));
  EXPECT_EQ(SaveAsBitmap(session, frontEnd), CommandOutcome::Refused);
  EXPECT_EQ(frontEnd.messages.back().caption, "Save As Bitmap");

  // No selection: nothing happens.
  frontEnd.selectedFace = -1;
  const size_t dialogs = frontEnd.dialogs.size();
  EXPECT_EQ(SaveAsBitmap(session, frontEnd), CommandOutcome::Cancelled);
  // With no face selected, no dialog is opened at all.
  EXPECT_EQ(frontEnd.dialogs.size(), dialogs);

  RemoveCacheFiles(session);
  EXPECT_FALSE(std::filesystem::exists(session.cache.CacheBitmapPath(0)));
}

TEST_F(LoadTest, RandomBytesAreRefusedAndAnUnwritableCacheStillLoads) {
  std::vector<uint8_t> noise(0x20000);
  uint32_t x = 12345;
  // A linear congruential generator with a fixed seed gives the same noise every run, so a failure
  // can be repeated.
  for (uint8_t& byte : noise) byte = uint8_t((x = x * 1103515245 + 12345) >> 16);
  testing::WriteBytes(dir.File("noise.pj"), noise);
  EXPECT_EQ(Load(dir.File("noise.pj")), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].caption, "Invalid File");

  // A file stands where the cache folder should be: no bitmaps, but the load itself completes.
  testing::WriteBytes(dir.File("blocked"), {1});
  session.cache = TextureCache(dir.File("blocked"));
  SaveStateBuilder state = FirstGame(0x20000, 0x20100);
  AddTexture(state, 0x20010, 0x20200009, 0x30000);
  ASSERT_EQ(Load(Write(state, "cacheless.pj")), CommandOutcome::Done);
  EXPECT_EQ(session.TextureCount, 1);
  EXPECT_EQ(frontEnd.status(), "1 Textures Found.");
}

TEST_F(LoadTest, TheTableStopsAtItsSize) {
  // The range covers 1300 descriptors, one every 8 bytes from 0x20004, which is more than the
  // table holds.
  SaveStateBuilder state = FirstGame(0x20000, 0x20000 + 8 * 1300);
  for (uint32_t i = 0; i < 1300; ++i) AddTexture(state, 0x20004 + 8 * i, 0x20200009, 0x60000);
  session.cache = TextureCache();  // 1300 cache bitmaps are not the point here
  ASSERT_EQ(Load(Write(state, "full.pj")), CommandOutcome::Done);
  // The count stops at the table's size of 1280, and the status shows the capped number.
  EXPECT_EQ(session.TextureCount, 1280);
  EXPECT_EQ(frontEnd.status(), "1280 Textures Found.");
}

TEST_F(LoadTest, PointersAndBoundsOutsideTheImageReadAsZero) {
  // The end 0x0FFFFFFC lies far past the 1 MiB image. It is kept as the range end, while reads
  // beyond the image give zeros.
  SaveStateBuilder state = FirstGame(0x20000, 0x0FFFFFFC);
  // The descriptor gives 64 rows of 32 bytes from 0x0FFFFF00, which runs past the image, so
  // texels[0] reads as 0.
  AddTexture(state, 0x20010, 0x40200009, 0x0FFFFF00);  // texels run past the top of memory
  AddTexture(state, 0x20020, 0x20200009, 0x0FFFFFFC);
  ASSERT_EQ(Load(Write(state, "wild.pj")), CommandOutcome::Done);
  ASSERT_EQ(session.TextureCount, 2);
  EXPECT_EQ(session.TextureTable[0].texels[0], 0u);
  EXPECT_EQ(session.lastLoad.range.end, 0x0FFFFFFCu);
}

TEST_F(LoadTest, AJobSeesTheScanGoAndCanStopItKeepingWhatItFound) {
  SaveStateBuilder state = FirstGame(0x40000, 0x40100);
  // Four descriptors 0x20 apart, starting at offset 0x10 in a range 0x100 long.
  for (uint32_t k = 0; k < 4; ++k) AddTexture(state, 0x40010 + 0x20 * k, 0x20400F09, 0x50000);
  const std::string path = Write(state, "four.pj");

  JobControl watched;
  std::vector<std::pair<uint64_t, uint64_t>> reports;
  watched.progress = [&](uint64_t done, uint64_t total) { reports.emplace_back(done, total); };
  ASSERT_EQ(LoadFromSaveState(session, frontEnd, path, &watched), CommandOutcome::Done);
  EXPECT_EQ(session.TextureCount, 4);
  ASSERT_EQ(reports.size(), 5u);  // before each record, and once at the end
  // Progress is reported as the offset within the range against the range's length. The first
  // report, (0x10, 0x100), comes before the first record, and the last, (0x100, 0x100), comes at
  // the end.
  EXPECT_EQ(reports.front(), std::make_pair(uint64_t(0x10), uint64_t(0x100)));
  EXPECT_EQ(reports.back(), std::make_pair(uint64_t(0x100), uint64_t(0x100)));

  JobControl stopping;
  stopping.progress = [&](uint64_t, uint64_t) {
    // The report before the third record sees a count of 2 and sets cancel. The scan then stops
    // with two records kept.
    if (session.TextureCount == 2) stopping.cancel = true;
  };
  EXPECT_EQ(LoadFromSaveState(session, frontEnd, path, &stopping), CommandOutcome::Cancelled);
  EXPECT_EQ(session.TextureCount, 2);
  // A cancelled scan adds a notice to the status line instead of showing a message box.
  EXPECT_EQ(frontEnd.status(), "2 Textures Found. The load was cancelled; the list is incomplete.");
  EXPECT_TRUE(frontEnd.messages.empty());
}

}  // namespace
}  // namespace visograft
