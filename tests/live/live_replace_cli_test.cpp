// visograft-cli replace into a running emulator, run as the real program against each stand-in:
// the faces must land in the emulator's memory exactly as the save-state write-back puts them in
// a new file, and no other byte of the emulator's memory may change.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/load_textures.h"
#include "app/session.h"
#include "common/text_format.h"
#include "gdb_standin.h"
#include "live_fixture.h"
#include "memory/memory_address.h"
#include "replace/change_list.h"
#include "retroarch_standin.h"
#include "savestate/memory_finder.h"
#include "savestate/save_state.h"
#include "support/fake_front_end.h"
#include "support/run_process.h"

namespace visograft {
namespace {

using testing::TempDir;

// The game memory a save state holds, in the console's byte order: size bytes of its image.
std::vector<uint8_t> StateMemory(const std::string& path, uint32_t size) {
  auto state = ReadSaveStateFile(path);
  if (!state) throw std::runtime_error(state.message());
  auto image = state.value()->MemoryImage();
  if (!image) throw std::runtime_error(image.message());
  if (image->size() < size) throw std::runtime_error(path + " holds less than the game's memory");
  image->resize(size);
  return std::move(image.value());
}

std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::swap(bytes[i], bytes[i + 3]);
    std::swap(bytes[i + 1], bytes[i + 2]);
  }
  return bytes;
}

// A running emulator holding memory (console order, booted): the SOURCE word that reaches it
// and its whole memory in the console's order; for a process, also a hash of what it holds
// outside that memory.
class Emulator {
 public:
  virtual ~Emulator() = default;
  virtual std::string Word() const = 0;
  virtual std::vector<uint8_t> Memory() = 0;
  virtual std::string OthersHash() { return ""; }
};

// The stand-in emulator process, named by its pid, or under a known emulator's program name
// found by `running`. It puts the size word at 0x318 itself, as the boot code does.
class ProcessEmulator : public Emulator {
 public:
  ProcessEmulator(const std::vector<uint8_t>& memory, const std::string& programName)
      : standIn_({}, programName, SwapWords(memory)), running_(programName != "standin_emulator") {}
  std::string Word() const override { return running_ ? "running" : "pid:" + std::to_string(standIn_.pid()); }
  std::vector<uint8_t> Memory() override { return SwapWords(standIn_.Dump()); }
  std::string OthersHash() override { return standIn_.OthersHash(); }

 private:
  testing::StandIn standIn_;
  bool running_;
};

class RetroArchEmulator : public Emulator {
 public:
  explicit RetroArchEmulator(const std::vector<uint8_t>& memory) : standIn_(SwapWords(memory)) {}
  std::string Word() const override { return "retroarch:" + standIn_.endpoint().Text(); }
  std::vector<uint8_t> Memory() override { return SwapWords(standIn_.Image()); }

 private:
  testing::RetroArchStandIn standIn_;
};

class GdbEmulator : public Emulator {
 public:
  explicit GdbEmulator(const std::vector<uint8_t>& memory) : standIn_(memory) {}
  std::string Word() const override { return "gdb:" + standIn_.endpoint().Text(); }
  std::vector<uint8_t> Memory() override { return standIn_.Memory(); }

 private:
  testing::GdbStandIn standIn_;
};

struct Route {
  const char* name;
  std::function<std::unique_ptr<Emulator>(const std::vector<uint8_t>& memory)> start;
};
void PrintTo(const Route& route, std::ostream* out) { *out << route.name; }

// A stretch of game memory, [begin, end).
struct Stretch {
  uint32_t begin = 0, end = 0;
  bool Holds(uint32_t address) const { return address >= begin && address < end; }
};

// The offsets that keep takes where a and b differ: how many, and the first few.
template <typename Keep>
std::string Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Keep keep) {
  std::string listed;
  size_t count = 0;
  for (uint32_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i] || !keep(i)) continue;
    if (++count <= 8) listed += Format(" 0x%X", i);
  }
  if (a.size() != b.size()) return Format("sizes %zu and %zu", a.size(), b.size());
  return count == 0 ? "" : Format("%zu bytes:%s%s", count, listed.c_str(), count > 8 ? " ..." : "");
}

class LiveReplaceCli : public ::testing::TestWithParam<Route> {};

TEST_P(LiveReplaceCli, FacesLandAsInTheNewSaveStateAndNothingElseChanges) {
  TempDir dir;
  const std::string state = dir.File("sample.pj");
  ASSERT_EQ(testing::RunCli({"sample", "-o", state}).exitCode, 0);
  ASSERT_EQ(testing::RunCli({"extract", state, "-o", dir.File("faces")}).exitCode, 0);
  // Each face takes another face's picture of its own shape: an 8-bit face, a 4-bit one, and an
  // 8-bit face of 256 colours given a picture of 64; the last two have a gap before the palette.
  const std::vector<std::pair<int, int>> replaced = {{1, 12}, {7, 18}, {4, 15}};
  std::vector<std::string> pairs;
  for (const auto& [face, donor] : replaced)
    pairs.push_back(Format("%d=%s/face-%04d.bmp", face, dir.File("faces").c_str(), donor));

  // What the save-state write-back makes of the same replacements.
  std::vector<std::string> fileReplace = {"replace", state};
  fileReplace.insert(fileReplace.end(), pairs.begin(), pairs.end());
  fileReplace.insert(fileReplace.end(), {"-o", dir.File("new.pj")});
  const testing::ProcessResult written = testing::RunCli(fileReplace);
  ASSERT_EQ(written.exitCode, 0) << written.err;
  Session session;
  testing::FakeFrontEnd frontEnd;
  frontEnd.fileAnswers.push_back(state);
  ASSERT_EQ(LoadGameTextures(session, frontEnd), CommandOutcome::Done);
  const uint32_t memorySize = MemoryImageSize(session.LoadedGame);
  const std::vector<uint8_t> fileBefore = StateMemory(state, memorySize);
  const std::vector<uint8_t> fileAfter = StateMemory(dir.File("new.pj"), memorySize);

  // The emulator runs the same memory, booted: the boot code has put the memory size at 0x318.
  std::vector<uint8_t> booted = fileBefore;
  StoreBe32(booted.data() + kMemorySizeAddress, uint32_t(booted.size()));
  std::unique_ptr<Emulator> emulator = GetParam().start(booted);
  ASSERT_EQ(emulator->Memory(), booted);
  const std::string othersBefore = emulator->OthersHash();

  std::vector<std::string> liveReplace = {"replace", emulator->Word()};
  liveReplace.insert(liveReplace.end(), pairs.begin(), pairs.end());
  const testing::ProcessResult live = testing::RunCli(liveReplace);
  ASSERT_EQ(live.exitCode, 0) << live.err;
  EXPECT_EQ(live.out, "22 Textures Found.\n3 of 3 textures reached the emulator.\n");
  const std::vector<uint8_t> liveAfter = emulator->Memory();
  ASSERT_EQ(liveAfter.size(), booted.size());
  EXPECT_EQ(emulator->OthersHash(), othersBefore) << "the process's memory outside the block changed";

  // The records' bytes: each replaced face's texels and palette, where the load found them.
  std::vector<Stretch> records, gaps;
  for (const auto& [face, donor] : replaced) {
    const TextureStretch stretch = StretchOf(session.LoadedGame, session.TextureTable[face]);
    const uint32_t texelsEnd = stretch.texelAddress + stretch.texelBytes;
    const uint32_t palette = uint32_t(stretch.paletteAddress());
    records.push_back({stretch.texelAddress, texelsEnd});
    records.push_back({palette, palette + 2 * stretch.paletteEntries});
    gaps.push_back({texelsEnd, palette});
  }
  auto inAny = [](const std::vector<Stretch>& stretches, uint32_t address) {
    for (const Stretch& stretch : stretches)
      if (stretch.Holds(address)) return true;
    return false;
  };
  auto inRecord = [&](uint32_t address) { return inAny(records, address); };

  // Outside the records the emulator's memory is as it was; inside, it is the new file's.
  EXPECT_EQ(Differences(liveAfter, booted, [&](uint32_t a) { return !inRecord(a); }), "");
  EXPECT_EQ(Differences(liveAfter, fileAfter, inRecord), "");
  for (const Stretch& record : records)
    EXPECT_NE(Differences(liveAfter, booted, [&](uint32_t a) { return record.Holds(a); }), "")
        << Format("nothing changed at 0x%X", record.begin);
  // Where the new file and the emulator part, it is the file's doing: it fills each replaced
  // face's gap before the palette with the face's first texel bytes, as save states have always
  // been written, while memory written in place keeps its gaps; and the size word the boot puts
  // at 0x318, which the sample state does not hold, stays as the emulator has it.
  const Stretch sizeWord{kMemorySizeAddress, kMemorySizeAddress + 4};
  EXPECT_EQ(Differences(liveAfter, fileAfter, [&](uint32_t a) { return !inAny(gaps, a) && !sizeWord.Holds(a); }), "");
  EXPECT_NE(Differences(fileAfter, fileBefore, [&](uint32_t a) { return inAny(gaps, a); }), "");
}

INSTANTIATE_TEST_SUITE_P(
    EachSource, LiveReplaceCli,
    ::testing::Values(
        Route{"Process", [](const std::vector<uint8_t>& m) -> std::unique_ptr<Emulator> {
                return std::make_unique<ProcessEmulator>(m, "standin_emulator");
              }},
        Route{"Running", [](const std::vector<uint8_t>& m) -> std::unique_ptr<Emulator> {
                return std::make_unique<ProcessEmulator>(m, "mupen64plus");
              }},
        Route{"RetroArch", [](const std::vector<uint8_t>& m) -> std::unique_ptr<Emulator> {
                return std::make_unique<RetroArchEmulator>(m);
              }},
        Route{"Gdb", [](const std::vector<uint8_t>& m) -> std::unique_ptr<Emulator> {
                return std::make_unique<GdbEmulator>(m);
              }}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace visograft
