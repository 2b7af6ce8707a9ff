/*
 * Handles Project 64 state files that are the state bytes themselves, with no container. PjCodec
 * claims either the older or the wider layout, chosen by wide_, and its Pack returns the new state
 * unchanged. LocateInPlace gives the memory offset, the DMEM/IMEM trailer size and the ROM header
 * offset for callers that patch a file without unpacking it. UnmarkedPjCodec accepts any file and
 * takes the older layout's fixed offsets without checking a magic word or a declared size.
 */
#include "savestate/pj_codec.h"

#include <algorithm>

#include "common/byte_order.h"
#include "savestate/pj_layout.h"
#include "savestate/state_convert.h"

namespace visograft {

bool PjCodec::Sniff(std::span<const uint8_t> head, uint64_t) const {
  // wide_ picks the one magic word this instance claims, so the pj and pj4 instances each sniff
  // only their own layout, even though LocatePjLayout accepts both.
  return head.size() >= 4 && LoadLe32(head.data()) == (wide_ ? kPj4Magic : kPjMagic);
}

Result<InPlaceLayout> PjCodec::LocateInPlace(std::span<const uint8_t> head, uint64_t fileSize,
                                             const std::string& what) const {
  auto layout = LocatePjLayout(head, what, fileSize);
  if (!layout) return Result<InPlaceLayout>::Fail(layout.message());
  // The ROM header offset and trailer size are the same for both layouts; only the memory offset
  // differs (0x75C or 0xA60).
  return InPlaceLayout{layout->memoryOffset, kPjTrailerSize, kPjRomHeaderOffset};
}

Result<UnpackedState> PjCodec::Unpack(std::span<const uint8_t> file, const HoldsGame&) const {
  using R = Result<UnpackedState>;
  auto layout = LocatePjLayout(file, "The file");
  if (!layout) return R::Fail(layout.message());
  UnpackedState unpacked;
  unpacked.codec = this;
  // The whole file is the state; the memory image is addressed within it by offset.
  unpacked.state.assign(file.begin(), file.end());
  unpacked.memoryOffset = layout->memoryOffset;
  unpacked.memorySize = layout->memorySize;
  unpacked.romHeaderOffset = kPjRomHeaderOffset;
  return unpacked;
}

Result<std::vector<uint8_t>> PjCodec::Pack(const UnpackedState&, std::span<const uint8_t> newState) const {
  return std::vector<uint8_t>(newState.begin(), newState.end());
}

Result<std::vector<uint8_t>> PjCodec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  auto pj = NormalizedPlainPj(pjBytes);
  // A failed normalization is passed on as it is, and the narrow instance returns the normalized
  // older-layout bytes unconverted.
  if (!pj || !wide_) return pj;
  return WidenToPj4(pj.value());
}

Result<UnpackedState> UnmarkedPjCodec::Unpack(std::span<const uint8_t> file, const HoldsGame&) const {
  UnpackedState unpacked;
  unpacked.codec = this;
  unpacked.state.assign(file.begin(), file.end());
  // The min keeps the offset inside the file: a 0x500-byte file gives offset 0x500 and size 0, so
  // the subtraction below cannot wrap.
  unpacked.memoryOffset = std::min(file.size(), kPjMemoryOffset);
  // The size runs to the file's end, trailer included: a file of 0x75C + 0x400000 + 0x2000 bytes
  // gives 0x402000.
  unpacked.memorySize = file.size() - unpacked.memoryOffset;
  unpacked.romHeaderOffset = kPjRomHeaderOffset;
  return unpacked;
}

Result<InPlaceLayout> UnmarkedPjCodec::LocateInPlace(std::span<const uint8_t>, uint64_t fileSize,
                                                     const std::string& what) const {
  // Only the length is checked here; the head's bytes are never looked at.
  if (fileSize < kPjMemoryOffset)
    return Result<InPlaceLayout>::Fail(what + " is too short to be a Project 64 save state: it holds " +
                                       std::to_string(fileSize) + " bytes, and the memory image starts at byte " +
                                       std::to_string(kPjMemoryOffset) + ".");
  return InPlaceLayout{kPjMemoryOffset, kPjTrailerSize, kPjRomHeaderOffset};
}

}  // namespace visograft
