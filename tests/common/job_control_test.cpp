#include "common/job_control.h"

#include <gtest/gtest.h>

#include <thread>

namespace visograft {
namespace {

TEST(JobControl, PauseRunsItsTimeOrEndsAtTheCancel) {
  JobControl job;
  EXPECT_TRUE(job.Pause(std::chrono::milliseconds(1)));

  // A cancel from another thread ends a pause of a minute; one that comes first ends the next
  // pause before it begins.
  std::thread canceller([&job] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.Cancel();
  });
  EXPECT_FALSE(job.Pause(std::chrono::minutes(1)));
  canceller.join();
  EXPECT_TRUE(job.Cancelled());
  EXPECT_FALSE(job.Pause(std::chrono::minutes(1)));

  job.Reset();
  EXPECT_FALSE(job.Cancelled());
  EXPECT_TRUE(job.Pause(std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace visograft
