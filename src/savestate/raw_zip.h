// Zip files kept entry by entry as their compressed bytes: read, and written again with any entry
// replaced. minizip 1.1 refuses every method but stored and deflate, even for raw entries, and
// gopher64 compresses with zstd (method 93); the entries' content is the caller's to decode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace visograft {

inline constexpr uint16_t kZipMethodStored = 0;
inline constexpr uint16_t kZipMethodZstd = 93;

struct RawZipEntry {
  std::string name;
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 20;
  uint16_t flags = 0;
  uint16_t method = kZipMethodStored;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;  // of the content
  uint32_t uncompressedSize = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  std::vector<uint8_t> localExtra;  // zip64 fields left out: no entry here needs them
  std::vector<uint8_t> centralExtra;
  std::string comment;
  std::vector<uint8_t> compressed;
};

struct RawZip {
  std::vector<RawZipEntry> entries;  // in the file's order
  std::string comment;
};

// Every entry's compressed bytes, as the central directory and the local headers describe them.
// Refuses a zip split over disks, encrypted entries, zip64 sizes, and entries that overlap or
// reach beyond the file.
Result<RawZip> ReadRawZip(std::span<const uint8_t> file);

// A zip of the entries in their order, sizes in the local headers (no data descriptors).
Result<std::vector<uint8_t>> WriteRawZip(const RawZip& zip);

}  // namespace visograft
