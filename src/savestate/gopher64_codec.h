// gopher64's save states (<name>-<sha256>.state0 ... 9): a zip of the entries device, saves,
// rdp_state and ra_state, each compressed with zstd (method 93). device is the emulator's state
// serialized with postcard, in which RDRAM is a byte vector: its length as a LEB128 varint, then
// the bytes, as little-endian words. What comes before it varies, so it is found by content.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

class Gopher64Codec : public StateCodec {
 public:
  // limit: what all entries together may inflate to; tests and the fuzzer give less.
  explicit Gopher64Codec(size_t limit = kMaxUnpackedStateBytes) : limit_(limit) {}

  std::string Name() const override { return "gopher64"; }
  std::string Extension() const override { return "state0"; }
  std::vector<std::string> SlotPatterns() const override { return {"*.state?"}; }
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;

 private:
  size_t limit_;
};

}  // namespace visograft
