// Dumps of the console's memory from an emulator's debugger or a memory viewer: exactly 4 or
// 8 MiB, in the console's byte order or as little-endian words, told apart by the memory-size
// word that the game's boot code leaves at 0x318.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

class RdramCodec : public StateCodec {
 public:
  std::string Name() const override { return "rdram"; }
  std::string Extension() const override { return "rdram"; }
  std::vector<std::string> SlotPatterns() const override { return {"*.rdram", "*.bin", "*.dmp"}; }
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  // In the console's byte order, as a debugger shows memory.
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;
};

}  // namespace visograft
