// A source of game memory: a save state read from a file, the console on the cable, a running
// emulator. The commands read and write through this interface only, and never ask which kind of
// source they have; a new source is one class behind it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/job_control.h"
#include "common/result.h"
#include "memory/memory_address.h"

namespace visograft {

// The cartridge's ROM header as a source has it: a save state of some kinds carries a copy of
// it; the console's cartridge is read over the link, of which only the build and name bytes are
// asked for.
struct RomHeader {
  enum class Origin {
    SaveStateCopy,          // a copy in a save state that is known by its content
    UnmarkedSaveStateCopy,  // a copy in a file with no mark of its kind: its name must say what it is
    Cartridge,              // the cartridge itself
  };
  Origin origin = Origin::SaveStateCopy;
  std::array<uint8_t, 0x40> bytes{};  // in the cartridge's byte order

  uint32_t NameWord() const { return LoadBe32(bytes.data() + 0x20); }
  uint32_t CountryWord() const { return LoadBe32(bytes.data() + 0x3C); }
  uint8_t CountryCode() const { return bytes[0x3E]; }
};

enum class WordOrder {
  LittleEndianWords,  // every 32-bit word byte-swapped, as emulators on x86 hosts keep memory
  BigEndian,          // the console's own order
};

// Where a write-back goes for a source that makes a new file; sources that write in place (the
// console, a running emulator) need no target.
struct CommitTarget {
  std::string path;
  // The bytes of memory the loaded game has: a file shorter than a save state of it is refused.
  uint32_t memorySize = 0;
  JobControl* job = nullptr;  // hears the bytes written, and may stop before the file is begun
  // Where set, a file source hands the new file's bytes over here instead of writing a file.
  std::vector<uint8_t>* bytes = nullptr;
};

class MemorySource {
 public:
  virtual ~MemorySource() = default;

  // What `info` prints after "format: " for a file, or the source's word: "pj", "console".
  virtual std::string Kind() const = 0;
  // Whether the source is a file, whose write-back makes a new file at a target.
  virtual bool WritesNewFile() const = 0;
  // The ROM header, where the source has one: nothing for a save state that carries only the ROM's
  // MD5 (its game is told from memory); a failure when a read did not arrive.
  virtual Result<std::optional<RomHeader>> ReadRomHeader() { return std::optional<RomHeader>(); }
  // Bytes of game memory from address 0 that the source holds; reads beyond them give zeros.
  virtual uint32_t MemorySize() const = 0;

  // length bytes from a physical game address (see memory_address.h), in the console's byte
  // order. False when they did not arrive; the source has then told the user why.
  virtual bool Read(uint32_t address, std::span<uint8_t> out) = 0;
  // Bytes to put at a physical game address, in the console's byte order; the source may hold
  // them until Commit. False when they did not arrive.
  virtual bool Write(uint32_t address, std::span<const uint8_t> bytes) = 0;
  // Makes the written bytes take effect: a new file at target for a save state; nothing more for
  // a source that wrote in place.
  virtual Status Commit(const CommitTarget& target) = 0;

  // The bytes of a stretch as the source keeps them in this program's memory, for a long scan to
  // read words in place; nothing where the source does not hold the whole stretch so.
  struct View {
    const uint8_t* bytes;
    WordOrder order;
  };
  virtual std::optional<View> ViewOf(uint32_t address, uint32_t length) {
    (void)address;
    (void)length;
    return std::nullopt;
  }
  // The same for one look by a scan that keeps nothing of the stretch: a source that would first
  // have to take the bytes into its memory may read them into scratch instead (growing it) and
  // give a view of that, which lasts until scratch changes. A word read there gives the same.
  virtual std::optional<View> LookAt(uint32_t address, uint32_t length, std::vector<uint8_t>& scratch) {
    (void)scratch;
    return ViewOf(address, length);
  }

  // Takes into this program's memory whatever of the source is still to be read, so that a file
  // may go away; a failure when it is no longer what was loaded.
  virtual Status HoldWhole() { return {}; }

  // Whether the game goes on running in this memory while it is written: the write-back then
  // checks each texture's descriptor is still where the load found it, and reads back what it
  // wrote.
  virtual bool GameRunsOn() const { return false; }
  // Where written bytes go, for messages: "the console", "the emulator".
  virtual std::string Destination() const { return "the console"; }

  // Why a write-back for a game of this much memory will be refused, where that is known at
  // once (a file whose part after the memory image is missing): nothing when it may go ahead.
  virtual std::optional<std::string> WriteBackRefusal(uint32_t memorySize) const {
    (void)memorySize;
    return std::nullopt;
  }

  // The size a read of a long stretch should come in: a cable moves small blocks so that a
  // cancel is heard, a file large ones.
  virtual uint32_t PreferredReadSize() const { return 64 * 1024; }
  // A job (a load, a write-back) starts: a source given up on in an earlier job is tried again.
  virtual void BeginJob() {}
  // A load's reads are over: a console goes back to its game. False when that failed.
  virtual bool EndReads() { return true; }
  // Whether a load pauses by the settings file's Sleep value: a console needs time between
  // textures, a file never does.
  virtual bool PacedLoad() const { return false; }

  // The big-endian word at a physical address; nothing when it did not arrive.
  std::optional<uint32_t> TryReadWord(uint32_t address);
  // Never fails: an unreadable word is 0 (the source has told the user).
  uint32_t ReadWord(uint32_t address) { return TryReadWord(address).value_or(0); }
};

// Whether memory holds a game this program knows: what finds the one stretch of a file or of a
// running emulator that is game memory. Given by the layer that knows the games.
using HoldsGame = std::function<bool(MemorySource& image)>;

}  // namespace visograft
