// A source of game memory: a save state read from a file, the console on the cable, a running
// emulator. The commands read and write through this interface only, and never ask which kind of
// source they have; a new source is one class behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/job_control.h"
#include "common/result.h"
#include "memory/memory_address.h"

namespace visograft {

// The words of the cartridge's ROM header that name the game and its build, as a source that
// carries a copy of the header has them.
struct RomHeaderWords {
  uint32_t nameWord = 0;     // the first four bytes of the game's name, big-endian
  uint32_t countryWord = 0;  // the word holding the country code in its second byte
  uint8_t CountryCode() const { return uint8_t(countryWord >> 8); }
};

// Where a write-back goes for a source that makes a new file; sources that write in place (the
// console, a running emulator) need no target.
struct CommitTarget {
  std::string path;
  JobControl* job = nullptr;  // hears the bytes written, and may stop before the file is begun
};

class MemorySource {
 public:
  virtual ~MemorySource() = default;

  // What `info` prints after "format: " for a file, or the source's word: "pj", "console".
  virtual std::string Kind() const = 0;
  // Whether the source is a file, whose write-back makes a new file at a target.
  virtual bool WritesNewFile() const = 0;
  // The copy of the ROM header that the source carries, where it carries one.
  virtual std::optional<RomHeaderWords> RomHeader() const { return std::nullopt; }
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

}  // namespace visograft
