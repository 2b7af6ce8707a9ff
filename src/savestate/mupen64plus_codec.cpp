/*
 * Reads and writes mupen64plus save states held in a single gzip stream. Unpack inflates the
 * stream up to the unpacked-size cap and keeps the parsed gzip header as the carried container. It
 * then locates the M64+SAVE layout inside the inflated bytes to set the memory offset, the fixed
 * memory size and the ROM MD5. Pack needs that carried header back to re-wrap new state bytes,
 * while FromPlainPj builds a whole file from a Project 64 state with a fresh header.
 */
#include "savestate/mupen64plus_codec.h"

#include "savestate/gzip_state.h"
#include "savestate/m64p_layout.h"
#include "savestate/state_container.h"
#include "savestate/state_convert.h"

namespace visograft {

bool Mupen64PlusCodec::Sniff(std::span<const uint8_t> head, uint64_t) const { return HasGzipMagic(head); }

Result<UnpackedState> Mupen64PlusCodec::Unpack(std::span<const uint8_t> file, const HoldsGame&) const {
  using R = Result<UnpackedState>;
  auto header = std::make_shared<GzipContainer>();
  auto content = ReadGzipState(file, kMaxUnpackedStateBytes, header.get());
  if (!content) return R::Fail(content.message());
  UnpackedState unpacked;
  unpacked.codec = this;
  unpacked.state = std::move(content.value());
  // The quoted phrase names the inflated bytes in any message LocateM64pLayout returns.
  auto layout = LocateM64pLayout(unpacked.state, "The gzip file's content");
  if (!layout) return R::Fail(layout.message());
  unpacked.memoryOffset = layout->memoryOffset;
  unpacked.memorySize = kM64pMemorySize;
  unpacked.romMd5 = layout->romMd5;
  unpacked.carried = std::move(header);
  return unpacked;
}

Result<std::vector<uint8_t>> Mupen64PlusCodec::Pack(const UnpackedState& loaded,
                                                    std::span<const uint8_t> newState) const {
  // The header exists only when this codec's Unpack made the state; a state carrying nothing, or
  // another codec's container type, casts to null and the pack fails.
  const auto* header = dynamic_cast<const GzipContainer*>(loaded.carried.get());
  if (header == nullptr) return Result<std::vector<uint8_t>>::Fail("The gzip header was not kept.");
  return WriteGzipState(*header, newState);
}

Result<std::vector<uint8_t>> Mupen64PlusCodec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  auto pj = NormalizedPlainPj(pjBytes);
  if (!pj) return pj;
  GzipContainer header;
  header.operatingSystem = 3;  // what zlib's gzwrite writes on Unix
  return WriteGzipState(header, MakeM64pState(PlainPjImage(pj.value()), MadeUpRomMd5(pj.value())));
}

}  // namespace visograft
