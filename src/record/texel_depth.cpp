/*
 * Maps the low four bits of a format code to a texel depth, and a depth to its bits: 0x19 gives
 * Bits8, then 8.
 */
#include "record/texel_depth.h"

namespace visograft {

TexelDepth FormatTexelDepth(int32_t format) {
  switch (format & 0x0F) {
    case 9: return TexelDepth::Bits8;
    case 8: return TexelDepth::Bits4;
    default: return TexelDepth::None;
  }
}

int TexelBits(TexelDepth depth) {
  switch (depth) {
    case TexelDepth::Bits8: return 8;
    case TexelDepth::Bits4: return 4;
    default: return 0;
  }
}

}  // namespace visograft
