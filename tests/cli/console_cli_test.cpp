// visograft-cli with the console as SOURCE, over the simulated console.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "common/text_format.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace visograft {
namespace {

using testing::TempDir;

struct ToolRun {
  int exit = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = testing::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

ToolRun RunTool(const TempDir&, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
  testing::ProcessResult run = testing::RunCli(arguments, environment);
  return {run.exitCode, run.out, run.err};
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class ConsoleCliTest : public ::testing::Test {
 protected:
  std::string Sample(const std::vector<std::string>& options, const std::string& name = "state.pj") {
    std::vector<std::string> arguments = {"sample", "-o", dir.File(name)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    EXPECT_EQ(RunTool(dir, arguments).exit, 0);
    return dir.File(name);
  }
  TempDir dir;
};

TEST_F(ConsoleCliTest, ConsoleSourceListsTheSameTexturesAsTheSaveState) {
  const std::string state = Sample({});
  const ToolRun fromFile = RunTool(dir, {"list", state});
  ASSERT_EQ(fromFile.exit, 0) << fromFile.err;
  const ToolRun fromConsole = RunTool(dir, {"--link", "sim:" + state, "list", "console"});
  ASSERT_EQ(fromConsole.exit, 0) << fromConsole.err;
  EXPECT_EQ(fromConsole.out, fromFile.out);
  EXPECT_EQ(Occurrences(fromFile.out, "\n"), 23u);
}

TEST_F(ConsoleCliTest, InfoAndExtractOverTheLinkNamedInTheEnvironment) {
  const std::string state = Sample({"--build", "P", "--textures", "3"});
  const ToolRun fromFile = RunTool(dir, {"info", state});
  const ToolRun info = RunTool(dir, {"info", "console"}, {"VISOGRAFT_LINK=sim:" + state});
  ASSERT_EQ(info.exit, 0) << info.err;
  // A console has no file format: its info stops before that line.
  EXPECT_EQ(info.out + "format: pj\n", fromFile.out);
  EXPECT_NE(info.out.find("build: P"), std::string::npos);

  const ToolRun extract = RunTool(dir, {"extract", "console", "-o", dir.File("faces")}, {"VISOGRAFT_LINK=sim:" + state});
  ASSERT_EQ(extract.exit, 0) << extract.err;
  EXPECT_EQ(extract.out, "3 Textures Found.\n");
  ASSERT_EQ(RunTool(dir, {"extract", state, "-o", dir.File("file-faces")}).exit, 0);
  for (const char* face : {"face-0000.bmp", "face-0002.bmp"})
    EXPECT_EQ(testing::ReadBytes(dir.File(std::string("faces/") + face)),
              testing::ReadBytes(dir.File(std::string("file-faces/") + face)));

  // --link wins over the environment.
  const ToolRun overridden = RunTool(dir, {"--link", "sim:" + state, "info", "console"}, {"VISOGRAFT_LINK=ioport"});
  EXPECT_EQ(overridden.exit, 0) << overridden.err;
}

TEST_F(ConsoleCliTest, WireLogHasOneLinePerPortOperation) {
  const std::string state = Sample({"--textures", "1"});
  const std::string log = dir.File("wire.log");
  const ToolRun run = RunTool(dir, {"--link", "sim:" + state, "--wire-log", log, "info", "console"});
  ASSERT_EQ(run.exit, 0) << run.err;
  std::istringstream lines(ReadText(log));
  std::string line;
  std::vector<std::string> all;
  const std::regex shape("[RW] [0-9A-F]{4} [0-9A-F]{2}");
  while (std::getline(lines, line)) {
    ASSERT_TRUE(std::regex_match(line, shape)) << line;
    all.push_back(line);
  }
  // The first probe, answered at once: the attention byte, then nibbles 0 and 3.
  ASSERT_GE(all.size(), 11u);
  const std::vector<std::string> probe = {"W 0378 03", "W 0378 10", "R 0379 E8", "R 0379 E8", "W 0378 00", "R 0379 E0",
                                          "W 0378 13", "R 0379 F8", "R 0379 F8", "W 0378 00", "R 0379 F0"};
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 11), probe);
}

TEST_F(ConsoleCliTest, SimOutWritesTheConsoleMemoryAsASaveState) {
  const std::string state = Sample({"--textures", "1"});
  const std::string out = dir.File("after.pj");
  const ToolRun run = RunTool(dir, {"--link", "sim:" + state, "--sim-out", out, "info", "console"});
  ASSERT_EQ(run.exit, 0) << run.err;
  // Reading changes nothing in the console: the copy is the state it started from.
  EXPECT_EQ(testing::ReadBytes(out), testing::ReadBytes(state));
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.path().filename().string().rfind("after.pj", 0) == 0;
  EXPECT_EQ(files, 1u);  // no temporary left beside it
}

TEST_F(ConsoleCliTest, ReplacingOnTheConsoleChangesItsMemoryAsANewSaveStateWould) {
  // Records 1 and 12 have the same shape (32 x 32, 8 bits) but different faces.
  const std::string state = Sample({"--textures", "13"});
  ASSERT_EQ(RunTool(dir, {"extract", state, "-o", dir.File("faces")}).exit, 0);
  const std::string face = dir.File("faces/face-0012.bmp");

  const ToolRun emulator = RunTool(dir, {"replace", state, "1=" + face, "-o", dir.File("emulator.pj")});
  ASSERT_EQ(emulator.exit, 0) << emulator.err;
  EXPECT_EQ(emulator.out, "Heads changed successfully!\n");
  const ToolRun console =
      RunTool(dir, {"--link", "sim:" + state, "--sim-out", dir.File("console.pj"), "replace", "console", "1=" + face});
  ASSERT_EQ(console.exit, 0) << console.err;
  // The load's status, then whether every texture arrived.
  EXPECT_EQ(console.out, "13 Textures Found.\n1 of 1 textures reached the console.\n");

  const std::vector<uint8_t> written = testing::ReadBytes(dir.File("emulator.pj"));
  EXPECT_NE(written, testing::ReadBytes(state));
  EXPECT_EQ(testing::ReadBytes(dir.File("console.pj")), written);
  // And the replaced record now holds the other face.
  ASSERT_EQ(RunTool(dir, {"extract", dir.File("console.pj"), "-o", dir.File("after")}).exit, 0);
  EXPECT_EQ(testing::ReadBytes(dir.File("after/face-0001.bmp")), testing::ReadBytes(face));
}

TEST_F(ConsoleCliTest, ConsoleLostDuringTheWriteSaysSoOnceAndWhatDidNotArrive) {
  const std::string state = Sample({"--textures", "13"});
  ASSERT_EQ(RunTool(dir, {"extract", state, "-o", dir.File("faces")}).exit, 0);
  // Every offer of a console that answers everything is answered: the load's nibbles are the
  // offers in its wire log.
  const ToolRun load = RunTool(dir, {"--link", "sim:" + state, "--wire-log", dir.File("load.log"), "info", "console"});
  ASSERT_EQ(load.exit, 0) << load.err;
  const size_t loadNibbles = Occurrences(ReadText(dir.File("load.log")), "W 0378 1");
  ASSERT_GT(loadNibbles, 0u);
  std::filesystem::remove(dir.File("load.log"));

  // The console stops inside the first texture's texels: nothing more is tried after the palette.
  std::vector<std::string> arguments = {"--link", "sim,stop-after=" + std::to_string(loadNibbles + 100) + ":" + state,
                                        "replace", "console"};
  for (int record : {1, 3, 5, 7}) arguments.push_back(Format("%d=", record) + dir.File(Format("faces/face-%04d.bmp", record)));
  const ToolRun run = RunTool(dir, arguments);
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Occurrences(run.err, "Comms Timeout!"), 1u) << run.err;
  const std::string tail = "Visograft: These textures were not sent to the console: 1, 3, 5, 7.\n"
                           "Visograft: 0 of 4 textures reached the console.\n";
  ASSERT_GE(run.err.size(), tail.size());
  EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail) << run.err;
}

TEST_F(ConsoleCliTest, LongConsoleLoadShowsOneProgressLineUpdatedInPlace) {
  // The settings file lies beside the executable: a copy of the tool in a folder of its own
  // pauses a second before textures 0 and 7, so the load runs past the progress line's delay.
  const std::string tool = dir.File("visograft-cli");
  std::filesystem::copy_file(VISOGRAFT_CLI_PATH, tool);
  const std::string settings = "[COMMS]\nSleep=1000";
  testing::WriteBytes(dir.File("quillface.ini"), {settings.begin(), settings.end()});
  const std::string state = Sample({"--textures", "8"});
  const testing::ProcessResult run =
      testing::RunProcess(tool, {"--link", "sim:" + state, "info", "console"}, {"VISOGRAFT_LINK"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("textures: 8\n"), std::string::npos);
  EXPECT_GE(Occurrences(run.err, "\rReading the console: "), 1u) << run.err;
  EXPECT_NE(run.err.find("\rReading the console: 100% of the range, 8 textures found\n"), std::string::npos) << run.err;
  // Each message still stands on a line of its own, and the progress line is ended.
  EXPECT_EQ(Occurrences(run.err, "Visograft: 1000\n"), 2u);
  for (size_t at = run.err.find("Visograft:"); at != std::string::npos; at = run.err.find("Visograft:", at + 1))
    EXPECT_TRUE(at == 0 || run.err[at - 1] == '\n') << run.err;
  EXPECT_EQ(run.err.back(), '\n');
  // Two value boxes and the end of the progress line; on a slow machine the line may already show
  // before the second box, which then ends it first.
  const size_t lines = Occurrences(run.err, "\n");
  EXPECT_TRUE(lines == 3u || lines == 4u) << run.err;
}

TEST_F(ConsoleCliTest, SilentConsoleEndsWithCommsTimeout) {
  const std::string state = Sample({"--textures", "1"});
  const ToolRun run = RunTool(dir, {"--link", "sim,never-answer:" + state, "list", "console"});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Occurrences(run.err, "Visograft: Comms Timeout!\n"), 1u);
}

TEST_F(ConsoleCliTest, ConsoleLostMidLoadFailsAfterOneTimeout) {
  const std::string state = Sample({});
  const ToolRun run = RunTool(dir, {"--link", "sim,stop-after=400000:" + state, "info", "console"});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Occurrences(run.err, "Comms Timeout!"), 1u);
  EXPECT_EQ(Occurrences(run.err, "Failed to return"), 0u);
}

TEST_F(ConsoleCliTest, SlowConsolesEndWithinTheBound) {
  const std::string state = Sample({});
  // Too slow for any block: one timeout, and the command ends.
  for (const char* slow : {"ack-delay=10000", "ack-delay=999999"}) {
    const ToolRun run = RunTool(dir, {"--link", std::string("sim,") + slow + ":" + state, "info", "console"});
    EXPECT_EQ(run.exit, 1) << slow;
    EXPECT_EQ(run.out, "") << slow;
    EXPECT_EQ(Occurrences(run.err, "Comms Timeout!"), 1u) << slow << run.err;
  }
  // A console found only at the 999th probe of every command is slow but gets there.
  const ToolRun late = RunTool(dir, {"--link", "sim,probe-at=999:" + state, "info", "console"});
  EXPECT_EQ(late.exit, 0) << late.err;
  EXPECT_NE(late.out.find("textures: 22\n"), std::string::npos);
  EXPECT_EQ(Occurrences(late.err, "Comms Timeout!"), 0u);
}

TEST_F(ConsoleCliTest, CartridgeOfAnotherGameIsRefused) {
  const std::string state = Sample({"--game", "second", "--textures", "0"});
  const ToolRun run = RunTool(dir, {"--link", "sim:" + state, "info", "console"});
  EXPECT_EQ(run.exit, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("400000 200000"), std::string::npos);
}

TEST_F(ConsoleCliTest, LinkThatCannotBeOpenedIsNamedWithTheReason) {
  const ToolRun device = RunTool(dir, {"--link", "ppdev:" + dir.File("parport7"), "info", "console"});
  EXPECT_EQ(device.exit, 1);
  EXPECT_EQ(device.out, "");
  EXPECT_NE(device.err.find("ppdev:" + dir.File("parport7")), std::string::npos) << device.err;
  EXPECT_NE(device.err.find("No such file or directory"), std::string::npos) << device.err;

  const ToolRun state = RunTool(dir, {"--link", "sim:" + dir.File("none.pj"), "list", "console"});
  EXPECT_EQ(state.exit, 1);
  EXPECT_NE(state.err.find("sim:" + dir.File("none.pj")), std::string::npos) << state.err;
}

TEST_F(ConsoleCliTest, UsageErrors) {
  const std::string state = Sample({"--textures", "1"});
  const std::vector<std::vector<std::string>> cases = {
      {"--link", "serial:/dev/ttyS0", "info", "console"},
      {"--link", "sim,sometimes:" + state, "info", "console"},
      {"--link", "ioport", "--sim-out", dir.File("x.pj"), "info", "console"},
      {"--wire-log", dir.File("w.log"), "info", state},
      {"--link", "sim:" + state, "--sim-out", dir.File("x.pj"), "list", state},
  };
  for (const auto& arguments : cases) {
    const ToolRun run = RunTool(dir, arguments);
    EXPECT_EQ(run.exit, 2) << arguments[1] << " " << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.pj")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("w.log")));
}

}  // namespace
}  // namespace visograft
