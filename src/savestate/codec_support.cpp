/*
 * Helpers shared by the codecs that find memory by content. StateWithFoundImage builds the
 * UnpackedState from a finder's hit. PackAsItIs uses CheckOnlyImageChanged to confirm a write-back
 * touched only the image bytes, then returns those bytes as the file. ImageFromPlainPj and
 * AppendSampleFiller build sample inputs: a memory image taken from a plain Project 64 state, and
 * repeatable filler around it.
 */
#include "savestate/codec_support.h"

#include <cstring>

#include "common/byte_order.h"
#include "savestate/pj_layout.h"

namespace visograft {

UnpackedState StateWithFoundImage(const StateCodec& codec, std::vector<uint8_t> state, const FoundImage& found) {
  UnpackedState unpacked;
  unpacked.codec = &codec;
  unpacked.state = std::move(state);
  unpacked.memoryOffset = found.offset;
  unpacked.memorySize = found.size;
  unpacked.order = found.order;
  return unpacked;
}

Status CheckOnlyImageChanged(const UnpackedState& loaded, std::span<const uint8_t> newState) {
  const std::span<const uint8_t> old(loaded.state);
  const size_t imageEnd = loaded.memoryOffset + loaded.memorySize;
  // The imageEnd test keeps both comparisons below inside the old bytes even if the recorded
  // offset and size reach past its end.
  if (newState.size() != old.size() || imageEnd > old.size())
    return Status::Fail("The changed save state is " + std::to_string(newState.size()) + " bytes long instead of " +
                        std::to_string(old.size()) + "; nothing was written.");
  const auto same = [&](size_t from, size_t to) {
    // An empty range counts as equal without calling memcmp, as for an image that starts at offset
    // 0.
    return to == from || std::memcmp(old.data() + from, newState.data() + from, to - from) == 0;
  };
  if (!same(0, loaded.memoryOffset) || !same(imageEnd, old.size()))
    return Status::Fail("The changed save state differs outside its memory image; nothing was written.");
  return Status();
}

Result<std::vector<uint8_t>> PackAsItIs(const UnpackedState& loaded, std::span<const uint8_t> newState) {
  Status checked = CheckOnlyImageChanged(loaded, newState);
  if (!checked) return checked;
  return std::vector<uint8_t>(newState.begin(), newState.end());
}

Result<std::vector<uint8_t>> ImageFromPlainPj(std::span<const uint8_t> pjBytes) {
  using R = Result<std::vector<uint8_t>>;
  if (pjBytes.size() < 4 || LoadLe32(pjBytes.data()) != kPjMagic)
    return R::Fail("The sample is not a Project 64 save state of the older layout.");
  // The comparison keeps the unsigned subtraction from wrapping; a file too short for image and
  // trailer gets size 0 and is refused just below.
  const size_t size =
      pjBytes.size() >= kPjMemoryOffset + kPjTrailerSize ? pjBytes.size() - kPjMemoryOffset - kPjTrailerSize : 0;
  if (size != 0x400000 && size != 0x800000)
    return R::Fail("The sample's memory image is " + std::to_string(size) +
                   " bytes long; a console has 4 MiB or 8 MiB.");
  std::vector<uint8_t> image(pjBytes.begin() + kPjMemoryOffset,
                             pjBytes.begin() + std::ptrdiff_t(kPjMemoryOffset + size));
  // Written little-endian like the image's words, so an 8 MiB image carries 0x800000 there.
  StoreLe32(image.data() + kMemorySizeAddress, uint32_t(size));
  return image;
}

void AppendSampleFiller(std::vector<uint8_t>& out, size_t count, uint32_t seed) {
  for (size_t i = 0; i < count; ++i) {
    // A linear congruential step whose bits 16 to 23 give the byte; seed 1 first yields 198.
    seed = seed * 1103515245u + 12345u;
    out.push_back(uint8_t(seed >> 16));
  }
}

}  // namespace visograft
