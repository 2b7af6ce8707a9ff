// Counts the port operations of a first-game console load of the sample save state over the
// simulated console, per byte of texture data moved. The protocol fixes nearly all of it: every
// data byte costs two nibble exchanges, and the scan range is read whole, in blocks.
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/console_opening.h"
#include "app/front_end.h"
#include "app/load_textures.h"
#include "app/session.h"
#include "console/console_commands.h"
#include "console/console_link.h"
#include "console/console_source.h"
#include "simulator/simulated_console.h"
#include "sample/sample_save_state.h"
#include "simulator/simulated_cartridge.h"
#include "textures/texture_layout.h"

namespace {

using namespace visograft;

// Passes every port read and write through to the wrapped PortIo and counts each one, so that the
// difference of total() taken around a call gives the port operations that call caused.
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
  // Both are held by reference. `ports` must be the counter beneath `inner`'s link, as main sets
  // it up, or the differences taken around each call measure nothing.
  SortingConsole(ConsoleAccess& inner, const CountingPortIo& ports) : inner_(inner), ports_(ports) {}
  bool ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) override {
    const uint64_t before = ports_.total();
    const bool reached = inner_.ReadBlock(address, length, buffer);
    const uint64_t used = ports_.total() - before;
    // A 4-byte read below 0xB0000000 counts as a word. A longer read there is kept as a block. A
    // read from 0xB0000000 up is counted as cartridge. For example, 4 bytes at 0x80001000 is one
    // word, and 256 bytes at 0x80001000 is kept as a block at 0x00001000.
    if (length == 4 && address < 0xB0000000) {
      wordOps += used;
      ++words;
    } else if (address < 0xB0000000) {
      // Masking drops the top four address bits, so the same memory read through 0x80000000 or
      // 0xA0000000 gives the same address when main checks it against the scan range.
      blockReads.push_back({address & 0x0FFFFFFF, length, used});
    } else {
      cartridgeOps += used;
    }
    return reached;
  }
  // Writes get no category of their own, but their port operations still count in the
  // CountingPortIo totals.
  bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) override {
    return inner_.WriteBlock(address, length, buffer);
  }
  // Return operations are kept apart from the cartridge reads and are only added to them in the
  // final printed line.
  bool ReturnToGame() override {
    const uint64_t before = ports_.total();
    const bool reached = inner_.ReturnToGame();
    returnOps += ports_.total() - before;
    return reached;
  }
  struct BlockRead {
    uint32_t address, length;
    uint64_t ops;
  };
  std::vector<BlockRead> blockReads;
  uint64_t wordOps = 0, words = 0, cartridgeOps = 0, returnOps = 0;

 private:
  ConsoleAccess& inner_;
  const CountingPortIo& ports_;
};

// Declines every file choice, shows no faces and always chooses the console source. It keeps the
// last status text so that a load that fails can print why.
class QuietFrontEnd : public FrontEnd {
 public:
  std::optional<std::string> ChooseFile(const FileDialogOptions&) override { return std::nullopt; }
  void ShowMessage(const Message&) override {}
  void ShowStatus(const std::string& text) override { status = text; }
  int SelectedFace() override { return -1; }
  int ShownFaceCount() override { return 0; }
  void ShowFaces() override {}
  std::optional<GameSource> ChosenSource() override { return GameSource::Console; }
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
  // The link talks to the simulator only through this counter, so every port operation issued by
  // the commands is counted.
  CountingPortIo ports(*simulator.value());
  QuietFrontEnd frontEnd;
  ConsoleLink link(ports, ReportCommsTimeout(frontEnd));
  ConsoleCommands commands(link);
  Session session;
  auto owned = std::make_unique<SortingConsole>(commands, ports);
  // The reference is taken before ownership moves into the session's ConsoleSource, and it stays
  // usable for as long as `session` lives.
  const SortingConsole& sorted = *owned;
  session.source = std::make_unique<ConsoleSource>(std::move(owned));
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
    // Texel bytes plus two bytes for each palette entry, so a palette of 256 entries adds 512
    // bytes.
    textureBytes += TexelBytes(TexelDepthOf(session.LoadedGame, r.format), r.width, r.height) + 2 * uint64_t(r.paletteCount);
  }
  const ScanRange range = session.lastLoad.range;
  std::printf("console load of the sample save state (first game, %d textures, scan 0x%X-0x%X)\n", session.TextureCount,
              range.start, range.end);
  std::printf("  port operations:            %llu (%llu reads, %llu writes) in %.2f s over the simulator\n",
              (unsigned long long)ports.total(), (unsigned long long)ports.reads, (unsigned long long)ports.writes, seconds);
  std::printf("  texture data moved:         %llu bytes (texels and palettes)\n", (unsigned long long)textureBytes);
  std::printf("  port operations per byte:   %.1f\n", double(ports.total()) / double(textureBytes));
  std::printf("  of which word reads:        %llu ops for %llu words (%.1f per word: bounds, texel pointers)\n",
              (unsigned long long)sorted.wordOps, (unsigned long long)sorted.words,
              double(sorted.wordOps) / double(sorted.words ? sorted.words : 1));
  // The scan's blocks follow one another from the start of the range; texels and palettes may
  // lie anywhere.
  struct Sum {
    uint64_t ops = 0, bytes = 0, blocks = 0;
  } scanned, texture;
  // Holds the address where the next scan block must start if it is to count as part of the scan.
  uint32_t scanNext = range.start;
  for (const SortingConsole::BlockRead& read : sorted.blockReads) {
    // A block counts as scan only when it starts exactly where the previous scan block ended and
    // before range.end. With a range from 0x1000, reads at 0x1000 of 0x400 bytes and then at
    // 0x1400 are scan. A read at 0x3000 between them goes to texture and leaves scanNext
    // unchanged.
    const bool scan = read.address == scanNext && read.address < range.end;
    if (scan) scanNext += read.length;
    Sum& sum = scan ? scanned : texture;
    sum.ops += read.ops;
    sum.bytes += read.length;
    ++sum.blocks;
  }
  // The label with its colon is padded to 18 characters so that both lines line up with the ones
  // above.
  for (const auto& [name, sum] : {std::pair{"scan", scanned}, std::pair{"texel and palette", texture}})
    std::printf("  of which %-18s %llu ops for %llu bytes in %llu block reads (%.1f per byte)\n",
                (std::string(name) + ":").c_str(), (unsigned long long)sum.ops, (unsigned long long)sum.bytes,
                (unsigned long long)sum.blocks, double(sum.ops) / double(sum.bytes ? sum.bytes : 1));
  std::printf("  cartridge reads and return: %llu ops\n", (unsigned long long)(sorted.cartridgeOps + sorted.returnOps));
  return 0;
}
