#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/session.h"
#include "textures/game_memory.h"
#include "savestate/save_state.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::TempDir;
using testing::WriteBytes;

std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
  return bytes;
}

TEST(SaveStateFile, WordsAreLittleEndianFromTheImageStart) {
  std::vector<uint8_t> bytes = Counting(0x900);
  Session session;
  session.saveState = SaveStateFile::FromBytes(bytes);
  const uint32_t expected = uint32_t(bytes[0x85C]) | uint32_t(bytes[0x85D]) << 8 | uint32_t(bytes[0x85E]) << 16 |
                            uint32_t(bytes[0x85F]) << 24;
  EXPECT_EQ(session.Memory().ReadWord(0x100), expected);
  EXPECT_EQ(session.saveState.NameWord(), uint32_t(bytes[0x28]) | uint32_t(bytes[0x29]) << 8 |
                                              uint32_t(bytes[0x2A]) << 16 | uint32_t(bytes[0x2B]) << 24);
}

TEST(SaveStateFile, BytesBeyondTheFileReadAsZero) {
  std::vector<uint8_t> bytes(0x75C + 6, 0xAB);
  SaveStateFile image = SaveStateFile::FromBytes(bytes);
  EXPECT_EQ(image.ReadWord(0), 0xABABABABu);
  EXPECT_EQ(image.ReadWord(4), 0x0000ABABu);  // half of it lies in the file
  EXPECT_EQ(image.ReadWord(8), 0u);
  EXPECT_EQ(image.ReadWord(0x0FFFFFFC), 0u);
  EXPECT_EQ(image.ImageEnd(), 6u);
}

TEST(SaveStateFile, RefusesWhatCannotBeASaveState) {
  TempDir dir;
  WriteBytes(dir.File("short.pj"), std::vector<uint8_t>(0x75B, 1));
  WriteBytes(dir.File("empty.pj"), {});
  WriteBytes(dir.File("header-only.pj"), std::vector<uint8_t>(0x75C, 1));

  auto shortFile = ReadSaveStateFile(dir.File("short.pj"));
  ASSERT_FALSE(shortFile);
  EXPECT_NE(shortFile.message().find("too short"), std::string::npos);
  EXPECT_FALSE(ReadSaveStateFile(dir.File("empty.pj")));
  EXPECT_FALSE(ReadSaveStateFile(dir.File("missing.pj")));
  auto folder = ReadSaveStateFile(dir.path().string());
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.message().find("not a regular file"), std::string::npos);
  // A header with an empty image is readable; every word of it is 0.
  auto headerOnly = ReadSaveStateFile(dir.File("header-only.pj"));
  ASSERT_TRUE(headerOnly);
  EXPECT_EQ(headerOnly->ReadWord(0), 0u);
}

TEST(SaveStateFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string path = dir.File("pipe.pj");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto state = ReadSaveStateFile(path);  // would block here, were the open a blocking one
  ASSERT_FALSE(state);
  EXPECT_EQ(state.message(), "Cannot read " + path + ": it is not a regular file.");
}

TEST(SaveStateFile, WritingBackReplacesTheImageAndKeepsEveryOtherByte) {
  std::vector<uint8_t> bytes = Counting(0x75C + 0x20 + 0x10);
  const SaveStateFile state = SaveStateFile::FromBytes(bytes);
  const std::vector<uint8_t> image(0x20, 0xEE);
  auto written = EncodeSaveStateFile(state, image);
  ASSERT_TRUE(written);
  std::vector<uint8_t> expected = bytes;
  std::fill(expected.begin() + 0x75C, expected.begin() + 0x75C + 0x20, 0xEE);
  EXPECT_EQ(written.value(), expected);

  // An image larger than the file holds makes the file grow to hold it.
  auto grown = EncodeSaveStateFile(state, std::vector<uint8_t>(0x40, 0xEE));
  ASSERT_TRUE(grown);
  ASSERT_EQ(grown->size(), 0x75Cu + 0x40u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 0x75C, grown->begin()));
  EXPECT_EQ(SaveStateKindName(state.kind()), std::string("pj"));
}

TEST(SaveStateFile, AnOversizedFileIsReadOnlyAsFarAsAddressesReach) {
  TempDir dir;
  const std::string path = dir.File("huge.pj");
  WriteBytes(path, std::vector<uint8_t>(0x800, 0x11));
  std::filesystem::resize_file(path, 0x20000000);  // sparse: 512 MiB of zeros after the header
  auto image = ReadSaveStateFile(path);
  ASSERT_TRUE(image) << image.message();
  EXPECT_EQ(image->ImageEnd(), 0x10000003u);  // a word at 0x0FFFFFFF ends there
  EXPECT_EQ(image->ReadWord(0), 0x11111111u);
  EXPECT_EQ(image->ReadWord(0x0FFFFFFC), 0u);
}

}  // namespace
}  // namespace visograft
