#include "savestate/ares_codec.h"

#include <cstring>

#include "common/byte_order.h"
#include "savestate/codec_support.h"
#include "savestate/memory_finder.h"
#include "savestate/zlib_streams.h"

namespace visograft {

namespace {

// What the sample says it was written by; ares itself reads only a state of its own version,
// this program any.
constexpr char kSampleVersion[] = "146";

}  // namespace

bool AresCodec::Sniff(std::span<const uint8_t> head, uint64_t fileSize) const {
  return head.size() >= 4 && LoadLe32(head.data()) == kAresSignature && fileSize >= kAresHeaderSize;
}

Result<UnpackedState> AresCodec::Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const {
  using R = Result<UnpackedState>;
  if (file.size() < 4 || LoadLe32(file.data()) != kAresSignature)
    return R::Fail("The file does not start with the signature \"BST1\" of an ares save state.");
  if (file.size() > limit_)
    return R::Fail("The ares state is " + DescribeSize(file.size()) + ", more than any save state holds (" +
                   DescribeSize(limit_) + "); it is refused.");
  if (file.size() < kAresHeaderSize) return R::Fail("The ares state ends inside its header: it is truncated.");
  // Current ares keeps RDRAM as little-endian words; versions before it kept the console's order.
  MemorySearch search{{WordOrder::LittleEndianWords, WordOrder::BigEndian},
                      1,
                      [](size_t offset, size_t) { return offset >= kAresHeaderSize; },
                      "The ares state"};
  auto found = FindMemoryImage(file, search, holdsGame);
  if (!found) return R::Fail(found.message());
  return StateWithFoundImage(*this, {file.begin(), file.end()}, found.value());
}

Result<std::vector<uint8_t>> AresCodec::Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const {
  return PackAsItIs(loaded, newState);
}

Result<std::vector<uint8_t>> AresCodec::FromPlainPj(std::span<const uint8_t> pjBytes) const {
  auto image = ImageFromPlainPj(pjBytes);
  if (!image) return image;
  std::vector<uint8_t> out(kAresHeaderSize, 0);
  StoreLe32(out.data(), kAresSignature);
  out[4] = 1;  // synchronized
  std::memcpy(out.data() + kAresVersionOffset, kSampleVersion, sizeof kSampleVersion - 1);
  // Before RDRAM: the cartridge's EEPROM and a few of its flags, then a controller pak.
  out.insert(out.end(), 512, 0xFF);
  AppendSampleFiller(out, 7, 1);
  AppendSampleFiller(out, 0x8000, 2);
  out.insert(out.end(), image->begin(), image->end());
  // After it: RDRAM's registers, then the other chips' registers and the RSP's memories.
  AppendSampleFiller(out, 40, 3);
  AppendSampleFiller(out, 0x2000 + 0x3F1, 4);
  return out;
}

}  // namespace visograft
