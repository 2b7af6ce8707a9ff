#include "common/result.h"

#include <gtest/gtest.h>

#include <optional>

namespace visograft {
namespace {

TEST(Result, FailuresCarryTheirSentenceAndValuesTheirValue) {
  const Result<int> good = 7;
  ASSERT_TRUE(good);
  EXPECT_EQ(good.value(), 7);
  const Result<int> bad = Result<int>::Fail("The file is gone.");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.message(), "The file is gone.");
  const Status failed = Status::Fail("No room.");
  EXPECT_FALSE(failed);
  EXPECT_EQ(Result<int>(failed).message(), "No room.");
}

// Misuse asserts in a debug build; in a release build it is still defined: an empty message, a
// failure with a sentence of its own, an exception for a missing value.
TEST(ResultDeathTest, MisuseIsCaughtAndNeverUndefined) {
  const Status fine;
  EXPECT_DEBUG_DEATH(EXPECT_EQ(fine.message(), ""), "ok");
  EXPECT_DEBUG_DEATH(
      {
        const Result<int> fromSuccess{Status()};
        EXPECT_FALSE(fromSuccess);
        EXPECT_FALSE(fromSuccess.message().empty());
      },
      "ok");
  const Result<int> bad = Result<int>::Fail("No.");
  EXPECT_DEBUG_DEATH(EXPECT_THROW((void)bad.value(), std::bad_optional_access), "failed Result");
}

}  // namespace
}  // namespace visograft
