// Project 64's own layouts, read in place: the older one and the wider one of its current
// development line.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

class PjCodec : public StateCodec {
 public:
  explicit PjCodec(bool wide) : wide_(wide) {}
  std::string Name() const override { return wide_ ? "pj4" : "pj"; }
  std::string Extension() const override { return "pj"; }
  std::vector<std::string> SlotPatterns() const override { return {"*.pj", "*.pj?", "*.pj??"}; }
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;
  bool ReadsInPlace() const override { return true; }
  Result<InPlaceLayout> LocateInPlace(std::span<const uint8_t> head, uint64_t fileSize,
                                      const std::string& what) const override;

 private:
  bool wide_;
};

// A file with no kind's mark, taken for the older layout as files without a magic word always
// were: the memory image at its fixed place, the ROM header copy at 8.
class UnmarkedPjCodec : public PjCodec {
 public:
  UnmarkedPjCodec() : PjCodec(false) {}
  bool Sniff(std::span<const uint8_t>, uint64_t) const override { return true; }
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<InPlaceLayout> LocateInPlace(std::span<const uint8_t> head, uint64_t fileSize,
                                      const std::string& what) const override;
};

}  // namespace visograft
