// How a long job (a load, a write-back) reports how far it has got and learns that it is to stop,
// for a window that runs it on a worker thread. Passed by pointer; null when nobody is watching.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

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
  // From any thread: asks the job to stop, and ends a pause it is waiting out.
  void Cancel() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cancel.store(true);
    }
    woken_.notify_all();
  }
  // Before the next job: nothing asked of it yet.
  void Reset() { cancel.store(false); }
  // On the job's thread: waits for duration, or until Cancel, whichever comes first. False when
  // the job is cancelled.
  bool Pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !woken_.wait_for(lock, duration, [this] { return Cancelled(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
};

}  // namespace visograft
