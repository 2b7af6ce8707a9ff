/*
 * Tests the command that writes changed textures back, either into a copy of the loaded save state
 * file or to a connected console. For a file, each changed record goes in at file offset 0x75C
 * plus its address masked to 28 bits. It is written as texel words, little-endian, with odd rows
 * exchanged in pairs for some formats, then a gap filled from the start of the texel bytes, then
 * the palette with entries exchanged in pairs. Every other byte is the source's, and the output is
 * cut to the save state size; StreamedWrite restates this layout as a reference. The console tests
 * record each block sent.
 */
#include "savestate/pj_layout.h"
#include "app/write_new_textures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/load_textures.h"
#include "app/session.h"
#include "console/console_access.h"
#include "replace/change_list.h"
#include "sample/sample_save_state.h"
#include "support/session_console.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"
#include "textures/odd_rows.h"
#include "textures/texture_layout.h"

namespace visograft {
namespace {

// A 0x400000-byte first-game memory image plus 0x75C gives the save state size, 4204380 bytes.
constexpr size_t kFirstEnd = 0x40275C;
constexpr size_t kSecondEnd = 0x80275C;

// A source whose every byte is recognisable, so that a byte out of place shows.
std::vector<uint8_t> PatternState(size_t size) {
  std::vector<uint8_t> bytes(size);
  // i * 131 alone repeats every 256 bytes; the i >> 11 term shifts the pattern every 2048 bytes,
  // so a byte taken from a distant offset seldom matches by chance.
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 131 + (i >> 11) + 7);
  return bytes;
}

void FillRecord(TextureRecord& r, int width, int height, int format, int paletteCount, uint32_t texelAddress,
                uint32_t seed) {
  r.width = width;
  r.height = height;
  r.format = format;
  r.paletteCount = paletteCount;
  r.texelAddress = texelAddress;
  // Records start marked as changed, so each is written unless a test clears its mark.
  r.changed = 1;
  for (int i = 0; i < kTexelWords; ++i) r.texels[i] = (uint32_t(i) + 1) * 0x9E3779B1u ^ seed;
  for (int i = 0; i < kPaletteEntries; ++i) r.palette[i] = uint16_t((i + 1) * 0x0101 ^ seed);
}

class WriteNewTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sourcePath = dir.File("source.pj");
    // The source is exactly one first-game save state long unless a test rewrites it.
    source = PatternState(kFirstEnd);
    testing::WriteBytes(sourcePath, source);
    session.LoadedGame = GameKind::FirstGame;
    // The write reads its source bytes from this path, so tests can shorten or remove the file to
    // make the read fail.
    session.LoadedStatePath = sourcePath;
    frontEnd.textureCount = &session.TextureCount;
  }

  void SetCount(int count) {
    session.TextureCount = count;
    // The front end's face count has to follow the table's count.
    frontEnd.shownFaceCount = count;
  }

  CommandOutcome WriteTo(const std::string& target) {
    // Messages are cleared and one file answer is queued, so each call is judged on its own
    // messages.
    frontEnd.messages.clear();
    frontEnd.fileAnswers.push_back(target);
    return WriteNewTextures(session, frontEnd);
  }

  void ExpectOneMessage(const std::string& text, const std::optional<std::string>& caption) {
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    EXPECT_EQ(frontEnd.messages[0].text, text);
    EXPECT_EQ(frontEnd.messages[0].caption, caption);
  }

  // Nothing but the source in the folder: no target, no half-written temporary.
  void ExpectNoNewFiles() {
    // Counting the folder's entries shows that no target and no leftover temporary file was made;
    // the source must also be byte for byte unchanged.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(testing::ReadBytes(sourcePath), source);
  }

  testing::TempDir dir;
  std::string sourcePath;
  std::vector<uint8_t> source;
  Session session;
  testing::FakeFrontEnd frontEnd;
};

// The texels as the image stores them: odd rows of a 4-bit 32-wide texture (4 words a row)
// exchanged in pairs, each word little-endian.
std::vector<uint8_t> StoredTexels4Bit32Wide(const TextureRecord& r, int height) {
  std::vector<uint8_t> bytes;
  for (int w = 0; w < 4 * height; ++w) {
    const int row = w / 4, column = w % 4;
    // For an odd row, column c is taken from word c ^ 1 of the same row: row 1 stores words 5, 4,
    // 7, 6.
    const uint32_t word = r.texels[row % 2 == 1 ? row * 4 + (column ^ 1) : w];
    for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(word >> (8 * b)));
  }
  return bytes;
}

TEST_F(WriteNewTexturesTest, WritesTheWorkedLayoutByteForByte) {
  SetCount(1);
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80201000, 0x1234);
  const TextureRecord& r = session.TextureTable[0];
  const TextureRecord before = r;
  const std::string target = dir.File("new.pj");
  ASSERT_EQ(WriteTo(target), CommandOutcome::Done);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_EQ(frontEnd.status(), "Heads changed successfully!");

  const auto out = testing::ReadBytes(target);
  // Address 0x80201000 masked to 0x201000, plus 0x75C, puts the texels at 0x20175C. 512 texel
  // bytes, 248 bytes of gap filler and 32 bytes of palette end just before 0x201A74.
  ASSERT_EQ(out.size(), kFirstEnd);
  const auto texels = StoredTexels4Bit32Wide(r, 32);
  ASSERT_EQ(texels.size(), 512u);
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + 0x20175C, out.begin()));
  EXPECT_TRUE(std::equal(texels.begin(), texels.end(), out.begin() + 0x20175C));
  // The gap after the texels holds the first 248 of the same stored texel bytes.
  EXPECT_TRUE(std::equal(texels.begin(), texels.begin() + 248, out.begin() + 0x20175C + 512));
  // Entries 1, 0, 3, 2, ... each little-endian, ending at 0x201A73.
  for (int i = 0; i < 16; ++i) {
    const size_t at = 0x20175C + 512 + 248 + 2 * size_t(i ^ 1);
    EXPECT_EQ(out[at] | out[at + 1] << 8, r.palette[i]) << "entry " << i;
  }
  EXPECT_TRUE(std::equal(source.begin() + 0x201A74, source.end(), out.begin() + 0x201A74));

  // The record keeps its plain rows and its mark.
  EXPECT_TRUE(std::equal(std::begin(r.texels), std::end(r.texels), std::begin(before.texels)));
  EXPECT_EQ(r.changed, 1);
  // The write does not make the new file the loaded one.
  EXPECT_EQ(session.LoadedStatePath, sourcePath);

  // Writing again gives the same file.
  const std::string second = dir.File("again.pj");
  ASSERT_EQ(WriteTo(second), CommandOutcome::Done);
  // Each write starts again from the unchanged source, so two writes give identical files.
  EXPECT_EQ(testing::ReadBytes(second), out);
}

TEST_F(WriteNewTexturesTest, WritesAnUnswappedTextureWithItsPaletteRightBehind) {
  SetCount(1);
  FillRecord(session.TextureTable[0], 32, 32, 0x09, 4, 0x80300000, 7);
  const TextureRecord& r = session.TextureTable[0];
  const std::string target = dir.File("new.pj");
  ASSERT_EQ(WriteTo(target), CommandOutcome::Done);
  const auto out = testing::ReadBytes(target);
  // Format 0x09 at 32 x 32 takes 1024 bytes of unexchanged texels with no gap. The four palette
  // entries follow at +1024, and byte +1032 is still the source's.
  const size_t at = 0x75C + 0x300000;
  for (size_t w = 0; w < 256; ++w)
    for (size_t b = 0; b < 4; ++b) ASSERT_EQ(out[at + 4 * w + b], uint8_t(r.texels[w] >> (8 * b)));
  const uint8_t palette[8] = {uint8_t(r.palette[1]), uint8_t(r.palette[1] >> 8), uint8_t(r.palette[0]),
                              uint8_t(r.palette[0] >> 8), uint8_t(r.palette[3]), uint8_t(r.palette[3] >> 8),
                              uint8_t(r.palette[2]), uint8_t(r.palette[2] >> 8)};
  EXPECT_TRUE(std::equal(std::begin(palette), std::end(palette), out.begin() + std::ptrdiff_t(at + 1024)));
  EXPECT_EQ(out[at + 1032], source[at + 1032]);
}

TEST_F(WriteNewTexturesTest, SaysWhyNothingWasWritten) {
  // Nothing loaded: said before any dialog.
  EXPECT_EQ(WriteTo(dir.File("new.pj")), CommandOutcome::Refused);
  ExpectOneMessage("You didn't open a file!", "Error");
  EXPECT_TRUE(frontEnd.dialogs.empty());
  // The unused answer is dropped, so the next call's dialog gets none and counts as cancelled.
  frontEnd.fileAnswers.clear();

  SetCount(1);
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80201000, 1);
  frontEnd.messages.clear();
  // No answer is queued: the dialog returns without a name, and the command ends Cancelled with no
  // message.
  EXPECT_EQ(WriteNewTextures(session, frontEnd), CommandOutcome::Cancelled);
  EXPECT_TRUE(frontEnd.messages.empty());
  ASSERT_EQ(frontEnd.dialogs.size(), 1u);
  const FileDialogOptions& dialog = frontEnd.dialogs[0];
  EXPECT_EQ(dialog.kind, FileDialogOptions::Kind::Save);
  EXPECT_EQ(dialog.defaultExtension, "pj");
  EXPECT_EQ(dialog.initialName, "visografted.pj");
  EXPECT_EQ(dialog.filter, "Project 64 Save State (*.pj)|*.pj|");
  EXPECT_TRUE(dialog.hideReadOnly);
  EXPECT_TRUE(dialog.promptOverwrite);
  EXPECT_EQ(dialog.keepFile, sourcePath);  // the dialog takes it without asking to overwrite it
  ExpectNoNewFiles();
}

TEST_F(WriteNewTexturesTest, RefusesTheLoadedFileUnderAnyOfItsNames) {
  SetCount(1);
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80201000, 1);
  std::filesystem::create_directory(dir.path() / "sub");
  const std::string link = dir.File("sub/link.pj");
  const std::string hardLink = dir.File("sub/hard.pj");
  // A symbolic link and a hard link reach the source under other paths. The hard link shows that
  // the check compares the files themselves, not only the path text.
  ASSERT_EQ(::symlink(sourcePath.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(sourcePath.c_str(), hardLink.c_str()), 0);
  for (const std::string& name : {sourcePath, link, hardLink, dir.File("sub/../source.pj"), dir.File("./source.pj")}) {
    EXPECT_EQ(WriteTo(name), CommandOutcome::Refused) << name;
    ExpectOneMessage("Same file!", "Need new filename");
  }
  EXPECT_EQ(testing::ReadBytes(sourcePath), source);
}

TEST_F(WriteNewTexturesTest, WithoutChangesLeavesTheChosenFileAlone) {
  SetCount(2);
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80201000, 1);
  FillRecord(session.TextureTable[1], 32, 32, 0xC8, 16, 0x80202000, 2);
  session.TextureTable[0].changed = 0;
  session.TextureTable[1].changed = 0;
  EXPECT_EQ(WriteTo(dir.File("new.pj")), CommandOutcome::Refused);
  ExpectOneMessage("No changes Detected.", "No Save");
  EXPECT_TRUE(frontEnd.dialogs.empty());  // said before a name is asked for
  ExpectNoNewFiles();
  // The unused answer is cleared so that the next call takes the existing file's name.
  frontEnd.fileAnswers.clear();

  const std::string existing = dir.File("existing.pj");
  testing::WriteBytes(existing, {1, 2, 3});
  // An existing target keeps its three bytes when nothing is marked.
  EXPECT_EQ(WriteTo(existing), CommandOutcome::Refused);
  EXPECT_EQ(testing::ReadBytes(existing), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(WriteNewTexturesTest, CutsALongerSourceAtTheEndOfASaveState) {
  // A source 5000 bytes longer than a save state.
  source = PatternState(kFirstEnd + 5000);
  testing::WriteBytes(sourcePath, source);
  SetCount(1);
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80201000, 1);
  ASSERT_EQ(WriteTo(dir.File("new.pj")), CommandOutcome::Done);
  EXPECT_EQ(testing::ReadBytes(dir.File("new.pj")).size(), kFirstEnd);
}

TEST_F(WriteNewTexturesTest, WritesNoFileWhenTheSourceOrTargetFails) {
  SetCount(1);
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80201000, 1);
  const std::string existing = dir.File("existing.pj");

  // A target folder that does not exist.
  EXPECT_EQ(WriteTo(dir.File("nowhere/new.pj")), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].caption, "No Save");
  // The message carries the No Save caption and names the target path.
  EXPECT_NE(frontEnd.messages[0].text.find("nowhere/new.pj"), std::string::npos);
  ExpectNoNewFiles();

  // A texture that reaches beyond the 4 MiB memory image of the first game.
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x803FFE00, 1);
  // This texture's stretch starts at 0x3FFE00, and its 792 bytes of texels, gap and palette run to
  // 0x400118, past 0x400000. The record is named in the message and nothing is written.
  EXPECT_EQ(WriteTo(dir.File("new.pj")), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].text.find("Texture 0"), std::string::npos) << frontEnd.messages[0].text;
  ExpectNoNewFiles();

  // A source shorter than a save state, and one that is gone; an existing target stays as it was.
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80201000, 1);
  testing::WriteBytes(existing, {9, 9});
  // One byte short of a save state leaves 4204379 bytes, the size the message quotes.
  source.resize(kFirstEnd - 1);
  testing::WriteBytes(sourcePath, source);
  EXPECT_EQ(WriteTo(existing), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].text.find("4204379 bytes"), std::string::npos) << frontEnd.messages[0].text;
  EXPECT_EQ(testing::ReadBytes(existing), (std::vector<uint8_t>{9, 9}));

  // A source that is gone is refused too, by name, and no status text is set.
  std::filesystem::remove(sourcePath);
  EXPECT_EQ(WriteTo(existing), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].text.find("source.pj"), std::string::npos) << frontEnd.messages[0].text;
  EXPECT_EQ(testing::ReadBytes(existing), (std::vector<uint8_t>{9, 9}));
  EXPECT_EQ(frontEnd.status(), "");
}

TEST_F(WriteNewTexturesTest, OrdersTheChangeListByTexelAddress) {
  SetCount(5);
  FillRecord(session.TextureTable[0], 32, 32, 0xC8, 16, 0x80203000, 0);
  FillRecord(session.TextureTable[1], 32, 32, 0xC8, 16, 0x80201000, 1);
  FillRecord(session.TextureTable[2], 32, 32, 0xC8, 16, 0x80202000, 2);
  FillRecord(session.TextureTable[3], 32, 32, 0xC8, 16, 0x80201000, 3);
  FillRecord(session.TextureTable[4], 32, 32, 0xC8, 16, 0x00200000, 4);
  session.TextureTable[2].changed = 0;
  // Only marked records are listed, lowest texel address first. Records 1 and 3 share an address
  // and keep table order, and unmarked record 2 is left out.
  EXPECT_EQ(BuildChangeList(session.Table(), session.TextureCount), (std::vector<int>{4, 1, 3, 0}));
}

// Every entry of every texture at its own address, every other byte the source's.
TEST_F(WriteNewTexturesTest, OddPalettesOverlapsAndLongListsKeepEveryEntryInItsPlace) {
  // Odd count: entry 4 is the upper half of its word, which the file holds second.
  SetCount(1);
  FillRecord(session.TextureTable[0], 32, 32, 0x08, 5, 0x80100000, 5);
  ASSERT_EQ(WriteTo(dir.File("odd.pj")), CommandOutcome::Done);
  auto out = testing::ReadBytes(dir.File("odd.pj"));
  const TextureRecord& odd = session.TextureTable[0];
  // Format 0x08 here has no gap, so the palette starts at p, right after the 512 texel bytes. The
  // first two pairs go out exchanged; bytes p+8 and p+9, where a sixth entry would go, keep the
  // source, and nothing from p+12 on is touched.
  const size_t p = 0x75C + 0x100000 + 512;
  const uint16_t order[4] = {odd.palette[1], odd.palette[0], odd.palette[3], odd.palette[2]};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out[p + 2 * i] | out[p + 2 * i + 1] << 8, order[i]);
  EXPECT_EQ(out[p + 8], source[p + 8]);
  EXPECT_EQ(out[p + 9], source[p + 9]);
  EXPECT_EQ(out[p + 10] | out[p + 11] << 8, odd.palette[4]);
  EXPECT_TRUE(std::equal(out.begin() + std::ptrdiff_t(p + 12), out.end(), source.begin() + std::ptrdiff_t(p + 12)));

  // Overlaps: record 0 (48 x 32, 8-bit, gap 512) holds record 1 inside its gap; records 2 and 3
  // are the same texture found twice, and the later one wins.
  SetCount(4);
  // Record 0 is 8-bit 48 x 32: 1536 texel bytes and a 512-byte gap, so its palette starts at
  // +2048. Record 1 starts at +1600, inside that gap, and is 256 texel bytes of 4-bit 16 x 32 with
  // its palette at +256.
  FillRecord(session.TextureTable[0], 48, 32, 0x69, 16, 0x80200000, 10);
  FillRecord(session.TextureTable[1], 16, 32, 0x08, 16, 0x80200000 + 1536 + 64, 11);
  FillRecord(session.TextureTable[2], 32, 32, 0xC8, 16, 0x80300000, 12);
  FillRecord(session.TextureTable[3], 32, 32, 0xC8, 16, 0x80300000, 13);
  // Records are written in address order, so record 1 overwrites part of record 0's gap filler,
  // and record 3 is written after record 2 at the same address.
  ASSERT_EQ(WriteTo(dir.File("overlap.pj")), CommandOutcome::Done);
  out = testing::ReadBytes(dir.File("overlap.pj"));
  ASSERT_EQ(out.size(), kFirstEnd);
  auto wordAt = [&](size_t at) { return uint32_t(out[at]) | out[at + 1] << 8 | out[at + 2] << 16 | uint32_t(out[at + 3]) << 24; };
  const size_t a0 = 0x75C + 0x200000;
  const TextureRecord& r0 = session.TextureTable[0];
  const TextureRecord& r1 = session.TextureTable[1];
  EXPECT_EQ(wordAt(a0), r0.texels[0]);
  // A 48-wide 8-bit row is 12 words, so row 1 starts at word 12 and holds word 13 first.
  EXPECT_EQ(wordAt(a0 + 12 * 4), r0.texels[12 + 1]) << "row 1 is stored exchanged";
  for (size_t w = 0; w < 64; ++w) ASSERT_EQ(wordAt(a0 + 1600 + 4 * w), r1.texels[w]) << w;
  EXPECT_EQ(out[a0 + 1600 + 256] | out[a0 + 1600 + 257] << 8, r1.palette[1]);
  EXPECT_EQ(out[a0 + 2048] | out[a0 + 2049] << 8, r0.palette[1]);
  EXPECT_EQ(out[a0 + 1536], out[a0]) << "the filler outside record 1 repeats record 0's texels";
  // Past record 1's 256 texel and 32 palette bytes, the filler resumes at its own offset. Byte a0
  // + 1888 is texel byte 352, not texel byte 0.
  EXPECT_EQ(out[a0 + 1600 + 288], out[a0 + 1600 + 288 - 1536]);
  const size_t a2 = 0x75C + 0x300000;
  EXPECT_EQ(wordAt(a2), session.TextureTable[3].texels[0]);
  // The later record's palette entry 1 comes first, at +760 (512 + 248), and everything from +792
  // on is the source's.
  EXPECT_EQ(out[a2 + 760] | out[a2 + 761] << 8, session.TextureTable[3].palette[1]);
  EXPECT_TRUE(std::equal(out.begin() + std::ptrdiff_t(a2 + 792), out.end(), source.begin() + std::ptrdiff_t(a2 + 792)));
  // Each write starts from the unchanged source file, so nothing from the earlier write at
  // 0x10075C shows before a0.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + std::ptrdiff_t(a0), source.begin()));

  // 600 changed textures, more than the 512 a fixed list would hold.
  SetCount(600);
  for (int i = 0; i < 600; ++i)
    FillRecord(session.TextureTable[i], 32, 32, 0x08, 16, 0x80100000 + 0x400 * uint32_t(599 - i), uint32_t(i));
  ASSERT_EQ(WriteTo(dir.File("many.pj")), CommandOutcome::Done);
  out = testing::ReadBytes(dir.File("many.pj"));
  for (int i = 0; i < 600; ++i) {
    const size_t at = 0x75C + 0x100000 + 0x400 * size_t(599 - i);
    // Word 127 at +508 shows that row 31 is not exchanged for this format. Entry 14 goes out
    // second in its pair, at 512 + 30, and byte +544, after the 16 entries, is the source's.
    ASSERT_EQ(wordAt(at + 508), session.TextureTable[i].texels[127]) << i;
    ASSERT_EQ(out[at + 542] | out[at + 543] << 8, session.TextureTable[i].palette[14]) << i;
    ASSERT_EQ(out[at + 544], source[at + 544]) << i;
  }
}

// The write as a stream of copies and pieces, in address order: the reference the in-memory
// patching must match wherever stretches do not overlap and palettes are even.
std::vector<uint8_t> StreamedWrite(const Session& session, const std::vector<uint8_t>& source) {
  std::vector<int> list = BuildChangeList(session.Table(), session.TextureCount);
  const GameKind game = session.LoadedGame;
  std::vector<uint8_t> out;
  auto copy = [&](size_t from, size_t to) { out.insert(out.end(), source.begin() + std::ptrdiff_t(from), source.begin() + std::ptrdiff_t(to)); };
  auto addressOf = [&](int index) { return size_t(session.TextureTable[index].texelAddress & 0x0FFFFFFF); };
  // Source bytes up to the first listed texture go out unchanged.
  copy(0, 0x75C + addressOf(list[0]));
  for (size_t k = 0; k < list.size(); ++k) {
    const TextureRecord& r = session.TextureTable[list[k]];
    // The stretch after a texture runs to the next listed texture or, for the last one, to the end
    // of the save state.
    const size_t next = k + 1 < list.size() ? 0x75C + addressOf(list[k + 1]) : PjStateSize(MemoryImageSize(game));
    std::vector<uint32_t> words(std::begin(r.texels), std::end(r.texels));
    ApplyOddRowSwap(OddRowSwapFor(game, r.format, r.width, r.height), words, r.width, r.height);
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
      for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(w >> (8 * b)));
    const size_t texelBytes = TexelBytes(TexelDepthOf(game, r.format), r.width, r.height);
    const size_t gap = PaletteGap(game, r.format, r.width, r.height);
    out.insert(out.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(texelBytes));
    // The gap is filled with the leading stored texel bytes.
    out.insert(out.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(gap));
    // Palette entries go out in pairs, second entry first, each little-endian.
    for (int i = 0; i < r.paletteCount; i += 2)
      out.insert(out.end(), {uint8_t(r.palette[i + 1]), uint8_t(r.palette[i + 1] >> 8), uint8_t(r.palette[i]),
                             uint8_t(r.palette[i] >> 8)});
    // Source bytes resume right after the palette.
    copy(0x75C + addressOf(list[k]) + texelBytes + gap + 2 * size_t(r.paletteCount), next);
  }
  return out;
}

// The sample state is loaded through the real load command, so records, addresses and formats are
// those the loader finds; at least eleven textures are required.
void LoadSample(Session& session, testing::FakeFrontEnd& frontEnd, const std::string& path, GameKind game) {
  SampleOptions options;
  options.game = game;
  auto bytes = MakeSampleSaveState(options);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  testing::WriteBytes(path, bytes.value());
  frontEnd.fileAnswers.push_back(path);
  ASSERT_EQ(LoadGameTextures(session, frontEnd), CommandOutcome::Done);
  ASSERT_GT(session.TextureCount, 10);
  frontEnd.shownFaceCount = session.TextureCount;
}

TEST(WriteNewTexturesSample, RewritingUnchangedTexturesOfEveryKindGivesTheSourceBack) {
  for (GameKind game : {GameKind::FirstGame, GameKind::SecondGame}) {
    testing::TempDir dir;
    Session session;
    testing::FakeFrontEnd frontEnd;
    LoadSample(session, frontEnd, dir.File("sample.pj"), game);
    // Marking every record as changed writes each one back from what was loaded, which must
    // reproduce the sample for both games.
    for (int i = 0; i < session.TextureCount; ++i) session.TextureTable[i].changed = 1;
    frontEnd.fileAnswers.push_back(dir.File("same.pj"));
    ASSERT_EQ(WriteNewTextures(session, frontEnd), CommandOutcome::Done);
    const auto out = testing::ReadBytes(dir.File("same.pj"));
    EXPECT_TRUE(out == testing::ReadBytes(dir.File("sample.pj"))) << "game " << int(game);
  }
}

// The write-back builds from exactly what the load read, or refuses: a file rewritten or cut short
// by another program after the load is never mixed with what was read of it before.
TEST(WriteNewTexturesSample, AFileChangedAfterTheLoadIsRefusedAndNothingIsWritten) {
  const std::vector<uint8_t> replaced(0x800, 0x5A);
  for (const bool cutToNothing : {false, true}) {
    SCOPED_TRACE(cutToNothing ? "cut to nothing" : "replaced, then cut short");
    testing::TempDir dir;
    Session session;
    testing::FakeFrontEnd frontEnd;
    const std::string path = dir.File("sample.pj");
    LoadSample(session, frontEnd, path, GameKind::FirstGame);
    for (int i = 0; i < session.TextureCount; ++i) session.TextureTable[i].changed = 1;

    // After the load, the file is either emptied or replaced by 0x800 bytes.
    if (cutToNothing) std::filesystem::resize_file(path, 0);
    else testing::WriteBytes(path, replaced);
    frontEnd.fileAnswers.push_back(dir.File("out.pj"));
    EXPECT_EQ(WriteNewTextures(session, frontEnd), CommandOutcome::Refused);
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    EXPECT_NE(frontEnd.messages[0].text.find("has changed since it was loaded"), std::string::npos)
        << frontEnd.messages[0].text;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.pj")));
  }
}

TEST(WriteNewTexturesSample, MatchesTheStreamedWrite) {
  for (GameKind game : {GameKind::FirstGame, GameKind::SecondGame}) {
    testing::TempDir dir;
    Session session;
    testing::FakeFrontEnd frontEnd;
    LoadSample(session, frontEnd, dir.File("sample.pj"), game);
    for (int i : {1, 4, 7, 8, 13, 17}) {
      TextureRecord& r = session.TextureTable[i];
      r.changed = 1;
      // Mixing texels and palettes changes six records spread over the table; the output must
      // differ from the source and equal the streamed reference.
      for (int w = 0; w < kTexelWords; ++w) r.texels[w] = r.texels[w] * 2654435761u + uint32_t(i);
      for (int e = 0; e < kPaletteEntries; ++e) r.palette[e] = uint16_t(r.palette[e] ^ (0x5555 + i));
    }
    const auto source = testing::ReadBytes(dir.File("sample.pj"));
    frontEnd.fileAnswers.push_back(dir.File("new.pj"));
    ASSERT_EQ(WriteNewTextures(session, frontEnd), CommandOutcome::Done);
    const auto out = testing::ReadBytes(dir.File("new.pj"));
    EXPECT_NE(out, source);
    EXPECT_TRUE(out == StreamedWrite(session, source)) << "game " << int(game);
  }
}

// A console that keeps what it is sent, and fails the blocks it is told to.
class RecordingConsole : public ConsoleAccess {
 public:
  struct Block {
    uint32_t address;
    std::vector<uint8_t> bytes;
  };
  std::vector<Block> writes;
  std::vector<size_t> failingWrites;  // by number of the write, from 0

  // Reads always succeed and leave the buffer untouched.
  bool ReadBlock(uint32_t, uint32_t, uint8_t*) override { return true; }
  // Every block is kept, failing or not; a write fails when its zero-based number is listed in
  // failingWrites.
  bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) override {
    writes.push_back({address, std::vector<uint8_t>(buffer, buffer + length)});
    return std::find(failingWrites.begin(), failingWrites.end(), writes.size() - 1) == failingWrites.end();
  }
  bool ReturnToGame() override { return true; }
};

class WriteToConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.LoadedGame = GameKind::FirstGame;
    frontEnd.chosenSource = GameSource::Emulator;  // the buttons do not decide, the last load does
  }
  Session session;
  // Declared after session, so Lend receives a constructed session. The session then owns the
  // console, and this reference stays valid as long as the session holds it.
  RecordingConsole& console = Lend(session);

  static RecordingConsole& Lend(Session& session) {
    auto owned = std::make_unique<RecordingConsole>();
    RecordingConsole& console = *owned;
    testing::SetSessionConsole(session, std::move(owned));
    return console;
  }
  testing::FakeFrontEnd frontEnd;
};

TEST_F(WriteToConsoleTest, SendsTexelsThenPaletteInTheConsolesOrder) {
  session.TextureTable[0].changed = 0;
  session.TextureCount = 1;
  // With the only record unmarked, nothing is sent.
  EXPECT_EQ(WriteNewTextures(session, frontEnd), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "No changes Detected.");
  EXPECT_EQ(frontEnd.messages[0].caption, "No Save");
  EXPECT_TRUE(console.writes.empty());
  frontEnd.messages.clear();

  session.TextureCount = 2;
  FillRecord(session.TextureTable[0], 48, 32, 0x69, 64, 0x80201000, 3);
  FillRecord(session.TextureTable[1], 32, 32, 0xC8, 16, 0x80100000, 4);
  const TextureRecord before = session.TextureTable[0];
  ASSERT_EQ(WriteNewTextures(session, frontEnd), CommandOutcome::Done);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_TRUE(frontEnd.dialogs.empty());
  EXPECT_TRUE(frontEnd.statusHistory.empty());
  ASSERT_EQ(console.writes.size(), 4u);

  // Lower address first: record 1, 4-bit 32 x 32, 512 texel bytes and a gap of 248.
  EXPECT_EQ(console.writes[0].address, 0x80100000u);
  EXPECT_EQ(console.writes[0].bytes.size(), 512u);
  // The gap is not sent: the palette block starts 512 + 248 bytes on.
  EXPECT_EQ(console.writes[1].address, 0x80100000u + 512 + 248);
  EXPECT_EQ(console.writes[1].bytes.size(), 32u);

  const TextureRecord& r = session.TextureTable[0];
  EXPECT_EQ(console.writes[2].address, 0x80201000u);
  ASSERT_EQ(console.writes[2].bytes.size(), 1536u);
  // Record 0 is 1536 texel bytes with a 512-byte gap; its 64 entries go out as 128 bytes.
  EXPECT_EQ(console.writes[3].address, 0x80201000u + 1536 + 512);
  ASSERT_EQ(console.writes[3].bytes.size(), 128u);
  const auto& texels = console.writes[2].bytes;
  // The console takes each texel word big-endian.
  auto bigWord = [&](size_t w) {
    return uint32_t(texels[4 * w]) << 24 | texels[4 * w + 1] << 16 | texels[4 * w + 2] << 8 | texels[4 * w + 3];
  };
  EXPECT_EQ(bigWord(0), r.texels[0]);
  EXPECT_EQ(bigWord(12), r.texels[13]) << "row 1 goes out exchanged";
  EXPECT_EQ(bigWord(13), r.texels[12]);
  EXPECT_EQ(bigWord(24), r.texels[24]);
  // Palette entries go out big-endian and in their own order, not exchanged in pairs.
  EXPECT_EQ(console.writes[3].bytes[0] << 8 | console.writes[3].bytes[1], r.palette[0]);
  EXPECT_EQ(console.writes[3].bytes[126] << 8 | console.writes[3].bytes[127], r.palette[63]);
  EXPECT_TRUE(std::equal(std::begin(r.texels), std::end(r.texels), std::begin(before.texels)))
      << "the record keeps plain rows";
}

TEST_F(WriteToConsoleTest, NamesTheTexturesThatDidNotReachTheConsoleAndStopsWhenItIsGone) {
  // Records 3, 5 and 7 go out as writes 0 and 1, 2 and 3, 4 and 5 (texels, then palette).
  const struct {
    std::vector<size_t> failing;
    size_t writes;
    const char* notSent;
  } cases[] = {
      {{1}, 6, "3"},
      {{1, 3}, 6, "3, 5"},  // the console answered again in between: the writer went on
      {{1, 2}, 3, "3, 5, 7"},  // two blocks in a row did not arrive: nothing more is tried
      {{0, 1}, 2, "3, 5, 7"},
      {{5}, 6, "7"},
  };
  for (const auto& c : cases) {
    Session session;
    session.LoadedGame = GameKind::FirstGame;
    RecordingConsole& console = Lend(session);
    testing::FakeFrontEnd frontEnd;
    session.TextureCount = 8;
    for (int i = 0; i < 8; ++i) FillRecord(session.TextureTable[i], 32, 32, 0xC8, 16, 0x80100000 + 0x1000 * uint32_t(i), 0);
    for (int i : {0, 1, 2, 4, 6}) session.TextureTable[i].changed = 0;
    console.failingWrites = c.failing;
    // Only records 3, 5 and 7 are marked. A failed block names its texture, and the writer goes on
    // while the console answers. After two failures in a row it stops, and every texture not yet
    // sent whole is named.
    EXPECT_EQ(WriteNewTextures(session, frontEnd), CommandOutcome::Refused);
    EXPECT_EQ(console.writes.size(), c.writes) << c.notSent;
    ASSERT_EQ(frontEnd.messages.size(), 1u);
    EXPECT_EQ(frontEnd.messages[0].text, std::string("These textures were not sent to the console: ") + c.notSent + ".");
    EXPECT_EQ(frontEnd.messages[0].caption, std::nullopt);
  }
}

TEST_F(WriteToConsoleTest, AJobSeesTheBytesGoAndCanStopBeforeTheNextTexture) {
  session.TextureCount = 3;
  for (int i = 0; i < 3; ++i) FillRecord(session.TextureTable[i], 32, 32, 0xC8, 16, 0x80100000 + 0x1000 * uint32_t(i), 0);
  const TextureStretch stretch = StretchOf(session.LoadedGame, session.TextureTable[0]);
  // each is the bytes sent per texture, texels plus two per palette entry; the gap is not counted
  // because it is not sent.
  const uint64_t texels = stretch.texelBytes, each = texels + 2 * stretch.paletteEntries;
  ASSERT_GT(texels, 0u);
  ASSERT_GT(each, texels);
  JobControl job;
  std::vector<uint64_t> done;
  job.progress = [&](uint64_t sent, uint64_t total) {
    EXPECT_EQ(total, 3 * each);
    done.push_back(sent);
    // Cancelling once two textures are done: the flag is checked before the next texture, so the
    // third is never begun.
    if (sent == 2 * each) job.cancel = true;
  };
  EXPECT_EQ(WriteNewTexturesToConsole(session, frontEnd, &job), CommandOutcome::Cancelled);
  // Before each texture, and after its texels.
  EXPECT_EQ(done, (std::vector<uint64_t>{0, texels, each, each + texels, 2 * each}));
  EXPECT_EQ(console.writes.size(), 4u) << "two textures sent whole, the third not begun";
  EXPECT_TRUE(frontEnd.messages.empty());
}

}  // namespace
}  // namespace visograft
