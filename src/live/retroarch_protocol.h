// RetroArch's network commands for a core's memory, as its command.c has them. A command is one
// UDP datagram of text; RetroArch reads at most 2047 bytes of one (1023 in older versions) and
// takes each line as a command.
//   READ_CORE_RAM <hex address> <decimal count>
//     answers "READ_CORE_RAM <hex address> XX XX ...\n", or "READ_CORE_RAM <hex address> -1\n"
//     when the address has no memory; a command it cannot read is not answered.
//   WRITE_CORE_RAM <hex address> XX XX ...
//     is never answered.
// For an N64 core the address is the offset in the console's memory, and the bytes come as the
// core keeps them, in little-endian words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace visograft {

// Bytes of a write in one datagram: three characters each, so that with the command's name and
// address a datagram stays well inside the 1023 bytes the oldest versions read.
inline constexpr size_t kWriteBytesPerDatagram = 256;

std::string ReadCoreRamCommand(uint32_t address, uint32_t count);
// Never with a space at the end: RetroArch's loop over the bytes would not end on one.
std::string WriteCoreRamCommand(uint32_t address, std::span<const uint8_t> bytes);

struct CoreRamReply {
  uint32_t address = 0;
  bool noMemory = false;  // the answer was -1
  std::vector<uint8_t> bytes;
};

// An answer to READ_CORE_RAM, exactly as RetroArch writes one; nothing for any other text.
std::optional<CoreRamReply> ParseReadCoreRamReply(std::string_view datagram);

}  // namespace visograft
