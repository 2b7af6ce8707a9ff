// Save states as emulators write them: the container around the emulator's own state bytes, and
// where the console's memory image lies inside those bytes. Recognised by content, never by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "savestate/state_codec.h"  // kMaxUnpackedStateBytes

namespace visograft {

enum class SaveStateKind { Pj, Pj4, PjZip, Pj4Zip, Mupen64Plus, RetroArch };

// "pj", "pj4", "pj.zip", "pj4.zip", "mupen64plus", "retroarch".
const char* SaveStateKindName(SaveStateKind kind);
// The kind of that name; nothing for another word.
std::optional<SaveStateKind> SaveStateKindFromName(const std::string& name);
// The file extension its emulator gives a first slot: "pj", "pj.zip", "st0", "state".
const char* SaveStateKindExtension(SaveStateKind kind);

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

struct ZipContainer {
  std::vector<ZipEntry> entries;  // in the file's order
  size_t mainEntry = 0;           // the entry holding the emulator's state
  std::string comment;
};

// What of the gzip header is written again.
struct GzipContainer {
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

struct RetroArchContainer {
  bool rzip = false;
  uint32_t chunkSize = 0;       // of the RZIP wrapper
  bool rastate = false;         // false: the core's data bare, as older versions wrote it
  uint8_t rastateVersion = 0;
  std::vector<RetroArchBlock> blocks;  // in the file's order; sizes and padding stay as they are
};

struct UnpackedSaveState {
  SaveStateKind kind = SaveStateKind::Pj;
  // The emulator's state bytes after decompression: the plain file for pj and pj4, the main
  // entry of a zip, the gzip's content, the RetroArch stream after RZIP.
  std::vector<uint8_t> state;
  size_t memoryOffset = 0;  // of the memory image within state; little-endian 32-bit words
  size_t memorySize = 0;

  // The emulator's own states carry a copy of the ROM header; the others carry the ROM's MD5.
  bool hasRomHeader = false;
  size_t nameWordOffset = 0;     // within state
  size_t countryWordOffset = 0;  // within state
  std::string romMd5;            // 32 hex characters, for mupen64plus and RetroArch
  uint32_t layoutVersion = 0;    // the M64+SAVE version

  ZipContainer zip;
  GzipContainer gzip;
  RetroArchContainer retroArch;

  std::span<const uint8_t> MemoryImage() const { return std::span(state).subspan(memoryOffset, memorySize); }
};

// Whether the bytes start with the mark of a zip, gzip, RZIP, RASTATE or mupen64plus state: a
// kind that UnpackSaveState must unpack before its memory image can be read.
bool HasContainerMagic(std::span<const uint8_t> fileBytes);

// Tells the kind from the bytes and unpacks them. Refuses, with a sentence, anything damaged,
// truncated, lying about its sizes or inflating beyond kMaxUnpackedStateBytes.
Result<UnpackedSaveState> UnpackSaveState(std::span<const uint8_t> fileBytes);

// The file bytes of original's kind holding newState, which is original.state with changes inside
// the memory image only (same size). Every other zip entry, gzip header field, RetroArch block and
// the RZIP chunk size are kept.
Result<std::vector<uint8_t>> PackSaveState(const UnpackedSaveState& original, std::span<const uint8_t> newState);

}  // namespace visograft
