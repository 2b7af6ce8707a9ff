// Finding the emulators a user runs: by program name only, each with its game or the reason it
// has none, the one holding a game chosen and several named; and starting an emulator that this
// program may read later.
#include "live/running_emulators.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "live/launch_emulator.h"
#include "live/live_source_word.h"
#include "live_fixture.h"

namespace visograft {
namespace {

using testing::GameRecogniser;
using testing::StandIn;

// Returns a pointer into running, or nullptr when the search did not list pid; the pointer is
// valid only while running is unchanged.
const RunningEmulator* Find(const std::vector<RunningEmulator>& running, pid_t pid) {
  for (const RunningEmulator& emulator : running)
    if (emulator.pid == pid) return &emulator;
  return nullptr;
}

// Each case gives a program's name and what it was started as. Names that only begin with a known
// one, such as aresx and mupen64plus2, get no label. Under Wine, the preload program is known by
// what it was started as.
TEST(RunningEmulators, KnownByTheirProgramsNames) {
  struct Case {
    const char* name;
    const char* startedAs;
    std::optional<std::string> label;
  } cases[] = {
      {"mupen64plus", "mupen64plus", "mupen64plus"},
      {"mupen64plus-gui", "", "mupen64plus"},
      {"RMG", "RMG", "Rosalie's Mupen GUI"},
      {"simple64-gui", "", "simple64"},
      {"gopher64", "", "gopher64"},
      {"ares", "", "ares"},
      {"retroarch", "", "RetroArch"},
      {"Project64.exe", "", "Project 64 under Wine"},
      {"wine64-preload", "project64.exe", "Project 64 under Wine"},
      {"aresx", "aresx", std::nullopt},
      {"mupen64plus2", "", std::nullopt},
      {"bash", "bash", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KnownEmulatorFor(c.name, c.startedAs), c.label) << c.name;
}

TEST(RunningEmulators, FindsOnlyKnownProgramsAndChoosesTheOneWithAGame) {
  StandIn mupen({}, "mupen64plus");
  StandIn unknown({}, "notanemulator");
  StandIn empty({"--no-size-word"}, "ares");
  std::vector<RunningEmulator> running = FindRunningEmulators(GameRecogniser());

  const RunningEmulator* found = Find(running, mupen.pid());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->label, "mupen64plus");
  ASSERT_NE(found->source, nullptr) << found->refusal;
  EXPECT_EQ(found->source->gameName(), "second game");
  // The line reads "pid N label (game name)".
  EXPECT_EQ(found->Line(), "pid " + std::to_string(mupen.pid()) + " mupen64plus (second game)");
  // A program of another name is never looked into, whatever it holds.
  EXPECT_EQ(Find(running, unknown.pid()), nullptr);
  const RunningEmulator* without = Find(running, empty.pid());
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->source, nullptr);
  EXPECT_NE(without->refusal.find("no game this program knows"), std::string::npos) << without->refusal;

  auto source = OpenLiveSource("running", GameRecogniser());
  ASSERT_TRUE(source) << source.message();
  EXPECT_EQ(source.value()->Describe(), "pid " + std::to_string(mupen.pid()) + " (mupen64plus)");
}

// Two emulators holding a game make "running" refuse. The message must list each one's line and
// point to the pid:<PID> form.
TEST(RunningEmulators, NamesEveryOneWhenSeveralHoldAGame) {
  StandIn mupen({}, "mupen64plus");
  StandIn rmg({}, "RMG");
  auto source = OpenLiveSource("running", GameRecogniser());
  ASSERT_FALSE(source);
  EXPECT_NE(source.message().find("Several emulators hold a game"), std::string::npos) << source.message();
  EXPECT_NE(source.message().find("pid " + std::to_string(mupen.pid()) + " mupen64plus (second game)"),
            std::string::npos)
      << source.message();
  EXPECT_NE(source.message().find("pid " + std::to_string(rmg.pid()) + " Rosalie's Mupen GUI (second game)"),
            std::string::npos)
      << source.message();
  EXPECT_NE(source.message().find("pid:<PID>"), std::string::npos);

  // An empty list must give a message that names the emulators this program knows.
  auto none = ChooseRunningEmulator({});
  ASSERT_FALSE(none);
  EXPECT_NE(none.message().find("No emulator this program knows is running as you"), std::string::npos);
  EXPECT_NE(none.message().find("Project 64 under Wine"), std::string::npos);
}

TEST(LaunchEmulator, StartsAnEmulatorThatCanBeReadLater) {
  testing::TempDir dir;
  testing::WriteBytes(dir.File("image.bin"), testing::SampleImage());
  auto pid = LaunchEmulator({VISOGRAFT_STANDIN_PATH, dir.File("image.bin"), "--linger", "60"});
  ASSERT_TRUE(pid) << pid.message();
  // It is ready once its memory holds the game; until then the search finds none.
  Result<std::unique_ptr<ProcessMemorySource>> source = Result<std::unique_ptr<ProcessMemorySource>>::Fail("not yet");
  // Polls up to 100 times, 100 ms apart (about 10 seconds), because the launched process needs
  // time before its memory holds the game.
  for (int tries = 0; tries < 100 && !source; ++tries) {
    source = ProcessMemorySource::Open(pid.value(), GameRecogniser());
    if (!source) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(pid.value(), SIGKILL);
  ASSERT_TRUE(source) << source.message();
  EXPECT_EQ(source.value()->gameName(), "second game");

  auto missing = LaunchEmulator({"/nonexistent/emulator", "game.z64"});
  ASSERT_FALSE(missing);
  // A failed start gives the path and the system's error text, ending with a period. An empty
  // argument list is refused as well.
  EXPECT_EQ(missing.message(), "Cannot start /nonexistent/emulator: No such file or directory.");
  EXPECT_FALSE(LaunchEmulator({}));
}

}  // namespace
}  // namespace visograft
