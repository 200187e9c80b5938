/*
 * Runs one timer through two sleeps and checks that periods add up and that a repeated Start or
 * Stop changes nothing.
 */
#include "speech/sonel/engine/common/core/timer.h"

#include <chrono>
#include <thread>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

TEST(TimerTest, AddsUpPeriodsAndIgnoresStopWhenNotRunning) {
  Timer timer;
  EXPECT_FALSE(timer.running());
  EXPECT_EQ(timer.elapsed(), 0);
  timer.Stop();
  EXPECT_EQ(timer.elapsed(), 0);

  timer.Start();
  EXPECT_TRUE(timer.running());
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  timer.Stop();
  const double first = timer.elapsed();
  // A period is rounded down to whole milliseconds, so the bound lies 1 below the 15 slept.
  EXPECT_GE(first, 14);
  EXPECT_EQ(first, static_cast<double>(static_cast<long>(first)));  // whole milliseconds

  timer.Stop();
  EXPECT_EQ(timer.elapsed(), first);

  timer.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  timer.Start();  // already running: the period goes on
  timer.Stop();
  // Had the second Start taken a new start time, this period would be close to 0 and the sum too
  // small.
  EXPECT_GE(timer.elapsed(), first + 14);
  EXPECT_FALSE(timer.running());
}

}  // namespace
}  // namespace sonel
}  // namespace speech
