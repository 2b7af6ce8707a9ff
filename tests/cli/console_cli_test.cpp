// visograft-cli with the console as SOURCE, over the simulated console.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "support/temp_dir.h"

extern char** environ;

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

// Runs the tool of this build with the given arguments and environment changes ("NAME=VALUE"
// sets, "NAME" alone removes).
ToolRun RunTool(const TempDir& dir, const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> words = {VISOGRAFT_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "VISOGRAFT_LINK";  // never inherited: each test says what it wants
    for (const std::string& change : environment) replaced |= change.substr(0, change.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& change : environment)
    if (change.find('=') != std::string::npos) env.push_back(change);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string outPath = dir.File("stdout.txt"), errPath = dir.File("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exit = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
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
  EXPECT_EQ(info.out, fromFile.out);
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
