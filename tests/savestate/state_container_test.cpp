/*
 * Tests that UnpackSaveState and PackSaveState handle every supported container: plain and widened
 * pj states, their zip forms, mupen64plus gzip files and RetroArch states with or without RZIP and
 * RASTATE wrapping. A fixture writes one second-game sample and runs a Python script once to build
 * every kind, plus a set of broken files, from it. The tests check that each kind unpacks to the
 * sample's 8 MiB image and that the container details kept in carried are read as written. They
 * also check that packing round-trips unchanged and patched states while refusing changes outside
 * the image, and that broken or foreign bytes are refused with a reason. FromPlainPj conversions
 * into each kind are read back the same way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "common/byte_order.h"
#include "savestate/m64p_layout.h"
#include "savestate/pj_layout.h"
#include "savestate/retroarch_state.h"
#include "savestate/state_codecs.h"
#include "savestate/state_container.h"
#include "savestate/state_convert.h"
#include "sample/sample_save_state.h"
#include "support/run_process.h"
#include "support/state_kind_files.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::ReadBytes;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteBytes;

// The script is found from this source file's recorded path, not from the working directory.
const std::string kScript = (std::filesystem::path(__FILE__).parent_path() / "fixtures" / "make_state_kinds.py").string();

// Two empty spans compare equal without calling memcmp, whose pointers could then be null.
bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// A second-game sample of the older layout, with the first two words the emulator writes.
std::vector<uint8_t> SamplePj() {
  SampleOptions options;
  options.game = GameKind::SecondGame;
  options.textures = 64;
  std::vector<uint8_t> pj = MakeSampleSaveState(options).value();
  StoreLe32(pj.data(), kPjMagic);
  // The second word declares an 8 MiB image, the 0x800000 bytes that PjImage takes from the
  // sample.
  StoreLe32(pj.data() + 4, 0x800000);
  return pj;
}

// The sample, and the states of every kind and the broken ones that independent writers built
// around it: made once for all tests.
class StateKinds : public ::testing::Test {
 protected:
  // Runs once for the suite; the folder and sample are heap objects held in static pointers and
  // released in TearDownTestSuite.
  static void SetUpTestSuite() {
    folder_ = new TempDir();
    pj_ = new std::vector<uint8_t>(SamplePj());
    WriteBytes(folder_->File("sample.pj"), *pj_);
    for (const char* mode : {"kinds", "broken"}) {
      // Each mode writes into a subfolder named after it, which Kind and Broken later read from; a
      // failing script stops the setup through the ASSERT.
      auto made = RunProcess("/usr/bin/env", {"python3", kScript, mode, folder_->File("sample.pj"), folder_->File(mode)});
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete pj_;
  }

  static std::vector<uint8_t> Kind(const std::string& name) { return ReadBytes(folder_->File("kinds/" + name)); }
  static std::vector<uint8_t> Broken(const std::string& name) { return ReadBytes(folder_->File("broken/" + name)); }
  // The sample's 8 MiB image, taken from kPjMemoryOffset on, is what every kind must unpack to.
  static std::span<const uint8_t> PjImage() { return std::span(*pj_).subspan(kPjMemoryOffset, 0x800000); }

  // What an independent reader finds in a file: zip entries by "<index>-<name>", or "content".
  static std::map<std::string, std::vector<uint8_t>> Inflated(const std::vector<uint8_t>& file) {
    return visograft::testing::StateKindFiles::Inflated(file);
  }

  static TempDir* folder_;
  static std::vector<uint8_t>* pj_;
};
TempDir* StateKinds::folder_ = nullptr;
std::vector<uint8_t>* StateKinds::pj_ = nullptr;

// One file the script built: kind is the codec name expected, and romHeader tells whether the
// unpacked state holds a ROM header copy instead of a ROM MD5.
struct KindCase {
  const char* file;
  const char* kind;  // as info prints it
  bool romHeader;
};
// Both mupen64plus files report one codec name, and so do all three RetroArch files, so the name
// alone does not tell their containers apart.
const KindCase kKindCases[] = {
    {"pj", "pj", true},
    {"pj4", "pj4", true},
    {"pj.zip", "pj.zip", true},
    {"pj4.zip", "pj4.zip", true},
    {"mupen64plus", "mupen64plus", false},
    {"mupen64plus-py", "mupen64plus", false},
    {"retroarch", "retroarch", false},
    {"retroarch-bare", "retroarch", false},
    {"retroarch-rastate", "retroarch", false},
};

// If carried is not a Parts, the EXPECT fails and a static default Parts is returned, so callers
// can keep reading fields without a null check.
template <typename Parts>
const Parts& Carried(const UnpackedState& unpacked) {
  const auto* parts = dynamic_cast<const Parts*>(unpacked.carried.get());
  EXPECT_NE(parts, nullptr);
  static const Parts kNone;
  return parts != nullptr ? *parts : kNone;
}

TEST_F(StateKinds, EveryKindUnpacksToTheSamplesMemoryImage) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.file);
    auto unpacked = UnpackSaveState(Kind(c.file));
    ASSERT_TRUE(unpacked.ok()) << unpacked.message();
    EXPECT_EQ(unpacked->codec->Name(), c.kind);
    ASSERT_EQ(unpacked->memorySize, 0x800000u);
    EXPECT_TRUE(SameBytes(unpacked->MemoryImage(), PjImage()));
    EXPECT_EQ(unpacked->romHeaderOffset.has_value(), c.romHeader);
    if (c.romHeader) {
      // The ROM header copy: the same name and country words as the plain state.
      EXPECT_EQ(LoadLe32(unpacked->state.data() + *unpacked->romHeaderOffset + 0x20), LoadLe32(pj_->data() + 0x28));
      EXPECT_EQ(LoadLe32(unpacked->state.data() + *unpacked->romHeaderOffset + 0x3C), LoadLe32(pj_->data() + 0x44));
    } else {
      EXPECT_EQ(unpacked->romMd5, "0123456789ABCDEF0123456789ABCDEF");
    }
  }
}

TEST_F(StateKinds, ContainersAreReadAsWritten) {
  auto zip = UnpackSaveState(Kind("pj4.zip")).value();
  const auto& entries = Carried<ZipContainer>(zip);
  ASSERT_EQ(entries.entries.size(), 2u);
  EXPECT_EQ(entries.entries[0].name, "GAME.dat");
  EXPECT_EQ(entries.entries[1].name, "GAME.pj");
  // The main entry is the .pj one, second after the .dat entry.
  EXPECT_EQ(entries.mainEntry, 1u);
  EXPECT_EQ(zip.memoryOffset, kPj4MemoryOffset);

  auto gz = UnpackSaveState(Kind("mupen64plus-py")).value();
  EXPECT_TRUE(Carried<GzipContainer>(gz).hasName);
  EXPECT_EQ(Carried<GzipContainer>(gz).name, "QUILT.st3");
  EXPECT_EQ(Carried<GzipContainer>(gz).modificationTime, 1700000000u);
  EXPECT_EQ(gz.state.size(), kM64pStateSize);
  EXPECT_EQ(gz.memoryOffset, kM64pMemoryOffset);

  auto rzip = UnpackSaveState(Kind("retroarch")).value();
  const auto& blocks = Carried<RetroArchContainer>(rzip);
  EXPECT_TRUE(blocks.rzip);
  EXPECT_EQ(blocks.chunkSize, 65536u);
  ASSERT_EQ(blocks.blocks.size(), 3u);
  EXPECT_EQ(std::string(blocks.blocks[1].tag), "ACHV");
  EXPECT_EQ(blocks.blocks[1].size, 13u);
  // The RetroArch file holds the mupen64plus state 16 bytes in, so its image offset grows by 16.
  EXPECT_EQ(rzip.memoryOffset, 16 + kM64pMemoryOffset);

  auto bare = UnpackSaveState(Kind("retroarch-bare")).value();
  EXPECT_FALSE(Carried<RetroArchContainer>(bare).rzip);
  EXPECT_FALSE(Carried<RetroArchContainer>(bare).rastate);
  EXPECT_EQ(bare.memoryOffset, kParallelN64MemoryOffset);
}

TEST_F(StateKinds, UnchangedStatePacksToTheSameContentAndEntries) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> source = Kind(c.file);
    auto unpacked = UnpackSaveState(source).value();
    auto packed = PackSaveState(unpacked, unpacked.state);
    ASSERT_TRUE(packed.ok()) << packed.message();
    // An independent reader finds the same entries, in the same order, with the same contents.
    if (source != packed.value()) EXPECT_EQ(Inflated(packed.value()), Inflated(source));
    auto again = UnpackSaveState(packed.value());
    ASSERT_TRUE(again.ok()) << again.message();
    // The same codec object is found again, not just one with the same name.
    EXPECT_EQ(again->codec, unpacked.codec);
    // RZIP chunk size and the gzip name and time must survive packing, or a repacked file would
    // differ from the emulator's own.
    if (const auto* blocks = dynamic_cast<const RetroArchContainer*>(unpacked.carried.get()))
      EXPECT_EQ(Carried<RetroArchContainer>(again.value()).chunkSize, blocks->chunkSize);
    if (const auto* gzip = dynamic_cast<const GzipContainer*>(unpacked.carried.get())) {
      EXPECT_EQ(Carried<GzipContainer>(again.value()).name, gzip->name);
      EXPECT_EQ(Carried<GzipContainer>(again.value()).modificationTime, gzip->modificationTime);
    }
  }
}

TEST_F(StateKinds, PatchedImageChangesOnlyThePatchedStretch) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.file);
    auto unpacked = UnpackSaveState(Kind(c.file)).value();
    std::vector<uint8_t> patched = unpacked.state;
    // The stretch starts 6 MiB into the image and is 0x1234 bytes long, inside the image for every
    // kind.
    const size_t from = unpacked.memoryOffset + 0x600000, length = 0x1234;
    // Each byte is inverted and offset by its index, so the stretch as a whole differs from the
    // original, as checked below.
    for (size_t i = 0; i < length; ++i) patched[from + i] = uint8_t(~patched[from + i] + i);
    auto packed = PackSaveState(unpacked, patched);
    ASSERT_TRUE(packed.ok()) << packed.message();
    auto again = UnpackSaveState(packed.value());
    ASSERT_TRUE(again.ok()) << again.message();
    ASSERT_EQ(again->state.size(), patched.size());
    EXPECT_EQ(std::memcmp(again->state.data(), patched.data(), patched.size()), 0);
    const uint8_t* before = unpacked.state.data();
    const uint8_t* after = again->state.data();
    EXPECT_NE(std::memcmp(after + from, before + from, length), 0);
    // Everything before and after the stretch, headers and trailers included, must come back byte
    // for byte.
    EXPECT_EQ(std::memcmp(after, before, from), 0);
    EXPECT_EQ(std::memcmp(after + from + length, before + from + length, patched.size() - from - length), 0);
  }
}

TEST_F(StateKinds, PackRefusesChangesOutsideTheImageAndOtherSizes) {
  auto unpacked = UnpackSaveState(Kind("mupen64plus")).value();
  std::vector<uint8_t> header = unpacked.state;
  header[20] ^= 1;  // inside the MD5
  EXPECT_FALSE(PackSaveState(unpacked, header).ok());
  std::vector<uint8_t> longer = unpacked.state;
  longer.push_back(0);
  // A state one byte longer is refused as well, because its size no longer matches what was
  // unpacked.
  EXPECT_FALSE(PackSaveState(unpacked, longer).ok());
}

TEST_F(StateKinds, BrokenFilesAreRefusedWithAReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"zip-no-main", "holds no Project 64 save state"},
      {"zip-two-mains", "two save states"},
      {"zip-crc", "checksum (CRC)"},
      {"zip-lying-size", "GAME.pj"},
      {"zip-bomb", "more than any save state holds"},
      {"gzip-truncated", "truncated"},
      {"gzip-crc", "checksum (CRC)"},
      {"gzip-bomb", "inflates to more than"},
      {"gzip-short-layout", "fewer than the"},
      {"rzip-truncated", "truncated"},
      {"rzip-lying-total", "truncated"},
      {"rzip-huge-total", "more than any save state holds"},
      {"rzip-chunk-bomb", "inflates to more than"},
      {"rastate-short-mem", "MEM block"},
      {"rastate-lying-block", "lies about its size"},
      {"rastate-no-mem", "no MEM block"},
  };
  // Each broken file must be refused, and its message must contain the expected fragment.
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file);
    auto unpacked = UnpackSaveState(Broken(file));
    ASSERT_FALSE(unpacked.ok());
    EXPECT_NE(unpacked.message().find(reason), std::string::npos) << unpacked.message();
  }
}

TEST(UnpackSaveState, RefusesWhatIsNoSaveState) {
  const std::vector<std::vector<uint8_t>> cases = {
      {}, {'P', 'K', 3, 4}, {0x1F, 0x8B}, {'#', 'R', 'Z', 'I', 'P', 'v', 2, '#'}, std::vector<uint8_t>(100, 7)};
  for (const auto& bytes : cases) EXPECT_FALSE(UnpackSaveState(bytes).ok());
}

// Zeros after a RASTATE header read as empty blocks, one per 8 bytes: a stream of megabytes of
// them is refused after a few, not listed whole; the blocks RetroArch writes are still taken.
TEST(UnpackSaveState, RastateOfEndlessBlocksIsRefusedEarly) {
  std::vector<uint8_t> zeros = MakeRastate({});
  zeros.resize(8);
  // Only the 8-byte header is kept, and 4 MiB of zeros follow it.
  zeros.resize(size_t(4) << 20, 0);
  auto refused = UnpackSaveState(zeros);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("no END block among its first 64 blocks"), std::string::npos) << refused.message();

  std::vector<uint8_t> written = MakeRastate({});
  for (const char* tag : {"ACHV", "RPLY"}) {
    const uint8_t block[8] = {uint8_t(tag[0]), uint8_t(tag[1]), uint8_t(tag[2]), uint8_t(tag[3]), 0, 0, 0, 0};
    // Each block has an empty payload and is inserted right after the header, so RPLY ends up
    // ahead of ACHV.
    written.insert(written.begin() + 8, block, block + 8);
  }
  auto blocks = ReadRastateBlocks(written);
  ASSERT_TRUE(blocks.ok()) << blocks.message();
  // The two inserted blocks bring the count to four.
  EXPECT_EQ(blocks->size(), 4u);
}

// A state cut inside its memory image would show only the faces before the cut.
TEST(UnpackSaveState, PjCutInsideItsImageIsRefusedWithHowMuchIsMissing) {
  std::vector<uint8_t> pj = SamplePj();
  ASSERT_EQ(LoadLe32(pj.data() + 4), 0x800000u);
  pj.resize(kPjMemoryOffset + 0x1000);
  auto unpacked = UnpackSaveState(pj);
  ASSERT_FALSE(unpacked.ok());
  EXPECT_NE(unpacked.message().find("cut short"), std::string::npos) << unpacked.message();
  // Example: 0x800000 - 0x1000 = 8384512, the number of image bytes the message must report
  // missing.
  EXPECT_NE(unpacked.message().find(std::to_string(0x800000 - 0x1000) + " bytes"), std::string::npos)
      << unpacked.message();
  // The image whole and nothing after it: the layout is found.
  pj = SamplePj();
  // Exactly header plus image, with no trailing bytes.
  pj.resize(kPjMemoryOffset + 0x800000);
  unpacked = UnpackSaveState(pj);
  ASSERT_TRUE(unpacked.ok()) << unpacked.message();
  EXPECT_EQ(unpacked->memorySize, 0x800000u);
}

TEST(FromPlainPj, EveryKindHoldsTheSamplesImageAndIsReadByOtherReaders) {
  const std::vector<uint8_t> pj = SamplePj();
  for (const char* kind : {"pj", "pj4", "pj.zip", "pj4.zip", "mupen64plus", "retroarch"}) {
    SCOPED_TRACE(kind);
    const StateCodec* codec = StateCodecNamed(kind);
    ASSERT_NE(codec, nullptr);
    auto converted = codec->FromPlainPj(pj);
    ASSERT_TRUE(converted.ok()) << converted.message();
    auto unpacked = UnpackSaveState(converted.value());
    ASSERT_TRUE(unpacked.ok()) << unpacked.message();
    EXPECT_EQ(unpacked->codec, codec);
    EXPECT_TRUE(SameBytes(unpacked->MemoryImage(), std::span(pj).subspan(kPjMemoryOffset, 0x800000)));
    if (codec->Name() == "mupen64plus" || codec->Name() == "retroarch")
      EXPECT_EQ(unpacked->state.size(), codec->Name() == "mupen64plus" ? kM64pStateSize : 16 + kM64pStateSize + 4 + 8);
  }
  // The widened registers: the program counter sign-extended to 64 bits.
  std::vector<uint8_t> withPc = pj;
  StoreLe32(withPc.data() + 0x4C, 0x80001234);
  auto wide = StateCodecNamed("pj4")->FromPlainPj(withPc).value();
  EXPECT_EQ(LoadLe64(wide.data() + 0x4C), 0xFFFFFFFF80001234ull);
  // Widening leaves the word at 0x28 where it was.
  EXPECT_EQ(LoadLe32(wide.data() + 0x28), LoadLe32(pj.data() + 0x28));
}

TEST(FromPlainPj, FirstGameImageIsPaddedToTheEightMiBOfOtherEmulators) {
  SampleOptions options;
  options.textures = 8;
  std::vector<uint8_t> pj = MakeSampleSaveState(options).value();  // no magic word: an older sample
  auto converted = StateCodecNamed("mupen64plus")->FromPlainPj(pj);
  ASSERT_TRUE(converted.ok()) << converted.message();
  auto unpacked = UnpackSaveState(converted.value()).value();
  const auto image = unpacked.MemoryImage();
  EXPECT_TRUE(SameBytes(image.first(0x400000), std::span(pj).subspan(kPjMemoryOffset, 0x400000)));
  // The rest of the 8 MiB image, past the 4 MiB first-game image, must be zero.
  EXPECT_TRUE(std::all_of(image.begin() + 0x400000, image.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace visograft
