// The library's replaceable clock. Every Clock call goes to the clock set by
// SetClockForUnitTest, otherwise to a process-wide system clock.
#ifndef JAPANESE_SEGMENTER_BASE_CLOCK_H_
#define JAPANESE_SEGMENTER_BASE_CLOCK_H_

#include <cstdint>
#include <ctime>

namespace ruzen {

class ClockInterface {
 public:
  virtual ~ClockInterface() = default;
  virtual void GetTimeOfDay(uint64_t* sec, uint32_t* usec) = 0;
  virtual uint64_t GetTime() = 0;
  // Local time of now + offset_sec; false when it cannot be converted.
  virtual bool GetTmWithOffsetSecond(time_t offset_sec, tm* output) = 0;
  virtual uint64_t GetFrequency() = 0;
  virtual uint64_t GetTicks() = 0;
};

class Clock {
 public:
  static void GetTimeOfDay(uint64_t* sec, uint32_t* usec);
  static uint64_t GetTime();
  static bool GetTmWithOffsetSecond(tm* time_with_offset, int offset_sec);
  // Ticks per second: 1000000 for the system clock.
  static uint64_t GetFrequency();
  // Microseconds for the system clock.
  static uint64_t GetTicks();
  // Replaces the clock (not owned); null restores the system clock.
  static void SetClockForUnitTest(ClockInterface* clock);
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_BASE_CLOCK_H_
