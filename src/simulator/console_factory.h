// Opens the console link named by the link's text: "ioport", "ppdev:/dev/parportN" or
// "sim:STATE.pj" (link_target.h). An empty text takes VISOGRAFT_LINK, and when that is empty too
// tries "ioport", then "ppdev:/dev/parport0".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "console/console_access.h"
#include "console/console_commands.h"
#include "console/console_link.h"
#include "simulator/simulated_console.h"

namespace visograft {

class PortIo;
class WireLogPortIo;

struct ConsoleLinkOptions {
  std::string linkText;     // from --link, or VISOGRAFT_LINK
  std::string wireLogPath;  // every port read and write, one per line; empty: no log
};

// What the opener of a link answers for: telling the user of a timeout, and what a simulated
// console's cartridge is for the game in its save state (this layer knows no game).
struct LinkHooks {
  std::function<void()> timedOut;
  CartridgeLookup cartridgeFor;
};

// The console at the end of an open link: the port backend, the optional wire log, the link
// with its state, and the memory commands over it.
class LinkedConsole : public ConsoleAccess {
 public:
  LinkedConsole(std::unique_ptr<PortIo> backend, std::unique_ptr<WireLogPortIo> wireLog, SimulatedConsole* simulator,
                std::function<void()> timedOut);
  ~LinkedConsole() override;

  bool ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) override;
  bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) override;
  bool ReturnToGame() override;
  void BeginJob() override { link_.BeginJob(); }

  ConsoleLink& link() { return link_; }
  // The simulated console when the link is "sim:"; null on real hardware.
  SimulatedConsole* simulator() { return simulator_; }
  // Ends the wire log, if any; the reason when it could not all be written.
  Status CloseWireLog();

 private:
  std::unique_ptr<PortIo> backend_;
  std::unique_ptr<WireLogPortIo> wireLog_;
  SimulatedConsole* simulator_;
  ConsoleLink link_;
  ConsoleCommands commands_;
};

// The hooks are kept for as long as the console lives. A backend that cannot be opened gives a
// message naming it and the reason.
Result<std::unique_ptr<LinkedConsole>> OpenConsoleLink(const ConsoleLinkOptions& options, LinkHooks hooks);

}  // namespace visograft
