#include "console/console_source.h"

namespace visograft {

namespace {

// Where the link reads the cartridge: its build bytes, and the first four bytes of its name.
constexpr uint32_t kCartridgeHeaderAddress = 0xB0000000;
constexpr uint32_t kBuildOffset = 0x0E;
constexpr uint32_t kNameOffset = 0x20;

}  // namespace

Result<std::optional<RomHeader>> ConsoleSource::ReadRomHeader() {
  using R = Result<std::optional<RomHeader>>;
  RomHeader header;
  header.origin = RomHeader::Origin::Cartridge;
  // A read that did not reach the console has been reported by the link already.
  if (!console_->ReadBlock(kCartridgeHeaderAddress + kBuildOffset, 2, header.bytes.data() + kBuildOffset))
    return R::Fail("");
  if (!console_->ReadBlock(kCartridgeHeaderAddress + kNameOffset, 4, header.bytes.data() + kNameOffset))
    return R::Fail("");
  return std::optional<RomHeader>(header);
}

bool ConsoleSource::Read(uint32_t address, std::span<uint8_t> out) {
  return console_->ReadBlock(address | kCachedSegment, uint32_t(out.size()), out.data());
}

bool ConsoleSource::Write(uint32_t address, std::span<const uint8_t> bytes) {
  return console_->WriteBlock(address | kCachedSegment, uint32_t(bytes.size()), bytes.data());
}

}  // namespace visograft
