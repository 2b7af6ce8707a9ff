// Guards a test of something that must not wait on a FIFO: a regression fails the test instead
// of hanging the test program.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace visograft::testing {

// Runs work on a thread of its own. When it has not returned within limit, opens fifo as a
// writer would, which releases an open or read waiting on it, lets work finish and returns
// false; true when work returned in time.
bool ReturnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& work,
                             std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace visograft::testing
