// How a long job (a load, a write-back) reports how far it has got and learns that it is to stop,
// for a window that runs it on a worker thread. Passed by pointer; null when nobody is watching.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace visograft {

struct JobControl {
  // Called from the job's thread with the work done so far and the whole of it.
  std::function<void(uint64_t done, uint64_t total)> progress;
  // Set from any thread; the job stops at its next record and keeps what it has made.
  std::atomic<bool> cancel{false};

  bool Cancelled() const { return cancel.load(std::memory_order_relaxed); }
  void Report(uint64_t done, uint64_t total) const {
    if (progress) progress(done, total);
  }
  // From any thread: asks the job to stop.
  void Cancel() { cancel.store(true); }
  // Before the next job: nothing asked of it yet.
  void Reset() { cancel.store(false); }
};

}  // namespace visograft
