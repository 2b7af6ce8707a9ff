// The console stores every odd row of a texture with its 32-bit words exchanged in pairs.
// The exchange is its own inverse: it decodes on the way in and encodes on the way out.
#pragma once

#include <cstdint>
#include <span>

#include "textures/texture_layout.h"

namespace visograft {

void SwapOddRows8(std::span<uint32_t> texels, int32_t width, int32_t height);
void SwapOddRows4(std::span<uint32_t> texels, int32_t width, int32_t height);
void ApplyOddRowSwap(OddRowSwap swap, std::span<uint32_t> texels, int32_t width, int32_t height);

}  // namespace visograft
