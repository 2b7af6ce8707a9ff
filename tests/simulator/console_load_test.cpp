// The Console source of "Load Game Textures" over the simulated console, against the Emulator
// load of the same save state.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "app/console_opening.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "common/text_format.h"
#include "simulator/console_factory.h"
#include "simulator/simulated_console.h"
#include "sample/sample_save_state.h"
#include "support/session_console.h"
#include "support/fake_front_end.h"
#include "support/save_state_builder.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::FakeFrontEnd;
using testing::TempDir;

// Fixture with one TempDir per test. The helpers write sample states and settings into it, then
// run "Load Game Textures" from either source, so one test can compare an Emulator load and a
// Console load of the same file.
class ConsoleLoadTest : public ::testing::Test {
 protected:
  // Returns the written path so the same file can feed both the Emulator load and the simulator
  // behind "sim:". Tests that need two states at once pass distinct names, because the default
  // name would be overwritten. A failed sample build is reported with EXPECT_TRUE rather than
  // stopping the test.
  std::string WriteSample(const SampleOptions& options, const std::string& name = "state.pj") {
    auto bytes = MakeSampleSaveState(options);
    EXPECT_TRUE(bytes);
    const std::string path = dir.File(name);
    testing::WriteBytes(path, bytes.value());
    return path;
  }

  // LoadConsole points ExeFolder at dir. The tests that call this expect its [COMMS] values, such
  // as Sleep and ShowSleep, to change the boxes a Console load shows.
  void WriteSettings(const std::string& text) { testing::WriteBytes(dir.File("quillface.ini"), {text.begin(), text.end()}); }

  // Picks the Emulator source and queues the path as the answer to the front end's file question,
  // then runs the same command a user would.
  CommandOutcome LoadEmulator(Session& session, FakeFrontEnd& frontEnd, const std::string& path) {
    frontEnd.chosenSource = GameSource::Emulator;
    frontEnd.fileAnswers.push_back(path);
    return LoadGameTextures(session, frontEnd);
  }

  // No file answer is queued here: the link text alone names the backend and its save state, as in
  // "sim:" plus a path or "sim,stop-after=128:" plus a path. ExeFolder is set so the settings in
  // dir are found.
  CommandOutcome LoadConsole(Session& session, FakeFrontEnd& frontEnd, const std::string& linkText) {
    session.linkOptions.linkText = linkText;
    session.ExeFolder = dir.path().string();
    frontEnd.chosenSource = GameSource::Console;
    return LoadGameTextures(session, frontEnd);
  }

  // Casts the session's console to LinkedConsole. It is used only on sessions whose console was
  // opened through LoadConsole or LoadFromConsole, not on those holding a RecordingLink.
  static SimulatedConsole& Simulator(Session& session) {
    return *static_cast<LinkedConsole*>(testing::SessionConsole(session))->simulator();
  }

  // Compares the first count records field by field. The texel array is compared whole, but only
  // the expected record's paletteCount palette entries are compared. Each failure is tagged with
  // the record index.
  static void ExpectSameRecords(const Session& expected, const Session& actual, int count) {
    for (int i = 0; i < count; ++i) {
      const TextureRecord& e = expected.TextureTable[i];
      const TextureRecord& a = actual.TextureTable[i];
      EXPECT_EQ(a.descriptorAddress, e.descriptorAddress) << i;
      EXPECT_EQ(a.texelAddress, e.texelAddress) << i;
      EXPECT_EQ(a.width, e.width) << i;
      EXPECT_EQ(a.height, e.height) << i;
      EXPECT_EQ(a.format, e.format) << i;
      EXPECT_EQ(a.paletteCount, e.paletteCount) << i;
      EXPECT_EQ(std::memcmp(a.texels, e.texels, sizeof a.texels), 0) << i;
      EXPECT_EQ(std::memcmp(a.palette, e.palette, sizeof(uint16_t) * size_t(e.paletteCount)), 0) << i;
    }
  }

  // Sleep value boxes have neither a caption nor an owning window, so anything with either is
  // kept. "Failed to return" also has neither (see the final-return test), so it is kept by its
  // text.
  static std::vector<Message> WithoutSleepBoxes(const std::vector<Message>& messages) {
    std::vector<Message> rest;
    for (const Message& m : messages)
      if (m.caption || m.ownedByWindow || m.text == "Failed to return") rest.push_back(m);
    return rest;
  }

  TempDir dir;
};

// Passes every command on to the console of the link and notes what it asked for, and how many
// nibbles the simulated console had answered before it.
class RecordingLink : public ConsoleAccess {
 public:
  // One ReadBlock call. nibblesBefore is the simulator's answered-nibble count just before the
  // call. A later run can feed that count into stop-after to lose the link at a chosen read.
  struct Read {
    uint32_t address, length;
    uint64_t nibblesBefore;
  };
  // Takes ownership of the opened console, so the simulator stays alive as long as the session
  // holds this link.
  explicit RecordingLink(std::unique_ptr<LinkedConsole> inner) : inner_(std::move(inner)) {}
  // Records the read before forwarding it, so nibblesBefore excludes the nibbles this read itself
  // makes the simulator answer.
  bool ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) override {
    reads.push_back({address, length, inner_->simulator()->NibblesAnswered()});
    return inner_->ReadBlock(address, length, buffer);
  }
  // Writes and returns are forwarded without being recorded, because only reads are inspected.
  bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) override {
    return inner_->WriteBlock(address, length, buffer);
  }
  bool ReturnToGame() override { return inner_->ReturnToGame(); }
  // Every forwarded read, in call order, including cartridge and word reads.
  std::vector<Read> reads;

 private:
  std::unique_ptr<LinkedConsole> inner_;
};

// Opens the link with no wire log (the empty second field) and throws with the open error on
// failure. It then wraps the console in a RecordingLink and installs it in the session. The
// returned reference stays valid while the session owns it.
RecordingLink& OpenRecorded(Session& session, FakeFrontEnd& frontEnd, const std::string& linkText) {
  auto opened = OpenConsole(ConsoleLinkOptions{linkText, ""}, frontEnd);
  if (!opened) throw std::runtime_error(opened.message());
  auto recording = std::make_unique<RecordingLink>(std::move(opened.value()));
  RecordingLink& link = *recording;
  testing::SetSessionConsole(session, std::move(recording));
  return link;
}

// The scan's reads of the range: block reads that start where the last one ended.
std::vector<RecordingLink::Read> ScanBlocks(const RecordingLink& link, ScanRange range) {
  // Masking off the top four bits lets 0x80… and 0xA0… addresses compare with the range. Requiring
  // length > 4 drops the word reads. Chaining on contiguity drops stray reads: after a block at
  // 0x80100000 of length 4096, only a read at 0x80101000 is taken.
  std::vector<RecordingLink::Read> blocks;
  for (const RecordingLink::Read& read : link.reads)
    if ((read.address & 0x0FFFFFFF) >= range.start && (read.address & 0x0FFFFFFF) < range.end && read.length > 4 &&
        (blocks.empty() || read.address == blocks.back().address + blocks.back().length))
      blocks.push_back(read);
  return blocks;
}

// The Emulator load supplies the scan range and the reference records. The Console load then runs
// through a RecordingLink so its reads can be checked against that range.
TEST_F(ConsoleLoadTest, ScanReadsTheRangeInBlocksAndFindsWhatTheWordScanFinds) {
  // The sample's range is no multiple of the block: the last block is shorter.
  const std::string path = WriteSample({});
  Session emulator;
  FakeFrontEnd emulatorFront;
  ASSERT_EQ(LoadEmulator(emulator, emulatorFront, path), CommandOutcome::Done);
  const ScanRange range = emulator.lastLoad.range;
  // Guarantees the range's length is not a multiple of 4096, so the final block must come out
  // shorter.
  ASSERT_NE((range.end - range.start) % 4096, 0u);

  Session console;
  FakeFrontEnd frontEnd;
  // LoadConsole is not used because it would open its own link. The source and ExeFolder are
  // therefore set by hand, with the recorded console already installed in the session.
  RecordingLink& link = OpenRecorded(console, frontEnd, "sim:" + path);
  frontEnd.chosenSource = GameSource::Console;
  console.ExeFolder = dir.path().string();
  ASSERT_EQ(LoadGameTextures(console, frontEnd), CommandOutcome::Done);
  ASSERT_EQ(console.TextureCount, emulator.TextureCount);
  ExpectSameRecords(emulator, console, emulator.TextureCount);

  // Blocks of 4 KiB, the last one up to the end, each read once; no word read of the range
  // beyond the texel pointers in front of the descriptors.
  const std::vector<RecordingLink::Read> blocks = ScanBlocks(link, range);
  ASSERT_FALSE(blocks.empty());
  // Block addresses carry 0x80000000 while the range is stored without it.
  EXPECT_EQ(blocks.front().address, range.start | 0x80000000);
  // Every block but the last is exactly 4096 bytes; the last is checked only by where it ends.
  for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i].length, 4096u) << i;
  EXPECT_EQ(blocks.back().address + blocks.back().length, range.end | 0x80000000);
  size_t wordReads = 0;
  // Four-byte reads below 0xB0000000 leave out cartridge reads. The rest are the two bounds words
  // plus one texel pointer per texture, so the 22-texture sample gives 24.
  for (const RecordingLink::Read& read : link.reads) wordReads += read.length == 4 && read.address < 0xB0000000;
  EXPECT_EQ(wordReads, 2u + size_t(emulator.TextureCount));  // the bounds, then one pointer each
}

// The first Console load runs to completion only to measure where each block's read begins, in
// nibbles.
TEST_F(ConsoleLoadTest, ConsoleLostInABlockKeepsTheRecordsOfTheBlocksBefore) {
  const std::string path = WriteSample({});
  Session emulator;
  FakeFrontEnd emulatorFront;
  ASSERT_EQ(LoadEmulator(emulator, emulatorFront, path), CommandOutcome::Done);
  Session measured;
  FakeFrontEnd measuredFront;
  RecordingLink& whole = OpenRecorded(measured, measuredFront, "sim:" + path);
  measuredFront.chosenSource = GameSource::Console;
  measured.ExeFolder = dir.path().string();
  ASSERT_EQ(LoadGameTextures(measured, measuredFront), CommandOutcome::Done);
  const std::vector<RecordingLink::Read> blocks = ScanBlocks(whole, emulator.lastLoad.range);

  // Stop in the middle of a block near the middle of the range; the records whose descriptors
  // the blocks before it held are all made, with their texels and palettes.
  const RecordingLink::Read cut = blocks[blocks.size() / 2];
  int before = 0;
  while (before < emulator.TextureCount && emulator.TextureTable[before].descriptorAddress < cut.address) ++before;
  // Both asserts keep the cut strictly inside the list, so that neither "none kept" nor "all kept"
  // could pass by accident.
  ASSERT_GT(before, 0);
  ASSERT_LT(before, emulator.TextureCount);

  Session console;
  FakeFrontEnd frontEnd;
  // Setting stop-after to 2000 nibbles past the start of the cut block's read loses the link
  // inside that block rather than before it. The records of that partial block are then not
  // expected.
  EXPECT_EQ(LoadConsole(console, frontEnd,
                        Format("sim,stop-after=%llu:", (unsigned long long)(cut.nibblesBefore + 2000)) + path),
            CommandOutcome::Refused);
  EXPECT_EQ(console.TextureCount, before);
  ExpectSameRecords(emulator, console, before);
  EXPECT_EQ(frontEnd.status(), Format("%d Textures Found. The console stopped answering; the list is incomplete.", before));
  // Beyond the Sleep boxes, the only box is the timeout itself.
  const std::vector<Message> shown = WithoutSleepBoxes(frontEnd.messages);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Comms Timeout!");
}

// A full Console load from the default 22-texture sample must match the Emulator load record for
// record. The same source file is used for both, and Sleep=1 is set in the settings.
TEST_F(ConsoleLoadTest, FindsTheSameTexturesAsTheEmulatorLoadOfTheSameState) {
  const std::string path = WriteSample({});
  WriteSettings("[COMMS]\nSleep=1");

  Session emulator;
  FakeFrontEnd emulatorFront;
  ASSERT_EQ(LoadEmulator(emulator, emulatorFront, path), CommandOutcome::Done);
  ASSERT_EQ(emulator.TextureCount, 22);

  Session console;
  FakeFrontEnd consoleFront;
  ASSERT_EQ(LoadConsole(console, consoleFront, "sim:" + path), CommandOutcome::Done);
  EXPECT_EQ(console.TextureCount, emulator.TextureCount);
  ExpectSameRecords(emulator, console, emulator.TextureCount);
  EXPECT_TRUE(testing::LoadedFromConsole(console));
  EXPECT_EQ(console.LoadedGame, GameKind::FirstGame);
  ASSERT_TRUE(console.lastLoad.build.has_value());
  EXPECT_EQ(*console.lastLoad.build, GameBuild::BuildE);

  // The bounds (end as stored, start masked), one line per texture, then the count.
  ASSERT_EQ(consoleFront.statusHistory.size(), 1u + 22 + 1);
  EXPECT_EQ(consoleFront.statusHistory.front(),
            Format("%X %X", emulator.lastLoad.range.end | 0x80000000, emulator.lastLoad.range.start));
  // The first texture's status line is the same text the Emulator load shows first.
  EXPECT_EQ(consoleFront.statusHistory[1], emulatorFront.statusHistory[0]);
  EXPECT_EQ(consoleFront.status(), "22 Textures Found.");
  EXPECT_EQ(consoleFront.facesShown, 1);

  // The Sleep value box before textures 0, 7, 14 and 21, and nothing else.
  ASSERT_EQ(consoleFront.messages.size(), 4u);
  for (const Message& box : consoleFront.messages) {
    EXPECT_EQ(box.text, "1");
    EXPECT_FALSE(box.caption.has_value());
    EXPECT_FALSE(box.ownedByWindow);
  }
  EXPECT_TRUE(emulatorFront.messages.empty());
  // The console is back in its game after a successful load.
  EXPECT_TRUE(Simulator(console).InGame());
}

// Country codes 0x45, 0x50 and 0x4A map to BuildE, BuildP and BuildOther. Each state has one
// texture, and the Console load must still find that texture, whichever build the simulated
// cartridge reports.
TEST_F(ConsoleLoadTest, BuildBytesPickTheBoundsAddress) {
  const struct {
    uint8_t country;
    GameBuild build;
  } cases[] = {{0x45, GameBuild::BuildE}, {0x50, GameBuild::BuildP}, {0x4A, GameBuild::BuildOther}};
  for (const auto& c : cases) {
    const std::string path = WriteSample({.countryCode = c.country, .textures = 1});
    Session emulator, console;
    FakeFrontEnd emulatorFront, consoleFront;
    ASSERT_EQ(LoadEmulator(emulator, emulatorFront, path), CommandOutcome::Done);
    ASSERT_EQ(LoadConsole(console, consoleFront, "sim:" + path), CommandOutcome::Done) << int(c.country);
    ASSERT_TRUE(console.lastLoad.build.has_value());
    EXPECT_EQ(*console.lastLoad.build, c.build);
    EXPECT_EQ(console.TextureCount, 1);
    ExpectSameRecords(emulator, console, 1);
  }
}

// The hand-built state holds 0x80100010 as the end word and 0x80100000 as the start word. The
// exact first status line is pinned, and 0 textures are found in the range.
TEST_F(ConsoleLoadTest, StatusShowsTheEndWordUnmaskedAndTheStartMasked) {
  testing::SaveStateBuilder state(kFirstGameNameWord, 0x45, 0x100020);
  state.Word(0x8C724, 0x80100010).Word(0x8C72C, 0x80100000);
  state.Write(dir.File("bounds.pj"));
  Session session;
  FakeFrontEnd frontEnd;
  ASSERT_EQ(LoadConsole(session, frontEnd, "sim:" + dir.File("bounds.pj")), CommandOutcome::Done);
  ASSERT_FALSE(frontEnd.statusHistory.empty());
  EXPECT_EQ(frontEnd.statusHistory.front(), "80100010 100008");
  EXPECT_EQ(frontEnd.status(), "0 Textures Found.");
}

// A state of the second game is served on the link after an Emulator load of the first game. The
// load is refused after showing fixed bounds, and the session's earlier load must come out byte
// for byte unchanged.
TEST_F(ConsoleLoadTest, CartridgeOfAnotherGameShowsFixedBoundsAndKeepsThePreviousLoad) {
  const std::string first = WriteSample({.textures = 1}, "first.pj");
  const std::string second = WriteSample({.game = GameKind::SecondGame, .textures = 0}, "second.pj");
  Session session;
  FakeFrontEnd frontEnd;
  ASSERT_EQ(LoadEmulator(session, frontEnd, first), CommandOutcome::Done);
  const TextureRecord before = session.TextureTable[0];

  EXPECT_EQ(LoadConsole(session, frontEnd, "sim:" + second), CommandOutcome::Refused);
  EXPECT_EQ(frontEnd.status(), "400000 200000");
  EXPECT_EQ(session.TextureCount, 1);
  EXPECT_FALSE(testing::LoadedFromConsole(session));
  EXPECT_EQ(session.LoadedGame, GameKind::FirstGame);
  EXPECT_EQ(session.LoadedStatePath, first);
  EXPECT_EQ(std::memcmp(&session.TextureTable[0], &before, sizeof before), 0);
  EXPECT_EQ(frontEnd.facesShown, 1);
  EXPECT_TRUE(frontEnd.messages.empty());
  EXPECT_TRUE(Simulator(session).InGame());  // each cartridge read ended with its return
}

// With never-answer, the load gives up after a single timeout box, adds no status line and keeps
// the Emulator load's record.
TEST_F(ConsoleLoadTest, NoConsoleTimesOutOnceAndKeepsThePreviousLoad) {
  const std::string path = WriteSample({.textures = 1});
  Session session;
  FakeFrontEnd frontEnd;
  ASSERT_EQ(LoadEmulator(session, frontEnd, path), CommandOutcome::Done);
  // The line count is taken before the Console load so that any line it adds would show.
  const size_t statusLines = frontEnd.statusHistory.size();

  EXPECT_EQ(LoadConsole(session, frontEnd, "sim,never-answer:" + path), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "Comms Timeout!");
  EXPECT_EQ(frontEnd.statusHistory.size(), statusLines);
  EXPECT_EQ(session.TextureCount, 1);
  EXPECT_FALSE(testing::LoadedFromConsole(session));
}

// 52 + 56 = 108 nibbles cover both cartridge reads, so stop-after=128 lands 20 nibbles into the
// bounds read that follows.
TEST_F(ConsoleLoadTest, ConsoleLostWhileReadingTheBoundsLeavesThePreviousSourceActive) {
  const std::string path = WriteSample({.textures = 1});
  Session session;
  FakeFrontEnd frontEnd;
  ASSERT_EQ(LoadEmulator(session, frontEnd, path), CommandOutcome::Done);
  // The two cartridge reads answer 52 and 56 nibbles with their returns; stop inside the next.
  EXPECT_EQ(LoadConsole(session, frontEnd, "sim,stop-after=128:" + path), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_EQ(frontEnd.messages[0].text, "Comms Timeout!");
  EXPECT_FALSE(testing::LoadedFromConsole(session));
  EXPECT_EQ(session.TextureCount, 1);
  EXPECT_EQ(frontEnd.facesShown, 1);
}

// A stop-after of 400000 nibbles must fall after at least one record and before the last. Whatever
// count is kept must match the Emulator load's records one for one.
TEST_F(ConsoleLoadTest, ConsoleLostMidLoadKeepsTheRecordsReadAndSaysHowMany) {
  const std::string path = WriteSample({});
  Session emulator;
  FakeFrontEnd emulatorFront;
  ASSERT_EQ(LoadEmulator(emulator, emulatorFront, path), CommandOutcome::Done);

  Session console;
  FakeFrontEnd frontEnd;
  EXPECT_EQ(LoadConsole(console, frontEnd, "sim,stop-after=400000:" + path), CommandOutcome::Refused);
  EXPECT_GT(console.TextureCount, 0);
  EXPECT_LT(console.TextureCount, emulator.TextureCount);
  ExpectSameRecords(emulator, console, console.TextureCount);
  EXPECT_EQ(frontEnd.status(),
            Format("%d Textures Found. The console stopped answering; the list is incomplete.", console.TextureCount));
  EXPECT_EQ(frontEnd.facesShown, 1);
  const std::vector<Message> shown = WithoutSleepBoxes(frontEnd.messages);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Comms Timeout!");
}

// LoadFromConsole is called directly so that a JobControl can be passed. Because of that, the link
// text and ExeFolder are set by hand instead of through LoadConsole.
TEST_F(ConsoleLoadTest, CancelledLoadKeepsWhatItReadAndSendsTheConsoleBackToItsGame) {
  const std::string path = WriteSample({});
  Session emulator;
  FakeFrontEnd emulatorFront;
  ASSERT_EQ(LoadEmulator(emulator, emulatorFront, path), CommandOutcome::Done);
  // The value box turned off: a console load then shows no box at all.
  WriteSettings("[COMMS]\nSleep=0\nShowSleep=0\n");

  Session console;
  FakeFrontEnd frontEnd;
  console.linkOptions.linkText = "sim:" + path;
  console.ExeFolder = dir.path().string();
  JobControl job;
  job.progress = [&](uint64_t, uint64_t) {
    // The progress callback cancels once five records exist, so the load stops with exactly five.
    if (console.TextureCount == 5) job.cancel = true;
  };
  EXPECT_EQ(LoadFromConsole(console, frontEnd, &job), CommandOutcome::Cancelled);
  EXPECT_EQ(console.TextureCount, 5);
  ExpectSameRecords(emulator, console, console.TextureCount);
  EXPECT_EQ(frontEnd.status(), "5 Textures Found. The load was cancelled; the list is incomplete.");
  EXPECT_EQ(frontEnd.facesShown, 1);
  EXPECT_TRUE(frontEnd.messages.empty());
  // A cancelled load still counts as loaded from the console, and the console is sent back to its
  // game.
  EXPECT_TRUE(testing::LoadedFromConsole(console));
  EXPECT_TRUE(Simulator(console).InGame());
}

// A full run first measures the total nibbles answered. Subtracting the final return's 8 nibbles
// gives the point where that return begins.
TEST_F(ConsoleLoadTest, ConsoleLostBeforeTheFinalReturnSaysFailedToReturn) {
  const std::string path = WriteSample({.textures = 1});
  Session measured;
  FakeFrontEnd measuredFront;
  ASSERT_EQ(LoadConsole(measured, measuredFront, "sim:" + path), CommandOutcome::Done);
  // The final return answers 8 nibbles: probe, handshake and the command byte.
  const uint64_t beforeReturn = Simulator(measured).NibblesAnswered() - 8;

  Session session;
  FakeFrontEnd frontEnd;
  EXPECT_EQ(LoadConsole(session, frontEnd, Format("sim,stop-after=%llu:", (unsigned long long)beforeReturn) + path),
            CommandOutcome::Refused);
  EXPECT_EQ(session.TextureCount, 1);
  // Every record was read before the link was lost, so the status has no "incomplete" suffix.
  EXPECT_EQ(frontEnd.status(), "1 Textures Found.");
  // The timeout box comes first, then the "Failed to return" box, which has no caption and no
  // owning window.
  const std::vector<Message> shown = WithoutSleepBoxes(frontEnd.messages);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Comms Timeout!");
  EXPECT_EQ(shown[1].text, "Failed to return");
  EXPECT_FALSE(shown[1].caption.has_value());
  EXPECT_FALSE(shown[1].ownedByWindow);
}

// The ppdev path does not exist in the temp folder. The error box must name both the link text and
// the system's "No such file" reason, and no console may be left in the session.
TEST_F(ConsoleLoadTest, LinkThatCannotBeOpenedNamesTheBackend) {
  Session session;
  FakeFrontEnd frontEnd;
  EXPECT_EQ(LoadConsole(session, frontEnd, "ppdev:" + dir.File("parport9")), CommandOutcome::Refused);
  ASSERT_EQ(frontEnd.messages.size(), 1u);
  EXPECT_NE(frontEnd.messages[0].text.find("ppdev:" + dir.File("parport9")), std::string::npos);
  EXPECT_NE(frontEnd.messages[0].text.find("No such file"), std::string::npos);
  EXPECT_EQ(testing::SessionConsole(session), nullptr);
}

}  // namespace
}  // namespace visograft
