/*
 * Checks the throttle against a clock moved by hand: 15 ms after a restart is too soon, 16 ms is
 * due, and an answer of true begins the next interval.
 */
#include "console/present_throttle.h"

#include <gtest/gtest.h>

namespace quire {
namespace {

using std::chrono::milliseconds;

TEST(PresentThrottleTest, DueOncePerIntervalCountedFromTheLastTime) {
  PresentThrottle::Clock::time_point now{};
  PresentThrottle throttle([&now] { return now; });
  throttle.Restart();
  now += milliseconds(15);
  EXPECT_FALSE(throttle.Due());
  now += milliseconds(1);
  EXPECT_TRUE(throttle.Due());
  EXPECT_FALSE(throttle.Due());
  now += milliseconds(40);
  EXPECT_TRUE(throttle.Due());
  throttle.Restart();
  EXPECT_FALSE(throttle.Due());
}

}  // namespace
}  // namespace quire
