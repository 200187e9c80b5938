/*
 * Adds up wall-clock periods in milliseconds: Start notes the time of day and Stop adds what has
 * passed since.
 */
#include "speech/sonel/engine/common/core/timer.h"

namespace speech {
namespace sonel {

Timer::Timer() : running_(false), elapsed_(0), start_{} {}

void Timer::Start() {
  if (running_) return;
  running_ = true;
  gettimeofday(&start_, nullptr);
}

void Timer::Stop() {
  if (!running_) return;
  struct timeval now;
  gettimeofday(&now, nullptr);
  const long seconds = now.tv_sec - start_.tv_sec;
  const long microseconds = now.tv_usec - start_.tv_usec;
  // The added second keeps the dividend positive, so the division rounds down. From 1.9 s to 2.1
  // s: 1000 + 200000 / 1000 - 1000 = 200.
  elapsed_ += 1000 * seconds + (microseconds + 1000000) / 1000 - 1000;
  running_ = false;
}

}  // namespace sonel
}  // namespace speech
