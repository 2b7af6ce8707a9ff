// ares's save states (.bs1 ... .bs9): its serializer's bytes as they are, a header of signature,
// flag, version text and description, then the system's parts one after another. RDRAM lies
// raw among them, after the cartridge's and the controller paks' memories, so its place differs
// from game to game and is found by content.
#pragma once

#include "savestate/state_codec.h"

namespace visograft {

inline constexpr uint32_t kAresSignature = 0x31545342;  // "BST1", stored little-endian
inline constexpr size_t kAresVersionOffset = 5;
inline constexpr size_t kAresVersionSize = 16;
inline constexpr size_t kAresHeaderSize = 533;  // signature, flag, version, 512-byte description

class AresCodec : public StateCodec {
 public:
  // limit: the largest file read; tests and the fuzzer give less.
  explicit AresCodec(size_t limit = kMaxUnpackedStateBytes) : limit_(limit) {}

  std::string Name() const override { return "ares"; }
  std::string Extension() const override { return "bs1"; }
  std::vector<std::string> SlotPatterns() const override { return {"*.bs?"}; }
  bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const override;
  Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const override;
  Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const override;
  Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const override;

 private:
  size_t limit_;
};

}  // namespace visograft
