// What the sources of a running emulator's memory share: they write in place, keep the sentence
// of why a read or write did not arrive and tell it once a job, and after a failure that lasts
// (the process ended, nothing answers any more) fail the rest of the job at once instead of
// waiting out a timeout for every block.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "memory/memory_source.h"

namespace visograft {

// Whether memory holds a game this program knows: the game layer's recogniser, given by the
// caller, since this layer knows no game.
using HoldsGame = std::function<bool(MemorySource& image)>;
// Which game memory holds, as a list of running emulators names it ("second game"); nothing
// when it holds none.
using NameGame = std::function<std::optional<std::string>(MemorySource& image)>;

// A NameGame for a caller that can only say yes or no: the game is then named generically.
NameGame NameGameFrom(HoldsGame holdsGame);

class LiveSource : public MemorySource {
 public:
  bool WritesNewFile() const override { return false; }
  // The bytes are in the emulator as soon as Write has returned true.
  Status Commit(const CommitTarget&) override { return {}; }
  void BeginJob() override;

  // Who hears why a read or write did not arrive: once a job, the first reason.
  void SetReporter(std::function<void(const std::string& sentence)> reporter) { reporter_ = std::move(reporter); }
  // Why the last read or write that failed did; empty while none has.
  const std::string& LastFailure() const { return lastFailure_; }
  // Where the memory is, for messages and lists: "pid 4242 (mupen64plus)", "RetroArch at ...".
  virtual std::string Describe() const = 0;

 protected:
  // A read or write failed for this reason. lasting: the rest of the job fails at once.
  void Failed(const std::string& sentence, bool lasting);
  bool GaveUp() const { return gaveUp_; }

 private:
  std::function<void(const std::string&)> reporter_;
  std::string lastFailure_;
  bool toldThisJob_ = false;
  bool gaveUp_ = false;
};

}  // namespace visograft
