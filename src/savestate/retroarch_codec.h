// RetroArch's states with the mupen64plus-next or parallel-n64 core: RZIP or plain, RASTATE
// blocks or the core's data bare.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

class RetroArchCodec : public StateCodec {
 public:
  std::string Name() const override { return "retroarch"; }
  std::string Extension() const override { return "state"; }
  std::vector<std::string> SlotPatterns() const override { return {"*.state", "*.state?*"}; }
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;
};

}  // namespace visograft
