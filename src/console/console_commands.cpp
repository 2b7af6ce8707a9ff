/*
 * Runs each memory command as one conversation on the link. StartBlockCommand clears an ordinary
 * stall, opens the command's bound sized to its data, probes, handshakes and sends command,
 * address and length. The data then moves one exchange per byte, checked for a stall after each,
 * and FinishBlockCommand clocks the trailer and sends the return.
 */
#include "console/console_commands.h"

#include "console/console_link.h"

namespace visograft {

bool ConsoleCommands::StartBlockCommand(uint8_t command, uint32_t address, uint32_t length) {
  // ClearStall keeps the stall only when the link has given up for the job, so a command after an
  // ordinary stall gets a fresh try.
  link_.ClearStall();
  link_.BeginCommand(length);
  if (!link_.Connect(kAttentionByte)) return false;
  link_.Handshake();
  link_.ExchangeByte(command);
  link_.SendWord32(address);
  link_.SendWord32(length);
  return !link_.Stalled();
}

bool ConsoleCommands::FinishBlockCommand() {
  for (int i = 0; i < kTrailerBytes; ++i) link_.ExchangeByte(0);
  if (link_.Stalled()) return false;
  link_.BeginCommand(0);  // the data has moved: that was progress
  SendReturn();           // a return that fails changes nothing about that
  return true;
}

bool ConsoleCommands::ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) {
  if (!StartBlockCommand(kReadBlockCommand, address, length)) return false;
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t byte = link_.ExchangeByte(0);
    if (link_.Stalled()) return false;
    buffer[i] = byte;
  }
  return FinishBlockCommand();
}

bool ConsoleCommands::WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) {
  if (!StartBlockCommand(kWriteBlockCommand, address, length)) return false;
  for (uint32_t i = 0; i < length; ++i) {
    link_.ExchangeByte(buffer[i]);
    if (link_.Stalled()) return false;
  }
  return FinishBlockCommand();
}

bool ConsoleCommands::SendReturn() {
  if (!link_.Connect(kAttentionByte)) return false;
  link_.Handshake();
  link_.ExchangeByte(kReturnToGameCommand);
  return !link_.Stalled();
}

bool ConsoleCommands::ReturnToGame() {
  link_.ClearStall();
  link_.BeginCommand(0);
  return SendReturn();
}

}  // namespace visograft
