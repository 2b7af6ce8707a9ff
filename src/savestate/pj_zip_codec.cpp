/*
 * Reads and writes Project 64's zipped states. ReadZipState picks out the main entry's bytes and
 * returns the zip's container, which is kept as the carried state, and the entry is then checked
 * as an older- or wider-layout state. The unpacked state names the plain narrow or wide sibling
 * that matches the layout found, not this zip codec. Pack writes new bytes into the kept
 * container, and FromPlainPj hands ZipPjState the ROM name read from the state.
 */
#include "savestate/pj_zip_codec.h"

#include "common/printable.h"
#include "savestate/pj_layout.h"
#include "savestate/state_container.h"
#include "savestate/state_convert.h"
#include "savestate/zip_state.h"

namespace visograft {

bool PjZipCodec::Sniff(std::span<const uint8_t> head, uint64_t) const {
  // The test is the local-header signature "PK", 3, 4, so any zip whose first record is a local
  // header matches, state or not.
  return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

Result<UnpackedState> PjZipCodec::Unpack(std::span<const uint8_t> file, const HoldsGame&) const {
  using R = Result<UnpackedState>;
  auto zip = ReadZipState(file, kMaxUnpackedStateBytes);
  if (!zip) return R::Fail(zip.message());
  auto container = std::make_shared<ZipContainer>(std::move(zip->container));
  UnpackedState unpacked;
  unpacked.state = std::move(zip->mainBytes);
  auto layout =
      LocatePjLayout(unpacked.state, "The zip entry \"" + PrintableName(container->entries[container->mainEntry].name) + "\"");
  if (!layout) return R::Fail(layout.message());
  // This instance's wide_ plays no part in reading: both zip codecs unpack either layout and
  // report the sibling that fits it.
  unpacked.codec = layout->wide ? wideSibling_ : narrow_;
  unpacked.memoryOffset = layout->memoryOffset;
  unpacked.memorySize = layout->memorySize;
  unpacked.romHeaderOffset = kPjRomHeaderOffset;
  unpacked.carried = std::move(container);
  return unpacked;
}

Result<std::vector<uint8_t>> PjZipCodec::Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const {
  // Only a ZipContainer kept by Unpack lets the zip's other entries be written back; without it
  // the pack fails.
  const auto* container = dynamic_cast<const ZipContainer*>(loaded.carried.get());
  if (container == nullptr) return Result<std::vector<uint8_t>>::Fail("The zip's other entries were not kept.");
  return WriteZipState(*container, newState);
}

Result<std::vector<uint8_t>> PjZipCodec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  auto pj = NormalizedPlainPj(pjBytes);
  if (!pj) return pj;
  // The wide instance converts the normalized older-layout state before zipping, but takes the ROM
  // name from the unconverted bytes.
  if (wide_) return ZipPjState(WidenToPj4(pj.value()), PjRomName(pj.value()));
  return ZipPjState(pj.value(), PjRomName(pj.value()));
}

}  // namespace visograft
