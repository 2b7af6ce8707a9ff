/*
 * Recognises save-state containers by their leading bytes, unpacks each into state bytes plus
 * where the memory image lies in them, and packs a changed state back into the same container.
 * UnpackSaveState tries the marks in a fixed order and records in UnpackedSaveState the container
 * details that PackSaveState needs later. PackSaveState accepts only a state of the same length
 * that differs inside the memory image, so everything recorded at unpacking stays valid. The kind
 * names and extensions map each SaveStateKind to text.
 */
#include "gamemem/state_container.h"

#include <cstring>

#include "common/printable.h"
#include "gamemem/gzip_state.h"
#include "gamemem/m64p_layout.h"
#include "gamemem/pj_layout.h"
#include "gamemem/retroarch_state.h"
#include "gamemem/zip_state.h"

namespace visograft {

namespace {

// The zip local-header signature "PK\x03\x04"; fewer than four bytes never match.
bool HasZipMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 && bytes[3] == 4;
}

// Takes the image position from the Pj layout found in the state bytes; the header words sit at
// the fixed Pj offsets, so these states always count as having a ROM header. The string what names
// the bytes in the failure message.
Status TakePjLayout(UnpackedSaveState& unpacked, const std::string& what) {
  auto layout = LocatePjLayout(unpacked.state, what);
  if (!layout) return Status::Fail(layout.message());
  unpacked.memoryOffset = layout->memoryOffset;
  unpacked.memorySize = layout->memorySize;
  unpacked.hasRomHeader = true;
  unpacked.nameWordOffset = kPjNameWordOffset;
  unpacked.countryWordOffset = kPjCountryWordOffset;
  return {};
}

// The M64+SAVE layout at base within the state bytes.
Status TakeM64pLayout(UnpackedSaveState& unpacked, size_t base, size_t size, const std::string& what) {
  // The layout is searched within the base..base+size slice, so its memory offset is shifted by
  // base to point into the whole state; the image size is always kM64pMemorySize.
  auto layout = LocateM64pLayout(std::span<const uint8_t>(unpacked.state).subspan(base, size), what);
  if (!layout) return Status::Fail(layout.message());
  unpacked.memoryOffset = base + layout->memoryOffset;
  unpacked.memorySize = kM64pMemorySize;
  unpacked.romMd5 = layout->romMd5;
  unpacked.layoutVersion = layout->version;
  return {};
}

// rzip and chunkSize are kept so that PackSaveState can write the same framing back; an
// uncompressed stream passes false and 0.
Result<UnpackedSaveState> UnpackRetroArch(std::vector<uint8_t> stream, bool rzip, uint32_t chunkSize) {
  using R = Result<UnpackedSaveState>;
  UnpackedSaveState unpacked;
  unpacked.kind = SaveStateKind::RetroArch;
  unpacked.retroArch.rzip = rzip;
  unpacked.retroArch.chunkSize = chunkSize;
  unpacked.state = std::move(stream);
  // A RASTATE stream is split into tagged blocks, and byte 7 is kept as its version. Every "MEM "
  // block sets the image position, so with several blocks the last one wins; with none, the
  // position stays as UnpackedSaveState initialises it.
  if (HasRastateMagic(unpacked.state)) {
    auto blocks = ReadRastateBlocks(unpacked.state);
    if (!blocks) return R::Fail(blocks.message());
    unpacked.retroArch.rastate = true;
    unpacked.retroArch.rastateVersion = unpacked.state[7];
    unpacked.retroArch.blocks = std::move(blocks.value());
    for (const RetroArchBlock& block : unpacked.retroArch.blocks)
      if (std::memcmp(block.tag, "MEM ", 4) == 0) {
        Status status = TakeM64pLayout(unpacked, block.offset, block.size, "The RetroArch state's MEM block");
        if (!status) return R::Fail(status.message());
      }
    return unpacked;
  }
  // A stream without blocks must itself be an M64+SAVE state, laid out from offset 0.
  if (!HasM64pMagic(unpacked.state))
    return R::Fail("The RetroArch state holds no \"RASTATE\" blocks and no mupen64plus state: it is of another core.");
  Status status = TakeM64pLayout(unpacked, 0, unpacked.state.size(), "The RetroArch state");
  if (!status) return R::Fail(status.message());
  return unpacked;
}

}  // namespace

// The switch covers all six kinds; the return after it gives "pj" for any other value.
const char* SaveStateKindName(SaveStateKind kind) {
  switch (kind) {
    case SaveStateKind::Pj: return "pj";
    case SaveStateKind::Pj4: return "pj4";
    case SaveStateKind::PjZip: return "pj.zip";
    case SaveStateKind::Pj4Zip: return "pj4.zip";
    case SaveStateKind::Mupen64Plus: return "mupen64plus";
    case SaveStateKind::RetroArch: return "retroarch";
  }
  return "pj";
}

// The Pj magic is not among these marks, so ReadSaveStateFile reads such files in place rather
// than through UnpackSaveState.
bool HasContainerMagic(std::span<const uint8_t> fileBytes) {
  return HasZipMagic(fileBytes) || HasGzipMagic(fileBytes) || HasRzipMagic(fileBytes) ||
         HasRastateMagic(fileBytes) || HasM64pMagic(fileBytes);
}

// The inverse of SaveStateKindName, by linear search; an unknown name gives nullopt.
std::optional<SaveStateKind> SaveStateKindFromName(const std::string& name) {
  for (SaveStateKind kind : {SaveStateKind::Pj, SaveStateKind::Pj4, SaveStateKind::PjZip, SaveStateKind::Pj4Zip,
                             SaveStateKind::Mupen64Plus, SaveStateKind::RetroArch})
    if (name == SaveStateKindName(kind)) return kind;
  return std::nullopt;
}

// Pj and Pj4 share an extension, as do the two zipped kinds, so the extension alone cannot tell
// them apart.
const char* SaveStateKindExtension(SaveStateKind kind) {
  switch (kind) {
    case SaveStateKind::Pj:
    case SaveStateKind::Pj4: return "pj";
    case SaveStateKind::PjZip:
    case SaveStateKind::Pj4Zip: return "pj.zip";
    case SaveStateKind::Mupen64Plus: return "st0";
    case SaveStateKind::RetroArch: return "state";
  }
  return "pj";
}

// The first mark that matches decides the kind. A Pj state is copied whole, and its magic word
// tells Pj4 from Pj.
Result<UnpackedSaveState> UnpackSaveState(std::span<const uint8_t> fileBytes) {
  using R = Result<UnpackedSaveState>;
  if (HasPjMagic(fileBytes)) {
    UnpackedSaveState unpacked;
    unpacked.state.assign(fileBytes.begin(), fileBytes.end());
    Status status = TakePjLayout(unpacked, "The file");
    if (!status) return R::Fail(status.message());
    unpacked.kind = LoadPjMagic(unpacked.state) == kPj4Magic ? SaveStateKind::Pj4 : SaveStateKind::Pj;
    return unpacked;
  }
  if (HasZipMagic(fileBytes)) {
    // The unpacked entry is limited to kMaxUnpackedStateBytes; the entry at mainEntry holds the
    // state.
    auto zip = ReadZipState(fileBytes, kMaxUnpackedStateBytes);
    if (!zip) return R::Fail(zip.message());
    UnpackedSaveState unpacked;
    unpacked.zip = std::move(zip->container);
    unpacked.state = std::move(zip->mainBytes);
    Status status = TakePjLayout(
        unpacked, "The zip entry \"" + PrintableName(unpacked.zip.entries[unpacked.zip.mainEntry].name) + "\"");
    if (!status) return R::Fail(status.message());
    unpacked.kind = LoadPjMagic(unpacked.state) == kPj4Magic ? SaveStateKind::Pj4Zip : SaveStateKind::PjZip;
    return unpacked;
  }
  if (HasGzipMagic(fileBytes)) {
    UnpackedSaveState unpacked;
    // The gzip reader fills unpacked.gzip with the container details that WriteGzipState uses
    // again.
    auto content = ReadGzipState(fileBytes, kMaxUnpackedStateBytes, &unpacked.gzip);
    if (!content) return R::Fail(content.message());
    unpacked.kind = SaveStateKind::Mupen64Plus;
    unpacked.state = std::move(content.value());
    Status status = TakeM64pLayout(unpacked, 0, unpacked.state.size(), "The gzip file's content");
    if (!status) return R::Fail(status.message());
    return unpacked;
  }
  if (HasRzipMagic(fileBytes)) {
    uint32_t chunkSize = 0;
    // The rzip stream is decompressed and then handled like an uncompressed one, keeping its chunk
    // size.
    auto stream = ReadRzip(fileBytes, kMaxUnpackedStateBytes, &chunkSize);
    if (!stream) return R::Fail(stream.message());
    return UnpackRetroArch(std::move(stream.value()), true, chunkSize);
  }
  if (HasRastateMagic(fileBytes) || HasM64pMagic(fileBytes)) {
    // An uncompressed stream gets the same size limit as the decompressed ones before it is
    // copied.
    if (fileBytes.size() > kMaxUnpackedStateBytes)
      return R::Fail("The RetroArch state holds more than any save state does; it is refused.");
    return UnpackRetroArch(std::vector<uint8_t>(fileBytes.begin(), fileBytes.end()), false, 0);
  }
  return R::Fail("The file is not a save state this program knows: it is neither a Project 64 state (plain or "
                 "zipped), nor a mupen64plus state, nor a RetroArch state.");
}

// Refuses any change of length and any changed byte outside the memory image. For example, with
// memoryOffset 0x100 and memorySize 0x800000, bytes 0 to 0xFF and every byte from 0x800100 to the
// end must equal the loaded state's.
Result<std::vector<uint8_t>> PackSaveState(const UnpackedSaveState& original, std::span<const uint8_t> newState) {
  using R = Result<std::vector<uint8_t>>;
  const std::span<const uint8_t> old(original.state);
  if (newState.size() != old.size())
    return R::Fail("The new save state would have " + std::to_string(newState.size()) + " bytes where the loaded one had " +
                   std::to_string(old.size()) + "; the emulator would refuse it.");
  const size_t imageEnd = original.memoryOffset + original.memorySize;
  if (std::memcmp(newState.data(), old.data(), original.memoryOffset) != 0 ||
      std::memcmp(newState.data() + imageEnd, old.data() + imageEnd, old.size() - imageEnd) != 0)
    return R::Fail("The new save state differs from the loaded one outside the memory image; nothing is written.");

  // Pj states are written as they are; the zipped and gzip kinds are rebuilt with the recorded
  // container; an rzip state is compressed again with its original chunk size, and an uncompressed
  // one is written as it is.
  switch (original.kind) {
    case SaveStateKind::Pj:
    case SaveStateKind::Pj4: return std::vector<uint8_t>(newState.begin(), newState.end());
    case SaveStateKind::PjZip:
    case SaveStateKind::Pj4Zip: return WriteZipState(original.zip, newState);
    case SaveStateKind::Mupen64Plus: return WriteGzipState(original.gzip, newState);
    case SaveStateKind::RetroArch:
      if (original.retroArch.rzip) return WriteRzip(newState, original.retroArch.chunkSize);
      return std::vector<uint8_t>(newState.begin(), newState.end());
  }
  // Reached only for a kind value outside the enumerators.
  return R::Fail("The save state's kind is unknown.");
}

}  // namespace visograft
