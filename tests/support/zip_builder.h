// Zip files written header by header, for what no zip tool writes: entries that share their
// data, lie about their sizes, or carry names with control characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace visograft::testing {

struct ZipHeader {
  std::string name;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
};

class ZipBuilder {
 public:
  // A local header and the data after it; gives the header's offset, for central records.
  uint32_t AddLocal(const ZipHeader& header, std::span<const uint8_t> data);
  // A record of the central directory naming the local header at localOffset.
  void AddCentral(const ZipHeader& header, uint32_t localOffset);
  // Both, for an honest stored entry.
  void AddStored(const std::string& name, std::span<const uint8_t> data);
  // The file: what was added, the central directory and its end record.
  std::vector<uint8_t> Finish() const;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> central_;
  uint16_t count_ = 0;
};

uint32_t Crc32(std::span<const uint8_t> data);

}  // namespace visograft::testing
