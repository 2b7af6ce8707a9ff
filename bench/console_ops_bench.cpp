// Counts the port operations of a first-game console load of the sample save state over the
// simulated console, per byte of texture data moved. The protocol fixes nearly all of it: every
// word of the scan range is its own read command, and every data byte two nibble exchanges.
#include <chrono>
#include <cstdio>

#include "app/console_opening.h"
#include "app/front_end.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "gamemem/console_commands.h"
#include "gamemem/console_link.h"
#include "gamemem/simulated_console.h"
#include "sample/sample_save_state.h"
#include "textures/simulated_cartridge.h"
#include "textures/texture_layout.h"

namespace {

using namespace visograft;

class CountingPortIo : public PortIo {
 public:
  explicit CountingPortIo(PortIo& inner) : inner_(inner) {}
  uint8_t ReadPort(uint16_t port) override {
    ++reads;
    return inner_.ReadPort(port);
  }
  void WritePort(uint16_t port, uint8_t value) override {
    ++writes;
    inner_.WritePort(port, value);
  }
  uint64_t total() const { return reads + writes; }
  uint64_t reads = 0, writes = 0;

 private:
  PortIo& inner_;
};

// Sorts the port operations by the command that caused them.
class SortingConsole : public ConsoleAccess {
 public:
  SortingConsole(ConsoleAccess& inner, const CountingPortIo& ports) : inner_(inner), ports_(ports) {}
  bool ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) override {
    const uint64_t before = ports_.total();
    const bool reached = inner_.ReadBlock(address, length, buffer);
    const uint64_t used = ports_.total() - before;
    if (length == 4 && address < 0xB0000000) {
      wordOps += used;
      ++words;
    } else if (address < 0xB0000000) {
      blockOps += used;
      blockBytes += length;
      ++blocks;
    } else {
      cartridgeOps += used;
    }
    return reached;
  }
  bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) override {
    return inner_.WriteBlock(address, length, buffer);
  }
  bool ReturnToGame() override {
    const uint64_t before = ports_.total();
    const bool reached = inner_.ReturnToGame();
    returnOps += ports_.total() - before;
    return reached;
  }
  uint64_t wordOps = 0, words = 0, blockOps = 0, blockBytes = 0, blocks = 0, cartridgeOps = 0, returnOps = 0;

 private:
  ConsoleAccess& inner_;
  const CountingPortIo& ports_;
};

class QuietFrontEnd : public FrontEnd {
 public:
  std::optional<std::string> ChooseFile(const FileDialogOptions&) override { return std::nullopt; }
  void ShowMessage(const Message&) override {}
  void SetStatus(const std::string& text) override { status = text; }
  int SelectionMark() override { return -1; }
  int ListItemCount() override { return 0; }
  void RebuildTextureList() override {}
  int PullSourceMode() override { return int(GameSource::Console); }
  std::string status;
};

}  // namespace

int main() {
  auto state = MakeSampleSaveState({});
  if (!state) {
    std::fprintf(stderr, "%s\n", state.message().c_str());
    return 1;
  }
  auto simulator = MakeSimulatedConsole(state.value(), {});
  if (!simulator) {
    std::fprintf(stderr, "%s\n", simulator.message().c_str());
    return 1;
  }
  CountingPortIo ports(*simulator.value());
  QuietFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  ConsoleCommands commands(link);
  Session session;
  auto owned = std::make_unique<SortingConsole>(commands, ports);
  const SortingConsole& sorted = *owned;
  session.console = std::move(owned);
  session.ExeFolder = "/nonexistent";  // no settings file: no pause

  const auto started = std::chrono::steady_clock::now();
  const CommandOutcome outcome = LoadGameTextures(session, frontEnd);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (outcome != CommandOutcome::Done) {
    std::fprintf(stderr, "the load did not complete: %s\n", frontEnd.status.c_str());
    return 1;
  }

  uint64_t textureBytes = 0;
  for (int i = 0; i < session.TextureCount; ++i) {
    const TextureRecord& r = session.TextureTable[i];
    textureBytes += TexelBytes(TexelDepthOf(session.LoadedGame, r.format), r.width, r.height) + 2 * uint64_t(r.paletteCount);
  }
  const ScanRange range = session.lastLoad.range;
  std::printf("console load of the sample save state (first game, %d textures, scan 0x%X-0x%X)\n", session.TextureCount,
              range.start, range.end);
  std::printf("  port operations:            %llu (%llu reads, %llu writes) in %.2f s over the simulator\n",
              (unsigned long long)ports.total(), (unsigned long long)ports.reads, (unsigned long long)ports.writes, seconds);
  std::printf("  texture data moved:         %llu bytes (texels and palettes)\n", (unsigned long long)textureBytes);
  std::printf("  port operations per byte:   %.1f\n", double(ports.total()) / double(textureBytes));
  std::printf("  of which word reads:        %llu ops for %llu words (%.1f per word: the scan, bounds, texel pointers)\n",
              (unsigned long long)sorted.wordOps, (unsigned long long)sorted.words,
              double(sorted.wordOps) / double(sorted.words ? sorted.words : 1));
  std::printf("  of which block reads:       %llu ops for %llu bytes in %llu blocks (%.1f per byte)\n",
              (unsigned long long)sorted.blockOps, (unsigned long long)sorted.blockBytes, (unsigned long long)sorted.blocks,
              double(sorted.blockOps) / double(sorted.blockBytes ? sorted.blockBytes : 1));
  std::printf("  cartridge reads and return: %llu ops\n", (unsigned long long)(sorted.cartridgeOps + sorted.returnOps));
  return 0;
}
