// The save states of Rosalie's Mupen GUI 2.x: one gzip stream around the M64+SAVE layout of its
// mupen64plus fork, version 0x00020000, which keeps the length of the 1.x layout and puts the
// RSP state after the 1.x fields in its 4 KiB of extra state. Upstream mupen64plus refuses it,
// and it refuses upstream's 1.x states.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

class RmgCodec : public StateCodec {
 public:
  // limit: what the gzip may inflate to; tests and the fuzzer give less.
  explicit RmgCodec(size_t limit = kMaxUnpackedStateBytes) : limit_(limit) {}

  std::string Name() const override { return "rmg"; }
  std::string Extension() const override { return "st0"; }
  std::vector<std::string> SlotPatterns() const override { return {"*.st?"}; }
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;

 private:
  size_t limit_;
};

}  // namespace visograft
