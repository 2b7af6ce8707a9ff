// One kind of save-state file: how to tell it from its content, unpack it to the emulator's state
// bytes and where the console's memory lies in them, and pack it again. Every kind is one codec
// in the registry (state_codecs.h); nothing else in the program names a kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "memory/memory_image.h"

namespace visograft {

// No save state of either game inflates to more than this, nor carries more along in all; anything
// larger is refused before it costs more memory or time.
inline constexpr size_t kMaxUnpackedStateBytes = size_t(64) << 20;

// The first bytes of a file that sniffing and an in-place layout may look at.
inline constexpr size_t kInPlaceHeadBytes = 4096;

// Whatever a codec must keep of the file to pack it again (zip entries, a gzip header, RetroArch
// blocks); each codec derives its own.
struct CarriedParts {
  virtual ~CarriedParts() = default;
};

class StateCodec;

struct UnpackedState {
  const StateCodec* codec = nullptr;
  // The emulator's state bytes after decompression: the plain file for an uncompressed kind.
  std::vector<uint8_t> state;
  size_t memoryOffset = 0;  // of the memory image within state
  size_t memorySize = 0;
  WordOrder order = WordOrder::LittleEndianWords;
  // Where the copy of the ROM header's 64 bytes lies within state, as little-endian words, for
  // the kinds that carry one; the others carry at most the ROM's MD5, and the game is told from
  // memory.
  std::optional<size_t> romHeaderOffset;
  std::string romMd5;
  std::shared_ptr<const CarriedParts> carried;

  std::span<const uint8_t> MemoryImage() const { return std::span(state).subspan(memoryOffset, memorySize); }
};


// Where the parts of a file of a kind that is read in place lie, told from its first bytes.
struct InPlaceLayout {
  size_t memoryOffset = 0;
  size_t trailerBytes = 0;  // that a whole state holds after its memory image
  std::optional<size_t> romHeaderOffset;
};

class StateCodec {
 public:
  virtual ~StateCodec() = default;

  // What `info` prints after "format: " and `sample --format` takes: "pj", "mupen64plus".
  virtual std::string Name() const = 0;
  // The extension its emulator gives the first slot, without the dot: "pj", "st0", "state".
  virtual std::string Extension() const = 0;
  // Every slot name its emulator writes, as file dialog patterns: "*.pj", "*.pj?", "*.st?".
  virtual std::vector<std::string> SlotPatterns() const = 0;

  // Whether the file is of this kind, by its first bytes and its size; cheap, and never wrong
  // about a file of another registered kind.
  virtual bool Sniff(std::span<const uint8_t> head, uint64_t fileSize) const = 0;
  // Refuses, with a sentence, anything damaged, truncated, lying about its sizes or inflating
  // beyond kMaxUnpackedStateBytes.
  virtual Result<UnpackedState> Unpack(std::span<const uint8_t> file, const HoldsGame& holdsGame) const = 0;
  // The file bytes holding newState, which is loaded.state with changes inside the memory image
  // only (same size); everything carried along is written again as it was.
  virtual Result<std::vector<uint8_t>> Pack(const UnpackedState& loaded, std::span<const uint8_t> newState) const = 0;
  // Whether files of this kind are read in place, only where the load looks (no container, a
  // fixed layout), instead of through Unpack.
  virtual bool ReadsInPlace() const { return false; }
  // For such a kind: the layout, from the file's first bytes (at least kInPlaceHeadBytes of them,
  // where the file has them) and its size. what names the file in messages.
  virtual Result<InPlaceLayout> LocateInPlace(std::span<const uint8_t> head, uint64_t fileSize,
                                              const std::string& what) const {
    (void)head;
    (void)fileSize;
    return Result<InPlaceLayout>::Fail(what + " is not read in place.");
  }
  // A file of this kind holding the memory of a plain Project 64 state of the older layout, as its
  // emulator would write it: for samples and tests.
  virtual Result<std::vector<uint8_t>> FromPlainPj(std::span<const uint8_t> pjBytes) const = 0;
};

}  // namespace visograft
