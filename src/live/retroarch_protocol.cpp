/*
 * Builds the text of RetroArch's READ_CORE_RAM and WRITE_CORE_RAM commands, and takes a reply to a
 * read apart into its address and its bytes, or the -1 that marks no memory.
 */
#include "live/retroarch_protocol.h"

#include "common/text_format.h"
#include "live/hex_digits.h"

namespace visograft {

std::string ReadCoreRamCommand(uint32_t address, uint32_t count) {
  return Format("READ_CORE_RAM %x %u\n", address, count);
}

std::string WriteCoreRamCommand(uint32_t address, std::span<const uint8_t> bytes) {
  std::string command = Format("WRITE_CORE_RAM %x", address);
  // Three characters a byte, a space and two digits, and one for the newline.
  command.reserve(command.size() + 3 * bytes.size() + 1);
  static const char kDigits[] = "0123456789ABCDEF";
  for (uint8_t byte : bytes) {
    command += ' ';
    command += kDigits[byte >> 4];
    command += kDigits[byte & 15];
  }
  command += '\n';
  return command;
}

std::optional<CoreRamReply> ParseReadCoreRamReply(std::string_view text) {
  constexpr std::string_view kName = "READ_CORE_RAM ";
  if (text.substr(0, kName.size()) != kName) return std::nullopt;
  text.remove_prefix(kName.size());
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);

  CoreRamReply reply;
  size_t digits = 0;
  uint64_t address = 0;
  for (; digits < text.size() && HexDigit(text[digits]) >= 0; ++digits) {
    address = address * 16 + uint64_t(HexDigit(text[digits]));
    // Checked after the digit is added, so a ninth digit refuses the reply and the address fits 32
    // bits.
    if (digits >= 8) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  reply.address = uint32_t(address);
  text.remove_prefix(digits);

  if (text == " -1") {
    reply.noMemory = true;
    return reply;
  }
  // Each byte is a space and two hex digits; anything else, a trailing space included, refuses the
  // whole reply, and an address with nothing after it gives no bytes.
  reply.bytes.reserve(text.size() / 3);
  while (!text.empty()) {
    if (text.size() < 3 || text[0] != ' ') return std::nullopt;
    const int high = HexDigit(text[1]), low = HexDigit(text[2]);
    if (high < 0 || low < 0) return std::nullopt;
    reply.bytes.push_back(uint8_t(high << 4 | low));
    text.remove_prefix(3);
  }
  return reply;
}

}  // namespace visograft
