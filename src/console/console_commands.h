// The console's memory commands over the link: read a block, write a block, return to the
// game. Each is a whole conversation: probe, handshake, command, data, eight trailer bytes, and
// a second probe and handshake with the return command.
#pragma once

#include <cstdint>

#include "console/console_access.h"

namespace visograft {

class ConsoleLink;

inline constexpr uint8_t kReadBlockCommand = 1;
inline constexpr uint8_t kWriteBlockCommand = 2;
inline constexpr uint8_t kReturnToGameCommand = 100;
inline constexpr int kTrailerBytes = 8;

class ConsoleCommands : public ConsoleAccess {
 public:
  explicit ConsoleCommands(ConsoleLink& link) : link_(link) {}

  // False when the console was not found, or stopped answering before the data had moved;
  // a read keeps in the buffer the bytes received until then. The return that closes a block
  // command is not looked at.
  bool ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) override;
  bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) override;
  bool ReturnToGame() override;

 private:
  // Probe, handshake, command byte and operands; false when the console did not take them.
  bool StartBlockCommand(uint8_t command, uint32_t address, uint32_t length);
  bool FinishBlockCommand();
  bool SendReturn();

  ConsoleLink& link_;
};

}  // namespace visograft
