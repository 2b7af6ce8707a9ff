// RetroArch's save states: an optional RZIP wrapper ("#RZIPv\x01#", the chunk size, the total
// size, then chunks of a 32-bit length and one zlib stream each), around either "RASTATE" with a
// version byte and 8-byte-aligned blocks (a 4-byte tag, a 32-bit little-endian length), or, from
// older versions, the core's data bare.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "savestate/state_container.h"

namespace visograft {

inline constexpr uint32_t kRzipDefaultChunkSize = 131072;
// RetroArch writes chunks of kRzipDefaultChunkSize. Smaller ones are read down to this size;
// below it every chunk's own costs would make writing a state back take seconds a megabyte.
inline constexpr uint32_t kRzipSmallestChunkSize = 512;
inline constexpr size_t kRzipHeaderSize = 20;

bool HasRzipMagic(std::span<const uint8_t> bytes);
bool HasRastateMagic(std::span<const uint8_t> bytes);

// The bytes inside the RZIP wrapper, at most limit of them.
Result<std::vector<uint8_t>> ReadRzip(std::span<const uint8_t> fileBytes, size_t limit, uint32_t* chunkSize);
Result<std::vector<uint8_t>> WriteRzip(std::span<const uint8_t> content, uint32_t chunkSize);

// The blocks of a RASTATE stream, each checked to lie inside it. Exactly one "MEM " block.
Result<std::vector<RetroArchBlock>> ReadRastateBlocks(std::span<const uint8_t> stream);

// "RASTATE" version 1 with one "MEM " block holding core data, then "END ".
std::vector<uint8_t> MakeRastate(std::span<const uint8_t> coreData);

}  // namespace visograft
