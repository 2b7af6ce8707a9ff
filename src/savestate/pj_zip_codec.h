// Project 64's zipped states (its default): the entry that starts with one of its magic words
// holds the state; every other entry is carried along as it was.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

class PjZipCodec : public StateCodec {
 public:
  // wide: the codec of zips holding the wider layout. Either unpacks a zip of both layouts and
  // names the codec of the layout it found.
  PjZipCodec(bool wide, const StateCodec* narrowSibling, const StateCodec* wideSibling)
      : wide_(wide), narrow_(narrowSibling), wideSibling_(wideSibling) {}
  std::string Name() const override { return wide_ ? "pj4.zip" : "pj.zip"; }
  std::string Extension() const override { return "pj.zip"; }
  std::vector<std::string> SlotPatterns() const override { return {"*.zip"}; }
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;

 private:
  bool wide_;
  const StateCodec* narrow_;
  const StateCodec* wideSibling_;
};

}  // namespace visograft
