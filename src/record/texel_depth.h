// How big a texture's texels are, as its format code says: the one reading of a record's format
// that the load, the pictures and the write-back share.
#pragma once

#include <cstdint>

namespace visograft {

enum class TexelDepth { None, Bits8, Bits4 };

// The low four bits of the format code: 9 for one byte a texel, 8 for half a byte, anything else
// for neither.
TexelDepth FormatTexelDepth(int32_t format);

// Bits of one texel: 8, 4, or 0 for TexelDepth::None.
int TexelBits(TexelDepth depth);

}  // namespace visograft
