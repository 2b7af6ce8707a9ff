// How the console addresses its memory: the 28-bit physical address and the cached segment the
// game's pointers live in.
#pragma once

#include <cstdint>

namespace visograft {

inline constexpr uint32_t kPhysicalAddressMask = 0x0FFFFFFF;
inline constexpr uint32_t kCachedSegment = 0x80000000;

}  // namespace visograft
