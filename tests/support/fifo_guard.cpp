#include "support/fifo_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace visograft::testing {

bool ReturnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& work,
                             std::chrono::milliseconds limit) {
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  const bool inTime = done.wait_for(limit) == std::future_status::ready;
  if (!inTime) {
    // A writer that comes and goes: the waiting open returns, and its read then finds the end.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (writer >= 0) ::close(writer);
  }
  runner.join();
  return inTime;
}

}  // namespace visograft::testing
