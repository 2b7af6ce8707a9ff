/*
 * Checks and builds the M64+SAVE layout. LocateM64pLayout validates the magic, the major version
 * and the hex MD5, then picks where RDRAM starts from the version's low byte; it names the bytes
 * in each failure with the caller's text. MakeM64pState writes a zeroed state of the current
 * version around a memory image.
 */
#include "savestate/m64p_layout.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

namespace visograft {

namespace {
constexpr char kMagic[8] = {'M', '6', '4', '+', 'S', 'A', 'V', 'E'};

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Eight upper-case hex digits after "0x", highest nibble first, so 0x00010900 prints as
// "0x00010900".
std::string Hex32(uint32_t value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
  return text;
}
}  // namespace

bool HasM64pMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

Result<M64pLayout> LocateM64pLayout(std::span<const uint8_t> bytes, const std::string& what) {
  using R = Result<M64pLayout>;
  if (!HasM64pMagic(bytes)) return R::Fail(what + " does not start with \"M64+SAVE\".");
  if (bytes.size() < kM64pHeaderSize) return R::Fail(what + " ends inside its header.");
  M64pLayout layout;
  layout.version = LoadBe32(bytes.data() + 8);
  // Every loader checks the major version; 1 is the only one there has been.
  if ((layout.version >> 16) != 1)
    return R::Fail(what + " is of layout version " + Hex32(layout.version) + ", which this program does not know.");
  // Bytes 12 to 43 must all be hex digits, exactly the 32 characters copied next.
  for (size_t i = 12; i < kM64pHeaderSize; ++i)
    if (!IsHexDigit(bytes[i])) return R::Fail(what + " does not hold a ROM MD5 where its header should.");
  layout.romMd5.assign(reinterpret_cast<const char*>(bytes.data() + 12), 32);
  // mupen64plus counts versions in the second byte (1.9 is 0x00010900), parallel-n64 in the last.
  layout.memoryOffset = (layout.version & 0xFF) != 0 ? kParallelN64MemoryOffset : kM64pMemoryOffset;
  if (bytes.size() < layout.memoryOffset + kM64pMemorySize)
    return R::Fail(what + " holds " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                   std::to_string(layout.memoryOffset + kM64pMemorySize) +
                   " its layout needs to reach the end of the memory image.");
  return layout;
}

std::vector<uint8_t> MakeM64pState(std::span<const uint8_t> memoryImage, const std::string& romMd5) {
  std::vector<uint8_t> state(kM64pStateSize, 0);
  std::memcpy(state.data(), kMagic, sizeof kMagic);
  StoreBe32(state.data() + 8, kM64pCurrentVersion);
  // A shorter MD5 is padded with '0' characters, and a longer one is cut at 32.
  for (size_t i = 0; i < 32; ++i) state[12 + i] = i < romMd5.size() ? uint8_t(romMd5[i]) : '0';
  // A larger image is cut at 8 MiB; after a smaller one the rest of the region stays zero.
  const size_t copied = std::min(memoryImage.size(), kM64pMemorySize);
  if (copied) std::memcpy(state.data() + kM64pMemoryOffset, memoryImage.data(), copied);
  return state;
}

}  // namespace visograft
