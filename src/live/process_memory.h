// The game memory inside a running emulator's process on Linux: found among the process's
// writable mappings, read with process_vm_readv and written with process_vm_writev, never outside
// the block found.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "common/result.h"
#include "live/live_source.h"
#include "memory/memory_image.h"

namespace visograft {

class ProcessMemorySource : public LiveSource {
 public:
  // Every emulator keeps the console's memory as one block of 4 or 8 MiB, so smaller mappings
  // are never read.
  static constexpr uint64_t kSmallestMapping = uint64_t(4) << 20;
  // Nor are mappings beyond this read: the largest home of the block known is mupen64plus's
  // 512 MiB memory base; larger writable mappings are address space a program reserved (a
  // sanitizer's shadow, a driver's heap), whose reading would take minutes.
  static constexpr uint64_t kLargestMapping = uint64_t(2) << 30;

  // Finds the one block of game memory in process pid: a stretch of a writable mapping of at
  // least kSmallestMapping and at most kLargestMapping whose word at 0x318 holds the memory size, in little-endian
  // words or the console's order, and in which nameGame recognises a game. Refuses, with a sentence, a process the
  // system will not let this program read, one that has ended, one without such a block, and one with more than one.
  static Result<std::unique_ptr<ProcessMemorySource>> Open(pid_t pid, const NameGame& nameGame);
  static Result<std::unique_ptr<ProcessMemorySource>> Open(pid_t pid, const HoldsGame& holdsGame);

  std::string Kind() const override { return "pid"; }
  uint32_t PreferredReadSize() const override { return 1u << 20; }
  void BeginJob() override;
  std::string Describe() const override;

  pid_t pid() const { return pid_; }
  const std::string& program() const { return program_; }
  uint64_t blockAddress() const { return blockAddress_; }
  WordOrder order() const { return order_; }

 protected:
  bool ReadInside(uint32_t address, std::span<uint8_t> out) override;
  // Writes exactly the image bytes that hold the console bytes, then reads them back.
  bool WriteInside(uint32_t address, std::span<const uint8_t> bytes) override;

 private:
  ProcessMemorySource(pid_t pid, std::string program, uint64_t blockAddress, uint32_t size, WordOrder order,
                      std::string gameName, uint64_t startTime);
  // Whether pid is still the process that was opened, and not a later one given its number.
  bool SameProcess();
  void FailWith(int error, const std::string& what);

  pid_t pid_;
  std::string program_;
  uint64_t blockAddress_;
  WordOrder order_;
  uint64_t startTime_;
};

// When the process with this pid started, in clock ticks since boot (/proc/PID/stat); nothing
// when it has no such process. Two processes given the same pid in turn differ in it.
std::optional<uint64_t> ProcessStartTime(pid_t pid);

}  // namespace visograft
