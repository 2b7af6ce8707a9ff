// mupen64plus's save states: one gzip stream around the M64+SAVE layout.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "savestate/state_container.h"

namespace visograft {

bool HasGzipMagic(std::span<const uint8_t> bytes);

// The content of every member, with the first member's header; at most limit bytes.
Result<std::vector<uint8_t>> ReadGzipState(std::span<const uint8_t> fileBytes, size_t limit, GzipContainer* header);

// One gzip member with the header's time, system and name; the length is that of the content.
Result<std::vector<uint8_t>> WriteGzipState(const GzipContainer& header, std::span<const uint8_t> content);

}  // namespace visograft
