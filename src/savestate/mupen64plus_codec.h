// mupen64plus's states: one gzip stream around the M64+SAVE layout.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

// Codec for mupen64plus's gzip-wrapped states; every method but the name, extension and slot
// patterns is defined out of line.
class Mupen64PlusCodec : public StateCodec {
 public:
  std::string Name() const override { return "mupen64plus"; }
  std::string Extension() const override { return "st0"; }
  // One character after "st" matches slot files such as "game.st0" to "game.st9", while new files
  // get "st0".
  std::vector<std::string> SlotPatterns() const override { return {"*.st?"}; }
  // The file size is ignored: any head beginning with the gzip magic is claimed.
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;
};

}  // namespace visograft
