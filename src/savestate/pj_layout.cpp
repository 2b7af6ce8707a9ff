/*
 * Checks a Project 64 state's header before its memory image is used. The first word picks the
 * older or wider layout, and with it the memory offset. The second word must declare 4 or 8 MiB.
 * The length, which is the whole file's when only a head was read, must reach the offset plus the
 * declared size. Every failure message begins with the caller's name for the bytes.
 */
#include "savestate/pj_layout.h"

#include <algorithm>

#include "common/byte_order.h"
#include "savestate/zlib_streams.h"

namespace visograft {

uint32_t LoadPjMagic(std::span<const uint8_t> bytes) { return LoadLe32(bytes, 0); }

bool HasPjMagic(std::span<const uint8_t> bytes) {
  // Fewer than four bytes cannot hold the word, so they are refused before any load.
  if (bytes.size() < 4) return false;
  const uint32_t magic = LoadLe32(bytes.data());
  return magic == kPjMagic || magic == kPj4Magic;
}

Result<PjLayout> LocatePjLayout(std::span<const uint8_t> bytes, const std::string& what,
                                std::optional<uint64_t> fileSize) {
  // When only a head was read, fileSize measures the whole file; for example, a 4 KiB head of a
  // full state is judged by the full length.
  const uint64_t size = fileSize.value_or(bytes.size());
  using R = Result<PjLayout>;
  if (!HasPjMagic(bytes)) return R::Fail(what + " does not start with a Project 64 save state's first word.");
  PjLayout layout;
  layout.wide = LoadLe32(bytes.data()) == kPj4Magic;
  layout.memoryOffset = layout.wide ? kPj4MemoryOffset : kPjMemoryOffset;
  const uint32_t declared = LoadLe32(bytes, 4);
  if (declared != 0x400000 && declared != 0x800000)
    return R::Fail(what + " gives its memory size as " + std::to_string(declared) +
                   " bytes; a save state holds 4 MiB or 8 MiB (4194304 or 8388608 bytes).");
  if (size < layout.memoryOffset)
    return R::Fail(what + " is too short to be a Project 64 save state: it holds " + std::to_string(size) +
                   " bytes, and the memory image starts at byte " + std::to_string(layout.memoryOffset) + ".");
  // A state cut short would show only the faces that happen to lie before the cut, and an
  // extract of it would take the place of a whole one.
  const uint64_t held = size - layout.memoryOffset;
  // For example, an older-layout file of 0x300000 bytes declaring 0x400000 holds 0x300000 − 0x75C
  // bytes of image and is short by 0x10075C. The DMEM/IMEM trailer is not required, and the
  // subtraction above cannot wrap after the length check.
  if (held < declared)
    return R::Fail(what + " is cut short: its memory image should hold " + DescribeSize(declared) + " from byte " +
                   std::to_string(layout.memoryOffset) + " on, but the bytes end " + DescribeSize(declared - held) +
                   " before the image does.");
  layout.memorySize = declared;
  return layout;
}

}  // namespace visograft
