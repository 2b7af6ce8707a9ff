// The codecs of Rosalie's Mupen GUI, ares, gopher64 and plain memory dumps, one row each: files
// written by independent writers (fixtures/make_state_kinds.py) are read, written back with one
// stretch changed, and read again independently.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/byte_order.h"
#include "memory/memory_image.h"
#include "sample/sample_save_state.h"
#include "savestate/ares_codec.h"
#include "savestate/gopher64_codec.h"
#include "savestate/memory_finder.h"
#include "savestate/pj_layout.h"
#include "savestate/raw_zip.h"
#include "savestate/rdram_codec.h"
#include "savestate/rmg_codec.h"
#include "savestate/save_state.h"
#include "support/state_kind_files.h"
#include "textures/state_game.h"

namespace visograft {
namespace {

using testing::StateKindFiles;

// The game recognition of the load.
bool HoldsGame(MemorySource& image) { return HoldsKnownGame(image); }

std::vector<uint8_t> SamplePj(GameKind game) {
  SampleOptions options;
  options.game = game;
  options.textures = 64;
  return MakeSampleSaveState(options).value();
}

// The sample's memory in the console's byte order, with the memory size at 0x318 as a booted
// console holds it.
std::vector<uint8_t> ConsoleMemory(std::span<const uint8_t> pj) {
  const size_t size = pj.size() - kPjMemoryOffset - kPjTrailerSize;
  std::vector<uint8_t> console(size);
  CopyFromImage(pj.subspan(kPjMemoryOffset, size), WordOrder::LittleEndianWords, 0, console);
  StoreBe32(console.data() + kMemorySizeAddress, uint32_t(size));
  return console;
}

std::vector<uint8_t> ConsoleImage(const UnpackedState& unpacked) {
  std::vector<uint8_t> console(unpacked.memorySize);
  CopyFromImage(unpacked.MemoryImage(), unpacked.order, 0, console);
  return console;
}

std::span<const uint8_t> Head(const std::vector<uint8_t>& file) {
  return std::span(file).first(std::min<size_t>(file.size(), 4096));
}

const RmgCodec kRmg;
const AresCodec kAres;
const Gopher64Codec kGopher64;
const RdramCodec kRdram;
const StateCodec* const kCodecs[] = {&kRmg, &kAres, &kGopher64, &kRdram};

// The second-game sample and the files independent writers built around it, made once.
class CodecTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pj_ = new std::vector<uint8_t>(SamplePj(GameKind::SecondGame));
    files_ = new StateKindFiles(*pj_);
  }
  static void TearDownTestSuite() {
    delete files_;
    delete pj_;
  }

  static std::vector<uint8_t> Kind(const std::string& name) { return files_->Kind(name); }
  static std::vector<uint8_t> Broken(const std::string& name) { return files_->Broken(name); }

  static StateKindFiles* files_;
  static std::vector<uint8_t>* pj_;
};
StateKindFiles* CodecTable::files_ = nullptr;
std::vector<uint8_t>* CodecTable::pj_ = nullptr;

struct KindRow {
  const char* file;
  const StateCodec* codec;
  WordOrder order;
  const char* stateEntry;  // what the independent reader names the emulator's state bytes
};
const KindRow kKindRows[] = {
    {"rmg", &kRmg, WordOrder::LittleEndianWords, "content"},
    {"ares", &kAres, WordOrder::LittleEndianWords, "content"},
    // Of a version ares itself would refuse, from when it kept RDRAM in the console's order.
    {"ares-118", &kAres, WordOrder::BigEndian, "content"},
    {"gopher64", &kGopher64, WordOrder::LittleEndianWords, "000-device"},
    {"rdram-le", &kRdram, WordOrder::LittleEndianWords, "content"},
    {"rdram-be", &kRdram, WordOrder::BigEndian, "content"},
};

TEST_F(CodecTable, EachKindReadsAndWritesBackOnlyTheChangedStretch) {
  const std::vector<uint8_t> stretch(96, 0xA5);
  constexpr uint32_t kStretchAddress = 0x600102;  // not word-aligned: both ragged ends are tried
  for (const KindRow& row : kKindRows) {
    SCOPED_TRACE(row.file);
    const std::vector<uint8_t> file = Kind(row.file);
    for (const StateCodec* codec : kCodecs)
      EXPECT_EQ(codec->Sniff(Head(file), file.size()), codec == row.codec) << codec->Name();

    auto unpacked = row.codec->Unpack(file, HoldsKnownGame);
    ASSERT_TRUE(unpacked.ok()) << unpacked.message();
    EXPECT_EQ(unpacked->codec, row.codec);
    EXPECT_EQ(unpacked->order, row.order);
    ASSERT_EQ(unpacked->memorySize, 0x800000u);
    EXPECT_TRUE(ConsoleImage(unpacked.value()) == ConsoleMemory(*pj_));

    std::vector<uint8_t> changed = unpacked->state;
    ASSERT_TRUE(CopyIntoImage(std::span(changed).subspan(unpacked->memoryOffset, unpacked->memorySize), unpacked->order,
                              kStretchAddress, stretch));
    auto packed = row.codec->Pack(unpacked.value(), changed);
    ASSERT_TRUE(packed.ok()) << packed.message();

    // Read independently, the new file holds what the old one did, with that stretch changed.
    auto before = StateKindFiles::Inflated(file);
    auto after = StateKindFiles::Inflated(packed.value());
    ASSERT_EQ(before.count(row.stateEntry), 1u);
    EXPECT_TRUE(before[row.stateEntry] == unpacked->state);
    before[row.stateEntry] = changed;
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name;

    auto again = row.codec->Unpack(packed.value(), HoldsKnownGame);
    ASSERT_TRUE(again.ok()) << again.message();
    EXPECT_EQ(again->memoryOffset, unpacked->memoryOffset);
    EXPECT_TRUE(again->state == changed);
  }
}

TEST_F(CodecTable, Gopher64CopiesTheOtherEntriesCompressedBytes) {
  const std::vector<uint8_t> file = Kind("gopher64");
  auto unpacked = kGopher64.Unpack(file, HoldsKnownGame);
  ASSERT_TRUE(unpacked.ok()) << unpacked.message();
  auto packed = kGopher64.Pack(unpacked.value(), unpacked->state);
  ASSERT_TRUE(packed.ok()) << packed.message();
  auto original = ReadRawZip(file), written = ReadRawZip(packed.value());
  ASSERT_TRUE(original.ok() && written.ok());
  ASSERT_EQ(written->entries.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(written->entries[i].name, original->entries[i].name);
    EXPECT_EQ(written->entries[i].method, kZipMethodZstd);
    EXPECT_EQ(written->entries[i].dosDate, original->entries[i].dosDate);
    if (i > 0) {
      EXPECT_TRUE(written->entries[i].compressed == original->entries[i].compressed) << written->entries[i].name;
    }
  }
}

TEST_F(CodecTable, WriteBackRefusesChangesOutsideTheImage) {
  for (const KindRow& row : kKindRows) {
    SCOPED_TRACE(row.file);
    auto unpacked = row.codec->Unpack(Kind(row.file), HoldsKnownGame);
    ASSERT_TRUE(unpacked.ok()) << unpacked.message();
    std::vector<uint8_t> changed = unpacked->state;
    if (unpacked->memoryOffset > 0) {
      changed[unpacked->memoryOffset - 1] ^= 1;
      EXPECT_FALSE(row.codec->Pack(unpacked.value(), changed).ok());
      changed[unpacked->memoryOffset - 1] ^= 1;
    }
    changed.push_back(0);
    EXPECT_FALSE(row.codec->Pack(unpacked.value(), changed).ok());
  }
}

struct BadRow {
  const char* file;
  const StateCodec* codec;
  const char* message;  // a part of the sentence that says why
};
const BadRow kBadRows[] = {
    {"rmg-short", &kRmg, "fewer than the 16793412"},
    {"ares-two-images", &kAres, "holds 2 stretches that could each be the game's memory (at bytes 33820 and "},
    {"ares-no-size-word", &kAres, "no stretch of 4 MiB or 8 MiB in it has the memory size"},
    {"rdram-no-game", &kRdram, "no face of either game was found"},
    {"gopher64-no-device", &kGopher64, "holds no entry \"device\""},
    {"gopher64-truncated", &kGopher64, "is cut short"},
    {"gopher64-size-short", &kGopher64, "holds more than the"},
    {"gopher64-size-long", &kGopher64, "not the"},
    {"gopher64-bomb", &kGopher64, "more than any save state holds"},
    {"gopher64-bomb-lying", &kGopher64, "holds more than the 1048576 bytes"},
    {"gopher64-varint-past-end", &kGopher64, "no stretch of 4 MiB or 8 MiB"},
};

TEST_F(CodecTable, BadFilesAreRefusedWithTheReason) {
  for (const BadRow& row : kBadRows) {
    SCOPED_TRACE(row.file);
    const std::vector<uint8_t> file = Broken(row.file);
    EXPECT_TRUE(row.codec->Sniff(Head(file), file.size()));
    auto unpacked = row.codec->Unpack(file, HoldsKnownGame);
    ASSERT_FALSE(unpacked.ok());
    EXPECT_NE(unpacked.message().find(row.message), std::string::npos) << unpacked.message();
  }
}

// A sample of each kind for either game, as `sample --format` writes it: read back by its own
// codec only, holding the sample's memory, and packed unchanged into the very same bytes.
TEST(CodecSamples, EachKindHoldsEitherGamesSample) {
  for (GameKind game : {GameKind::FirstGame, GameKind::SecondGame}) {
    const std::vector<uint8_t> pj = SamplePj(game);
    for (const StateCodec* codec : kCodecs) {
      SCOPED_TRACE(codec->Name() + (game == GameKind::FirstGame ? " first game" : " second game"));
      auto file = codec->FromPlainPj(pj);
      ASSERT_TRUE(file.ok()) << file.message();
      for (const StateCodec* other : kCodecs)
        EXPECT_EQ(other->Sniff(Head(file.value()), file->size()), other == codec) << other->Name();
      auto unpacked = codec->Unpack(file.value(), HoldsKnownGame);
      ASSERT_TRUE(unpacked.ok()) << unpacked.message();
      std::vector<uint8_t> console = ConsoleImage(unpacked.value());
      const std::vector<uint8_t> expected = ConsoleMemory(pj);
      // mupen64plus's layout holds 8 MiB whatever the console has; beyond the game's, zeros.
      ASSERT_GE(console.size(), expected.size());
      EXPECT_TRUE(std::all_of(console.begin() + std::ptrdiff_t(expected.size()), console.end(),
                              [](uint8_t b) { return b == 0; }));
      console.resize(expected.size());
      EXPECT_TRUE(console == expected);
      auto packed = codec->Pack(unpacked.value(), unpacked->state);
      ASSERT_TRUE(packed.ok()) << packed.message();
      EXPECT_TRUE(packed.value() == file.value());
    }
  }
}

TEST(CodecSamples, OnlyAProjectSixtyFourStateOfTheOlderLayoutMakesASample) {
  std::vector<uint8_t> pj = SamplePj(GameKind::FirstGame);
  std::vector<uint8_t> cut(pj.begin(), pj.end() - 4);
  std::vector<uint8_t> other = pj;
  StoreLe32(other.data(), kPj4Magic);
  for (const StateCodec* codec : kCodecs) {
    EXPECT_FALSE(codec->FromPlainPj(cut).ok()) << codec->Name();
    EXPECT_FALSE(codec->FromPlainPj(other).ok()) << codec->Name();
  }
}

// Bytes where the memory-size word lies at every offset: the search gives up after a bounded
// number of stretches rather than judging each.
TEST(MemoryFinder, GivesUpOnBytesFullOfTheSizeWord) {
  std::vector<uint8_t> bytes(0x800000 + 0x10000);
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) StoreLe32(bytes.data() + at, 0x800000);
  int judged = 0;
  auto found = FindMemoryImage(bytes, {{WordOrder::LittleEndianWords}, 1, {}, "The bytes"}, [&](MemorySource&) {
    ++judged;
    return false;
  });
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.message().find("more than 64 places"), std::string::npos) << found.message();
  EXPECT_EQ(judged, 64);
}

TEST(MemoryFinder, TakesTheOnlyStretchThatHoldsTheGameAtAnyOffset) {
  const std::vector<uint8_t> pj = SamplePj(GameKind::FirstGame);
  const std::vector<uint8_t> console = ConsoleMemory(pj);
  // A decoy before the image: the size word, but no game behind it.
  std::vector<uint8_t> bytes(0x1003, 0);
  StoreBe32(bytes.data() + kMemorySizeAddress, 0x400000);
  bytes.insert(bytes.end(), console.begin(), console.end());
  bytes.resize(bytes.size() + 0x777, 0x5C);
  auto found = FindMemoryImage(bytes, {{WordOrder::LittleEndianWords, WordOrder::BigEndian}, 1, {}, "The bytes"},
                               HoldsKnownGame);
  ASSERT_TRUE(found.ok()) << found.message();
  EXPECT_EQ(found->offset, 0x1003u);
  EXPECT_EQ(found->size, 0x400000u);
  EXPECT_EQ(found->order, WordOrder::BigEndian);
  // Aligned to four bytes, the same stretch is not looked at.
  EXPECT_FALSE(FindMemoryImage(bytes, {{WordOrder::BigEndian}, 4, {}, "The bytes"}, HoldsKnownGame).ok());
}

}  // namespace
}  // namespace visograft
