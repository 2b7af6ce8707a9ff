/*
 * Tests SaveStateFile, which treats a file as a 0x75C-byte header followed by a memory image and
 * answers reads with little-endian words counted from the image start, reading bytes past the
 * file's end as zero. The tests build files in a temporary folder or straight from bytes. They
 * check that files which cannot be save states are refused with a reason, FIFOs included and
 * without blocking. Write-back is covered both ways: WithMemoryImage returns new bytes, while
 * Write followed by Commit changes only the committed output and is refused if the input changed
 * after loading. LookAt views and the cap on oversized files are checked against ReadWord.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/byte_order.h"
#include "common/file_io.h"
#include "savestate/save_state.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Byte i is the low 8 bits of i * 7 + 3; because 7 is odd the pattern repeats only every 256
// bytes, so a read at the wrong offset returns a different word.
std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

// A refused load fails the current test with the loader's message; otherwise the loaded state is
// moved out of the result.
std::unique_ptr<SaveStateFile> FromBytes(std::vector<uint8_t> bytes) {
  auto state = SaveStateFile::FromBytes(std::move(bytes));
  EXPECT_TRUE(state) << state.message();
  return std::move(state.value());
}

TEST(SaveStateFile, WordsAreLittleEndianFromTheImageStart) {
  std::vector<uint8_t> bytes = Counting(0x900);
  auto state = FromBytes(bytes);
  // Image address 0x100 is file byte 0x75C + 0x100 = 0x85C, so the expected word is built from
  // bytes 0x85C to 0x85F, least significant first.
  const uint32_t expected = uint32_t(bytes[0x85C]) | uint32_t(bytes[0x85D]) << 8 | uint32_t(bytes[0x85E]) << 16 |
                            uint32_t(bytes[0x85F]) << 24;
  EXPECT_EQ(state->ReadWord(0x100), expected);
  auto header = state->ReadRomHeader();
  ASSERT_TRUE(header && header.value());
  // NameWord comes from file bytes 0x28 to 0x2B in the header, read little-endian like the image
  // words.
  EXPECT_EQ(header.value()->NameWord(), uint32_t(bytes[0x28]) | uint32_t(bytes[0x29]) << 8 |
                                             uint32_t(bytes[0x2A]) << 16 | uint32_t(bytes[0x2B]) << 24);
}

TEST(SaveStateFile, BytesBeyondTheFileReadAsZero) {
  // Six image bytes follow the header, so word 4 is only half covered and word 8 lies wholly
  // beyond the file.
  std::vector<uint8_t> bytes(0x75C + 6, 0xAB);
  auto image = FromBytes(bytes);
  EXPECT_EQ(image->ReadWord(0), 0xABABABABu);
  EXPECT_EQ(image->ReadWord(4), 0x0000ABABu);  // half of it lies in the file
  EXPECT_EQ(image->ReadWord(8), 0u);
  // The last word below 0x10000000 also reads as zero rather than failing.
  EXPECT_EQ(image->ReadWord(0x0FFFFFFC), 0u);
  // MemorySize counts only the image bytes the file holds, here 6, not whole words.
  EXPECT_EQ(image->MemorySize(), 6u);
}

TEST(SaveStateFile, RefusesWhatCannotBeASaveState) {
  TempDir dir;
  // 0x75B is one byte short of the header, so this file fails, while header-only.pj at exactly
  // 0x75C is accepted.
  WriteBytes(dir.File("short.pj"), std::vector<uint8_t>(0x75B, 1));
  WriteBytes(dir.File("empty.pj"), {});
  WriteBytes(dir.File("header-only.pj"), std::vector<uint8_t>(0x75C, 1));

  auto shortFile = ReadSaveStateFile(dir.File("short.pj"));
  ASSERT_FALSE(shortFile);
  EXPECT_NE(shortFile.message().find("too short"), std::string::npos);
  EXPECT_FALSE(ReadSaveStateFile(dir.File("empty.pj")));
  EXPECT_FALSE(ReadSaveStateFile(dir.File("missing.pj")));
  // Passing the temporary folder itself reaches the regular-file check.
  auto folder = ReadSaveStateFile(dir.path().string());
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.message().find("not a regular file"), std::string::npos);
  // A header with an empty image is readable; every word of it is 0.
  auto headerOnly = ReadSaveStateFile(dir.File("header-only.pj"));
  ASSERT_TRUE(headerOnly);
  EXPECT_EQ(headerOnly.value()->ReadWord(0), 0u);
}

TEST(SaveStateFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string path = dir.File("pipe.pj");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto state = ReadSaveStateFile(path);  // would block here, were the open a blocking one
  ASSERT_FALSE(state);
  // The whole message is compared, path included, to confirm the open returned at once with the
  // regular-file refusal.
  EXPECT_EQ(state.message(), "Cannot read " + path + ": it is not a regular file.");
}

TEST(SaveStateFile, WritingBackReplacesTheImageAndKeepsEveryOtherByte) {
  // The file holds 0x30 image bytes, so a 0x20-byte image replaces only the first 0x20 and leaves
  // the last 0x10 as they were.
  std::vector<uint8_t> bytes = Counting(0x75C + 0x20 + 0x10);
  auto state = FromBytes(bytes);
  EXPECT_EQ(state->Kind(), "pj");
  // The image as a simulated console holds it: the console's byte order.
  auto written = state->WithMemoryImage(std::vector<uint8_t>(0x20, 0xEE));
  ASSERT_TRUE(written) << written.message();
  std::vector<uint8_t> expected = bytes;
  std::fill(expected.begin() + 0x75C, expected.begin() + 0x75C + 0x20, 0xEE);
  EXPECT_EQ(written.value(), expected);

  // An image larger than the file holds makes the file grow to hold it.
  auto grown = state->WithMemoryImage(std::vector<uint8_t>(0x40, 0xEE));
  ASSERT_TRUE(grown);
  // The grown result is exactly the header plus the 0x40 new bytes, and its header bytes match the
  // original.
  ASSERT_EQ(grown->size(), 0x75Cu + 0x40u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 0x75C, grown->begin()));
}

TEST(SaveStateFile, WritesTakeEffectOnlyInTheCommittedFile) {
  TempDir dir;
  // A 4 MiB image plus 0x2000 further bytes, all of which must reach the output unchanged apart
  // from the six written ones.
  std::vector<uint8_t> bytes = Counting(0x75C + 0x400000 + 0x2000);
  bytes[0] = 0xC8, bytes[1] = 0xA6, bytes[2] = 0xD8, bytes[3] = 0x23;  // the older layout's magic word
  bytes[4] = 0, bytes[5] = 0, bytes[6] = 0x40, bytes[7] = 0;          // 4 MiB
  WriteBytes(dir.File("in.pj"), bytes);
  auto state = ReadSaveStateFile(dir.File("in.pj"));
  ASSERT_TRUE(state) << state.message();
  const uint8_t put[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(state.value()->Write(0x102, put));
  uint8_t back[6] = {};
  ASSERT_TRUE(state.value()->Read(0x102, back));
  EXPECT_NE(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(put, put + 6));  // not before the commit
  ASSERT_TRUE(state.value()->Commit({dir.File("out.pj"), 0x400000, nullptr}));
  // The 16 MiB limit exceeds the file's size, so the whole output is read.
  auto out = ReadFilePrefix(dir.File("out.pj"), 1 << 24);
  ASSERT_TRUE(out);
  std::vector<uint8_t> expected = bytes;
  // Console address a is byte a ^ 3 of the image's little-endian words.
  for (uint32_t i = 0; i < 6; ++i) expected[0x75C + ((0x102 + i) ^ 3)] = put[i];
  EXPECT_EQ(out.value(), expected);
}

TEST(SaveStateFile, AFileChangedSinceTheLoadIsNotWrittenBack) {
  TempDir dir;
  // Every byte is 0x11, so the single rewritten byte differs from what the load would have seen.
  std::vector<uint8_t> bytes(0x75C + 0x400000 + 0x2000, 0x11);
  WriteBytes(dir.File("in.pj"), bytes);
  auto state = ReadSaveStateFile(dir.File("in.pj"));
  ASSERT_TRUE(state) << state.message();
  EXPECT_EQ(state.value()->ReadWord(0x1000), 0x11111111u);
  // Another program rewrites the file in place after the load has read part of it.
  bytes[0x75C + 0x300000] = 0x22;
  { std::ofstream rewrite(dir.File("in.pj"), std::ios::binary | std::ios::in | std::ios::out);
    rewrite.seekp(0x75C + 0x300000);
    rewrite.put(0x22);
    // The 16 bytes written after the 0x22 are 0x11, the same as before, so only one byte of the
    // file really changes.
    rewrite.write(reinterpret_cast<const char*>(bytes.data()), 16); }
  ASSERT_TRUE(state.value()->Write(0x10, std::vector<uint8_t>(4, 0xEE)));
  Status committed = state.value()->Commit({dir.File("out.pj"), 0x400000, nullptr});
  ASSERT_FALSE(committed);
  EXPECT_NE(committed.message().find("has changed since it was loaded"), std::string::npos);
  // A refused commit leaves no partial output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.pj")));
}

TEST(SaveStateFile, AScansLookReadsTheFileAsAReadDoesAndACutReadsAsZeros) {
  TempDir dir;
  const std::vector<uint8_t> bytes = Counting(0x75C + 0x80000);
  WriteBytes(dir.File("in.pj"), bytes);
  auto state = ReadSaveStateFile(dir.File("in.pj"));
  ASSERT_TRUE(state) << state.message();
  SaveStateFile& file = *state.value();
  std::vector<uint8_t> scratch;
  // A view's word order decides how four of its bytes become a word; the check accepts either
  // order.
  auto word = [](const MemorySource::View& view, uint32_t at) {
    return view.order == WordOrder::LittleEndianWords ? LoadLe32(view.bytes + at) : LoadBe32(view.bytes + at);
  };

  // Nothing read yet: the look comes through scratch; once the stretch is read, from the state.
  auto look = file.LookAt(0x100, 0x1000, scratch);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->bytes, scratch.data());
  // Words at every 0x3C step through the stretch must match ReadWord at the same address.
  for (uint32_t at = 0; at < 0x1000; at += 0x3C) EXPECT_EQ(word(*look, at), file.ReadWord(0x100 + at)) << at;
  auto again = file.LookAt(0x100, 0x1000, scratch);
  ASSERT_TRUE(again);
  // The second look at the same stretch points at the state's own bytes rather than the scratch
  // buffer.
  EXPECT_NE(again->bytes, scratch.data());
  EXPECT_EQ(word(*again, 0x40), file.ReadWord(0x140));

  // Another program cuts the file inside a stretch not read yet.
  std::filesystem::resize_file(dir.File("in.pj"), 0x75C + 0x40100);
  auto cut = file.LookAt(0x40000, 0x200, scratch);
  ASSERT_TRUE(cut);
  // Stretch offset 0xFC is image offset 0x400FC, the last whole word before the cut, so it still
  // holds the file's bytes.
  EXPECT_EQ(word(*cut, 0xFC), LoadLe32(bytes.data() + 0x75C + 0x400FC));
  EXPECT_EQ(word(*cut, 0x100), 0u);
  EXPECT_EQ(word(*cut, 0x1FC), 0u);
  // After the cut the commit is refused and no output file is written.
  EXPECT_FALSE(file.Commit({dir.File("out.pj"), 0x40000, nullptr}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.pj")));
}

TEST(SaveStateFile, AnOversizedFileIsReadOnlyAsFarAsAddressesReach) {
  TempDir dir;
  const std::string path = dir.File("huge.pj");
  WriteBytes(path, std::vector<uint8_t>(0x800, 0x11));
  std::filesystem::resize_file(path, 0x20000000);  // sparse: 512 MiB of zeros after the header
  auto image = ReadSaveStateFile(path);
  ASSERT_TRUE(image) << image.message();
  EXPECT_EQ(image.value()->MemorySize(), 0x10000000u);  // nothing beyond the highest game address
  EXPECT_EQ(image.value()->ReadWord(0), 0x11111111u);
  EXPECT_EQ(image.value()->ReadWord(0x0FFFFFFC), 0u);
}

}  // namespace
}  // namespace visograft
