// What the sources of a running emulator's memory share: they write in place, inside the memory
// found and nowhere else; they keep the sentence of why a read or write did not arrive and tell
// it once a job; and after a failure that lasts (the process ended, nothing answers any more)
// they fail the rest of the job at once instead of waiting out a timeout for every block.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "memory/memory_source.h"

namespace visograft {

// Which game memory holds, as a list of running emulators names it ("second game"); nothing
// when it holds none.
using NameGame = std::function<std::optional<std::string>(MemorySource& image)>;

// A NameGame for a caller that can only say yes or no: the game is then named generically.
NameGame NameGameFrom(HoldsGame holdsGame);

class LiveSource : public MemorySource {
 public:
  bool WritesNewFile() const override { return false; }
  bool GameRunsOn() const override { return true; }
  std::string Destination() const override { return "the emulator"; }
  uint32_t MemorySize() const final { return size_; }
  // Zeros beyond the memory; false, with the reason kept and told, when bytes did not arrive.
  bool Read(uint32_t address, std::span<uint8_t> out) final;
  // Nothing beyond the memory is ever written: such a write is refused whole.
  bool Write(uint32_t address, std::span<const uint8_t> bytes) final;
  // The bytes are in the emulator as soon as Write has returned true.
  Status Commit(const CommitTarget&) override { return {}; }
  void BeginJob() override;

  // Who hears why a read or write did not arrive: once a job, the first reason.
  void SetReporter(std::function<void(const std::string& sentence)> reporter) { reporter_ = std::move(reporter); }
  // Why the last read or write that failed did; empty while none has.
  const std::string& LastFailure() const { return lastFailure_; }
  // Where the memory is, for messages and lists: "pid 4242 (mupen64plus)", "RetroArch at ...".
  virtual std::string Describe() const = 0;
  // The game the memory held when it was found, as the recogniser named it.
  const std::string& gameName() const { return gameName_; }

 protected:
  LiveSource() = default;
  LiveSource(uint32_t size, std::string gameName) : size_(size), gameName_(std::move(gameName)) {}

  // Reads and writes that lie wholly inside the memory, never empty.
  virtual bool ReadInside(uint32_t address, std::span<uint8_t> out) = 0;
  virtual bool WriteInside(uint32_t address, std::span<const uint8_t> bytes) = 0;

  // A read or write failed for this reason. lasting: the rest of the job fails at once.
  void Failed(const std::string& sentence, bool lasting);
  bool GaveUp() const { return gaveUp_; }

  // Takes the memory a network source reaches, once the word at 0x318 is read: its size, and
  // the game nameGame sees in it through reads of cacheBlock bytes. A sentence when the word is
  // no memory size or no game is there; emulator names where the user would load one.
  std::optional<std::string> TakeMemory(uint32_t sizeWord, const NameGame& nameGame, uint32_t cacheBlock,
                                        const std::string& emulator);

 private:
  uint32_t size_ = 0;
  std::string gameName_;
  std::function<void(const std::string&)> reporter_;
  std::string lastFailure_;
  bool toldThisJob_ = false;
  bool gaveUp_ = false;
};

}  // namespace visograft
