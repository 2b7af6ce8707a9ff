// Times `running` finding an emulator: the search of the user's processes by name, and the search
// of one emulator's memory for its block and game, with the game layer's recogniser. The emulator
// is a child that names itself mupen64plus and holds the second game's sample memory, 8 MiB in
// little-endian words at an unaligned place of a larger mapping, as emulators do.
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "live/running_emulators.h"
#include "memory/memory_image.h"
#include "sample/sample_save_state.h"
#include "savestate/pj_layout.h"
#include "textures/state_game.h"

namespace {

using namespace visograft;

std::optional<std::string> NameGameOf(MemorySource& source) { return NameKnownGame(source); }

}  // namespace

int main() {
  SampleOptions options;
  options.game = GameKind::SecondGame;
  options.textures = 64;
  auto state = MakeSampleSaveState(options);
  if (!state) return 1;
  const uint8_t* image = state->data() + kPjMemoryOffset;
  const size_t size = MemoryImageSize(GameKind::SecondGame);

  int ready[2];
  if (pipe(ready) != 0) return 1;
  const pid_t emulator = fork();
  if (emulator == 0) {
    auto* mapping = static_cast<uint8_t*>(
        mmap(nullptr, size + (1 << 20), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    uint8_t* block = mapping + 0x2F0C;
    std::memcpy(block, image, size);
    const uint32_t memorySize = uint32_t(size);
    std::memcpy(block + 0x318, &memorySize, 4);  // the boot code's word, little-endian as the block
    prctl(PR_SET_NAME, "mupen64plus");
    if (write(ready[1], "r", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char byte = 0;
  if (read(ready[0], &byte, 1) != 1) return 1;

  std::vector<double> times;
  bool found = false;
  for (int run = 0; run < 9; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<RunningEmulator> running = FindRunningEmulators(NameGameOf);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    found = std::any_of(running.begin(), running.end(),
                        [&](const RunningEmulator& e) { return e.pid == emulator && e.source != nullptr; });
  }
  kill(emulator, SIGKILL);
  waitpid(emulator, nullptr, 0);
  std::sort(times.begin(), times.end());
  std::printf("running: %s the stand-in; median %.1f ms, fastest %.1f ms, slowest %.1f ms of %zu runs\n",
              found ? "found" : "did not find", times[times.size() / 2], times.front(), times.back(), times.size());
  return found ? 0 : 1;
}
