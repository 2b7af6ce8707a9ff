/*
 * Exercises the simulated console on its own: what its cartridge area and memory answer for a
 * given save state, how writes reach a copy of that state, and which inputs it refuses. Wired
 * stacks a ConsoleLink and ConsoleCommands on a simulator, so those reads go through the link
 * protocol. ConsoleByte looks at memory without the wire.
 */
#include "simulator/simulated_console.h"

#include <gtest/gtest.h>

#include "app/console_opening.h"
#include "app/session.h"
#include "console/console_commands.h"
#include "console/console_link.h"
#include "savestate/save_state.h"
#include "sample/sample_save_state.h"
#include "support/sim_fixture.h"
#include "support/fake_front_end.h"
#include "support/temp_dir.h"
#include "simulator/simulated_cartridge.h"

namespace visograft {
namespace {

using testing::FakeFrontEnd;
using testing::MakeSimulator;
using testing::SaveStateBuilder;

// Members initialise in declaration order: console, then frontEnd, then link, then commands. The
// link is built on an existing console and front end, and the commands on the link, so reordering
// the fields would break construction.
struct Wired {
  explicit Wired(std::unique_ptr<SimulatedConsole> simulated)
      : console(std::move(simulated)), link(*console, ReportCommsTimeout(frontEnd)), commands(link) {}
  // A failed read fails the test without stopping it, and the buffer is returned either way.
  std::vector<uint8_t> Read(uint32_t address, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    EXPECT_TRUE(commands.ReadBlock(address, length, bytes.data()));
    return bytes;
  }
  std::unique_ptr<SimulatedConsole> console;
  FakeFrontEnd frontEnd;
  ConsoleLink link;
  ConsoleCommands commands;
};

// The two build bytes at 0xB000000E depend on the country code. The four name bytes at 0xB0000020
// spell BRSW for the first game.
TEST(SimulatedConsoleTest, CartridgeDeliversBrswAndTheBuildBytesOfTheCountryCode) {
  const struct {
    uint8_t country;
    std::vector<uint8_t> build;
  } cases[] = {{0x45, {0xDC, 0xBC}}, {0x50, {0x04, 0x14}}, {0x4A, {0x00, 0x00}}};
  for (const auto& c : cases) {
    Wired wired(MakeSimulator({}, SaveStateBuilder(kFirstGameNameWord, c.country, 0x100)));
    EXPECT_EQ(wired.Read(0xB000000E, 2), c.build) << int(c.country);
    EXPECT_EQ(wired.Read(0xB0000020, 4), (std::vector<uint8_t>{'B', 'R', 'S', 'W'}));
  }
}

TEST(SimulatedConsoleTest, SecondGameCartridgeNamesItselfAndServesEightMegabytes) {
  auto state = MakeSampleSaveState({.game = GameKind::SecondGame, .countryCode = 0x50, .textures = 0});
  ASSERT_TRUE(state);
  auto console = MakeSimulatedConsole(state.value(), {});
  ASSERT_TRUE(console);
  EXPECT_EQ(console.value()->MemorySize(), 0x800000u);
  Wired wired(std::move(console.value()));
  // The first, second, fifth and sixth characters of "QUILTWORK".
  EXPECT_EQ(wired.Read(0xB0000020, 4), (std::vector<uint8_t>{'Q', 'U', 'T', 'W'}));
  EXPECT_EQ(wired.Read(0xB000000E, 2), (std::vector<uint8_t>{0x04, 0x14}));
}

// Memory is served big-endian: the word 0x12345678 stored at 0x100 reads 0x12 at 0x80000100. The
// 0xA0 segment mirrors the 0x80 segment.
TEST(SimulatedConsoleTest, MemoryIsTheSaveStateImageInConsoleOrder) {
  SaveStateBuilder state(kFirstGameNameWord, 0x45, 0x400000);
  state.Word(0x100, 0x12345678).Word(0x3FFFFC, 0xA0B0C0D0);
  auto console = MakeSimulator({}, state);
  EXPECT_EQ(console->MemorySize(), 0x400000u);
  EXPECT_EQ(console->ConsoleByte(0x80000100), 0x12);
  EXPECT_EQ(console->ConsoleByte(0x80000103), 0x78);
  EXPECT_EQ(console->ConsoleByte(0xA0000101), 0x34);  // the uncached view of the same memory
  EXPECT_EQ(console->ConsoleByte(0x803FFFFF), 0xD0);
  EXPECT_EQ(console->ConsoleByte(0x80400000), 0x00);  // beyond the first game's memory
  EXPECT_EQ(console->ConsoleByte(0x00000100), 0x00);  // not a segment the console answers for
}

TEST(SimulatedConsoleTest, GameWordReadsTheSameOverTheConsoleAsFromTheSaveState) {
  SaveStateBuilder state(kFirstGameNameWord, 0x45, 0x1000);
  state.Word(0x100, 0x89ABCDEF);
  const std::vector<uint8_t> bytes = state.Bytes();

  auto emulator = SaveStateFile::FromBytes(bytes);
  ASSERT_TRUE(emulator);
  Wired wired(MakeSimulator({}, state));

  // The word's file offset is 0x75C + 0x100 = 0x85C, stored least significant byte first. Over the
  // wire the same word arrives as 89 AB CD EF.
  const uint32_t fileValue = uint32_t(bytes[0x85C]) | uint32_t(bytes[0x85D]) << 8 | uint32_t(bytes[0x85E]) << 16 |
                             uint32_t(bytes[0x85F]) << 24;
  EXPECT_EQ(emulator.value()->ReadWord(0x100), fileValue);
  EXPECT_EQ(wired.Read(0x80000100, 4), (std::vector<uint8_t>{0x89, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(fileValue, 0x89ABCDEFu);
}

TEST(SimulatedConsoleTest, WrittenMemoryGoesBackIntoACopyOfTheSaveState) {
  testing::TempDir dir;
  auto source = MakeSampleSaveState({.textures = 1});
  ASSERT_TRUE(source);
  auto console = MakeSimulatedConsole(source.value(), {});
  ASSERT_TRUE(console);
  Wired wired(std::move(console.value()));
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(wired.commands.WriteBlock(0x80200001, 5, bytes));
  // A write to the cartridge reports success but changes nothing: the byte later reads back as
  // 'B'.
  ASSERT_TRUE(wired.commands.WriteBlock(0xB0000020, 1, bytes));  // the cartridge is read-only

  const std::string out = dir.File("out.pj");
  ASSERT_TRUE(wired.console->WriteSaveState(out));
  std::vector<uint8_t> expected = source.value();
  // The image starts at file offset 0x75C with each word stored little-endian, so a byte address
  // is XORed with 3. For example, console byte 0x200001 lands at 0x75C + 0x200002.
  for (uint32_t i = 0; i < 5; ++i) expected[0x75C + ((0x200001 + i) ^ 3)] = bytes[i];
  EXPECT_EQ(testing::ReadBytes(out), expected);
  EXPECT_EQ(wired.Read(0xB0000020, 1), (std::vector<uint8_t>{'B'}));
}

TEST(SimulatedConsoleTest, ShortSaveStateIsServedWithZeroesAndWrittenBackWhole) {
  SaveStateBuilder state(kFirstGameNameWord, 0x45, 0x100);
  state.Word(0xFC, 0x11223344);
  auto console = MakeSimulator({}, state);
  EXPECT_EQ(console->ConsoleByte(0x800000FF), 0x44);
  EXPECT_EQ(console->ConsoleByte(0x80000100), 0x00);
  // A 0x100-byte image is padded to 0x400000 bytes of memory. The state written back is that
  // memory plus the 0x75C-byte header.
  EXPECT_EQ(console->SaveStateBytes().size(), 0x75Cu + 0x400000u);
}

TEST(SimulatedConsoleTest, RefusesWhatIsNoSaveStateOfEitherGame) {
  // Three refusals: a 0x700-byte block of zeroes, a state whose name word matches neither game
  // (the message says "neither"), and a missing file (the message names it).
  EXPECT_FALSE(MakeSimulatedConsole(std::vector<uint8_t>(0x700, 0), {}));
  auto unknown = MakeSimulatedConsole(SaveStateBuilder(0x41424344, 0x45, 0x100).Bytes(), {});
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.message().find("neither"), std::string::npos);
  testing::TempDir dir;
  auto missing = SimulatedConsole::Open(dir.File("missing.pj"), CartridgeForSaveState, {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.message().find("missing.pj"), std::string::npos);
}

}  // namespace
}  // namespace visograft
