/*
 * Reads and writes RetroArch states of the mupen64plus core. The bytes may be rzip-compressed, and
 * once decompressed they are either RASTATE blocks whose MEM block holds an M64+SAVE layout, or
 * that layout alone. Unpack records in the carried container whether rzip and RASTATE were
 * present, with the chunk size, version and block list, and sets the memory offset against the
 * decompressed bytes. Pack re-compresses only when the input was rzip; FromPlainPj always builds
 * the rzip-wrapped RASTATE form.
 */
#include "savestate/retroarch_codec.h"

#include <cstring>

#include "savestate/m64p_layout.h"
#include "savestate/retroarch_state.h"
#include "savestate/state_container.h"
#include "savestate/state_convert.h"

namespace visograft {

namespace {

// The M64+SAVE layout at base within the state bytes.
Status TakeM64pLayout(UnpackedState& unpacked, size_t base, size_t size, const std::string& what) {
  // The layout is found within the block, so its offsets are block-relative; adding base makes
  // them state-relative, for example a block at 16 with the image 100 bytes in gives 116.
  auto layout = LocateM64pLayout(std::span<const uint8_t>(unpacked.state).subspan(base, size), what);
  if (!layout) return Status::Fail(layout.message());
  unpacked.memoryOffset = base + layout->memoryOffset;
  unpacked.memorySize = kM64pMemorySize;
  unpacked.romMd5 = layout->romMd5;
  return {};
}

}  // namespace

bool RetroArchCodec::Sniff(std::span<const uint8_t> head, uint64_t) const {
  // The bare M64+SAVE magic is accepted as well, so plain mupen64plus-layout files are claimed
  // too.
  return HasRzipMagic(head) || HasRastateMagic(head) || HasM64pMagic(head);
}

Result<UnpackedState> RetroArchCodec::Unpack(std::span<const uint8_t> file, const HoldsGame&) const {
  using R = Result<UnpackedState>;
  auto container = std::make_shared<RetroArchContainer>();
  UnpackedState unpacked;
  unpacked.codec = this;
  // Decompression stops at the same unpacked-size cap that uncompressed input is held to below.
  if (HasRzipMagic(file)) {
    auto stream = ReadRzip(file, kMaxUnpackedStateBytes, &container->chunkSize);
    if (!stream) return R::Fail(stream.message());
    container->rzip = true;
    unpacked.state = std::move(stream.value());
  } else {
    if (file.size() > kMaxUnpackedStateBytes)
      return R::Fail("The RetroArch state holds more than any save state does; it is refused.");
    unpacked.state.assign(file.begin(), file.end());
  }
  if (HasRastateMagic(unpacked.state)) {
    auto blocks = ReadRastateBlocks(unpacked.state);
    if (!blocks) return R::Fail(blocks.message());
    container->rastate = true;
    // Byte 7 of the decompressed state is kept as the version.
    container->rastateVersion = unpacked.state[7];
    container->blocks = std::move(blocks.value());
    // Each MEM block is located in turn, so with several the last one's offsets stay; with none,
    // the memory fields are left untouched.
    for (const RetroArchBlock& block : container->blocks)
      if (std::memcmp(block.tag, "MEM ", 4) == 0) {
        Status status = TakeM64pLayout(unpacked, block.offset, block.size, "The RetroArch state's MEM block");
        if (!status) return R::Fail(status.message());
      }
  } else {
    if (!HasM64pMagic(unpacked.state))
      return R::Fail("The RetroArch state holds no \"RASTATE\" blocks and no mupen64plus state: it is of another core.");
    Status status = TakeM64pLayout(unpacked, 0, unpacked.state.size(), "The RetroArch state");
    if (!status) return R::Fail(status.message());
  }
  unpacked.carried = std::move(container);
  return unpacked;
}

Result<std::vector<uint8_t>> RetroArchCodec::Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const {
  const auto* container = dynamic_cast<const RetroArchContainer*>(loaded.carried.get());
  if (container == nullptr) return Result<std::vector<uint8_t>>::Fail("The RetroArch container was not kept.");
  if (container->rzip) return WriteRzip(newState, container->chunkSize);
  // The new bytes are written as they are; the kept blocks and version are not used when packing.
  return std::vector<uint8_t>(newState.begin(), newState.end());
}

Result<std::vector<uint8_t>> RetroArchCodec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  auto pj = NormalizedPlainPj(pjBytes);
  if (!pj) return pj;
  // The Project 64 image becomes an M64+SAVE state with a ROM MD5 from MadeUpRomMd5, then it is
  // wrapped in RASTATE blocks and compressed with the default chunk size.
  return WriteRzip(MakeRastate(MakeM64pState(PlainPjImage(pj.value()), MadeUpRomMd5(pj.value()))),
                   kRzipDefaultChunkSize);
}

}  // namespace visograft
