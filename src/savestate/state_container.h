// What the containers around an emulator's state bytes keep to be written again as they were: zip
// entries, gzip header fields, RetroArch blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "savestate/state_codec.h"

namespace visograft {

// One entry of a zip file, kept so that the zip can be written again with every other entry as
// it was: the compressed bytes are copied, not recompressed.
struct ZipEntry {
  std::string name;
  std::vector<uint8_t> extraField;  // the central directory's copy
  std::string comment;
  uint32_t dosDate = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  int method = 0;  // 0 stored, 8 deflate
  int level = 0;   // the deflate level the entry's flags claim
  uint32_t crc = 0;
  uint64_t uncompressedSize = 0;
  std::vector<uint8_t> compressed;  // empty for the main entry, which is written from the state bytes
};

struct ZipContainer : CarriedParts {
  std::vector<ZipEntry> entries;  // in the file's order
  size_t mainEntry = 0;           // the entry holding the emulator's state
  std::string comment;
};

// What of the gzip header is written again.
struct GzipContainer : CarriedParts {
  uint32_t modificationTime = 0;
  int operatingSystem = 255;
  bool hasName = false;
  std::string name;
};

struct RetroArchBlock {
  char tag[5] = {};  // "MEM ", "ACHV", "RPLY", "END "
  size_t offset = 0;  // of the payload, within the state bytes
  size_t size = 0;
};

struct RetroArchContainer : CarriedParts {
  bool rzip = false;
  uint32_t chunkSize = 0;       // of the RZIP wrapper
  bool rastate = false;         // false: the core's data bare, as older versions wrote it
  uint8_t rastateVersion = 0;
  std::vector<RetroArchBlock> blocks;  // in the file's order; sizes and padding stay as they are
};

}  // namespace visograft
