// What the tests of the live sources share: a sample game's memory, the game layer's recogniser
// over any memory source, and the stand-in emulator process holding that memory.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "savestate/pj_layout.h"
#include "live/live_source.h"
#include "memory/memory_image.h"
#include "sample/sample_save_state.h"
#include "savestate/save_state.h"
#include "support/temp_dir.h"
#include "textures/state_game.h"

extern char** environ;

namespace visograft::testing {

// The second game's sample memory as a Project 64 state holds it: 8 MiB of little-endian words.
inline const std::vector<uint8_t>& SampleImage() {
  static const std::vector<uint8_t> image = [] {
    SampleOptions options;
    options.game = GameKind::SecondGame;
    options.textures = 64;
    auto state = MakeSampleSaveState(options);
    if (!state) throw std::runtime_error(state.message());
    const auto begin = state->begin() + kPjMemoryOffset;
    return std::vector<uint8_t>(begin, begin + MemoryImageSize(GameKind::SecondGame));
  }();
  return image;
}

// The game layer's judgement of any source: its memory read whole and looked at as a save
// state's image is.
inline NameGame GameRecogniser() {
  return [](MemorySource& source) -> std::optional<std::string> {
    return NameKnownGame(source);
  };
}

// A recogniser that knows only the sample, by the first 4 KiB of its table: for the tests whose
// point is not the game layer, over sources that move memory slowly.
inline NameGame SampleRecogniser() {
  return [](MemorySource& source) -> std::optional<std::string> {
    std::vector<uint8_t> got(4096), expected(4096);
    CopyFromImage(SampleImage(), WordOrder::LittleEndianWords, kSecondGameScanStart, expected);
    if (!source.Read(kSecondGameScanStart, got) || got != expected) return std::nullopt;
    return std::string("the sample");
  };
}

inline constexpr uint32_t kSizeWordAddress = 0x318;

// The sample image as the stand-in holds it once booted: the memory size at 0x318.
inline std::vector<uint8_t> BootedImage() {
  std::vector<uint8_t> image = SampleImage();
  const uint32_t size = uint32_t(image.size());
  for (int i = 0; i < 4; ++i) image[kSizeWordAddress + size_t(i)] = uint8_t(size >> (8 * i));
  return image;
}

// The stand-in emulator (standin_emulator.cpp) as a child process, under a name of the test's
// choosing, holding image (little-endian words), ended when the test is done with it.
class StandIn {
 public:
  explicit StandIn(std::vector<std::string> options = {}, const std::string& name = "standin_emulator",
                   const std::vector<uint8_t>& image = SampleImage()) {
    WriteBytes(dir_.File("image.bin"), image);
    std::filesystem::create_symlink(VISOGRAFT_STANDIN_PATH, dir_.path() / name);
    const std::string program = (dir_.path() / name).string();
    std::vector<std::string> arguments = {program, dir_.File("image.bin")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
    if (spawned != 0) throw std::runtime_error("cannot start the stand-in");
    const std::string ready = ReadLine();
    unsigned long long address = 0;
    size_t size = 0;
    if (std::sscanf(ready.c_str(), "ready 0x%llx %zu", &address, &size) != 2)
      throw std::runtime_error("the stand-in did not start: " + ready);
    blockAddress_ = address;
  }
  ~StandIn() { End(); }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Ends the stand-in: it leaves when its input ends, or is killed after five seconds.
  void End() {
    if (pid_ < 0) return;
    ::close(toChild_);
    ::close(fromChild_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
  }

  pid_t pid() const { return pid_; }
  uint64_t blockAddress() const { return blockAddress_; }
  // The block's bytes as the stand-in holds them, written out by the stand-in itself.
  std::vector<uint8_t> Dump() {
    const std::string path = dir_.File("dump.bin");
    const std::string command = "dump " + path + "\n";
    if (::write(toChild_, command.data(), command.size()) != ssize_t(command.size())) throw std::runtime_error("write");
    if (ReadLine() != "dumped") throw std::runtime_error("the stand-in did not dump its memory");
    return ReadBytes(path);
  }
  // A hash of every byte the stand-in mapped outside the block: the same as long as nothing
  // outside it was written.
  std::string OthersHash() {
    if (::write(toChild_, "others\n", 7) != 7) throw std::runtime_error("write");
    const std::string answer = ReadLine();
    if (answer.rfind("others ", 0) != 0) throw std::runtime_error("the stand-in did not hash its memory");
    return answer.substr(7);
  }

 private:
  // A line from the stand-in, waiting at most ten seconds for it.
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      pollfd ready{fromChild_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) return line;
      char c = 0;
      if (::read(fromChild_, &c, 1) != 1) return line;
      if (c == '\n') return line;
      line += c;
    }
  }

  TempDir dir_;
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  uint64_t blockAddress_ = 0;
};

}  // namespace visograft::testing
