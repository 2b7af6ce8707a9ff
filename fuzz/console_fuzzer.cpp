// Fuzzes the console stack from memory: the link text parser, the simulated console with its
// misbehaviours, the link (probe, handshake, nibble exchanges and the bound on a command without
// progress), the memory commands over it and the wire log.
//
// An input is a recipe:
//   byte 0: bit 0 never-answer, bit 1 byte-probe-only, bit 2 no-t, bit 3 stop-after, bit 4
//           ack-delay, bit 5 a wire log, bit 6 the console's memory written out as a save state
//   byte 1: probe-at, 1 to 4; bytes 2-3: stop-after (little-endian); byte 4: ack-delay, 0 to 255
//   byte 5: the length L of a link text, then L bytes of it
//   then up to kMaxCommands commands, each an operation byte and its operands:
//     0 read a block, 1 write a block: 2-byte address selector, 1-byte length (0 to 63), and
//       for a write that many data bytes; 2 return to the game; 3 a new job; 4 one byte
//       exchanged on the link; 5 a probe and handshake on the link
//
// Checked: a read that reports success holds exactly the console's bytes, a write that reports
// success has stored every byte of main memory it covered, and the link reports at most one
// timeout per job.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "savestate/pj_layout.h"
#include "console/console_commands.h"
#include "console/console_link.h"
#include "simulator/link_target.h"
#include "savestate/save_state.h"
#include "simulator/simulated_console.h"
#include "console/wire_log_port_io.h"

namespace {

using namespace visograft;

constexpr uint32_t kMemorySize = 0x1000;
constexpr int kMaxCommands = 6;
// A stalled exchange waits 64 reads rather than a million, a probe makes 4 attempts on each
// interface rather than 1000, and a command without progress gives up after 3000 reads plus
// its bytes' allowance, so that a run stays short and every path is reached.
constexpr ConsoleLink::Limits kLimits{64, 4, 3000};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

std::unique_ptr<SaveStateFile> State() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> made(kPjMemoryOffset + kMemorySize + 16);
    for (size_t i = 0; i < made.size(); ++i) made[i] = uint8_t(i * 131 + 7);
    return made;
  }();
  return std::move(SaveStateFile::FromBytes(bytes).value());
}

// Main memory and its uncached mirror, the start of the cartridge, and anything at all.
uint32_t AddressFrom(uint8_t low, uint8_t high) {
  const uint32_t offset = uint32_t(low | (high & 0x3F) << 8);
  switch (high >> 6) {
    case 0: return 0x80000000 | (offset % (kMemorySize + 64));
    case 1: return 0xA0000000 | (offset % (kMemorySize + 64));
    case 2: return 0xB0000000 | (offset & 0x3F);
    default: return uint32_t(offset) << 18 | low;
  }
}

bool StoresAt(const SimulatedConsole& console, uint32_t address) {
  const uint32_t segment = address & 0xE0000000;
  return (segment == 0x80000000 || segment == 0xA0000000) && (address & 0x1FFFFFFF) < console.MemorySize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint8_t flags = in.Byte();
  SimulatedConsoleOptions options;
  options.neverAnswer = flags & 0x01;
  options.probeOnByteInterfaceOnly = flags & 0x02;
  options.neverAnswerT = flags & 0x04;
  options.answerProbeAtAttempt = 1 + in.Byte() % 4;
  const uint16_t stopAfter = uint16_t(in.Byte() | in.Byte() << 8);
  if (flags & 0x08) options.stopAfterNibbles = stopAfter;
  const uint8_t delay = in.Byte();
  if (flags & 0x10) options.acknowledgeDelayReads = delay;

  std::string linkText;
  for (uint8_t length = in.Byte(); length > 0 && in.more(); --length) linkText.push_back(char(in.Byte()));
  if (auto target = ParseLinkTarget(linkText)) {
    if (target->kind == LinkTarget::Kind::Simulator && target->path.empty()) std::abort();
    if (target->kind == LinkTarget::Kind::Ppdev && target->path.empty()) std::abort();
  }

  SimulatedCartridge cartridge;
  cartridge.memorySize = kMemorySize;
  cartridge.buildBytes[0] = 0xDC;
  cartridge.buildBytes[1] = 0xBC;
  const uint8_t name[4] = {'B', 'R', 'S', 'W'};
  std::copy(std::begin(name), std::end(name), cartridge.nameBytes);
  std::unique_ptr<SimulatedConsole> console = std::move(SimulatedConsole::FromSaveState(State(), cartridge, options).value());

  std::string logText;
  std::unique_ptr<WireLogPortIo> wireLog;
  if (flags & 0x20) wireLog = WireLogPortIo::IntoText(logText, *console);
  PortIo& ports = wireLog ? static_cast<PortIo&>(*wireLog) : *console;
  int timeoutsThisJob = 0;
  ConsoleLink link(ports, [&timeoutsThisJob] { ++timeoutsThisJob; }, kLimits);
  ConsoleCommands commands(link);

  for (int command = 0; command < kMaxCommands && in.more(); ++command) {
    const uint8_t operation = in.Byte() % 6;
    switch (operation) {
      case 0:
      case 1: {
        const uint8_t low = in.Byte();
        const uint32_t address = AddressFrom(low, in.Byte());
        const uint32_t length = in.Byte() % 64;
        std::vector<uint8_t> buffer(length);
        if (operation == 0) {
          if (commands.ReadBlock(address, length, buffer.data()))
            for (uint32_t i = 0; i < length; ++i)
              if (buffer[i] != console->ConsoleByte(address + i)) std::abort();
        } else {
          for (uint8_t& byte : buffer) byte = in.Byte();
          if (commands.WriteBlock(address, length, buffer.data()))
            for (uint32_t i = 0; i < length; ++i)
              if (StoresAt(*console, address + i) && console->ConsoleByte(address + i) != buffer[i]) std::abort();
        }
        break;
      }
      case 2: (void)commands.ReturnToGame(); break;
      case 3:
        link.BeginJob();
        timeoutsThisJob = 0;
        break;
      case 4:
        link.ClearStall();
        (void)link.ExchangeByte(in.Byte());
        break;
      case 5:
        link.ClearStall();
        if (link.Connect(kAttentionByte)) link.Handshake();
        break;
    }
    if (timeoutsThisJob > 1) std::abort();
  }
  if (flags & 0x40) {
    const std::vector<uint8_t> written = console->SaveStateBytes();
    if (written.size() < kPjMemoryOffset + kMemorySize) std::abort();
  }
  if (wireLog && (!wireLog->Close() || logText.size() % 10 != 0)) std::abort();
  return 0;
}
