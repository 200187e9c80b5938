/*
 * Routes each static Clock call to the replacement clock if one is set, and otherwise to a
 * ClockImpl singleton built on the system's time calls. GetClock chooses anew on every call, so a
 * change of clock takes effect with the next one.
 */
#include "japanese_segmenter/base/clock.h"

#include <sys/time.h>

#include "japanese_segmenter/base/once.h"

namespace ruzen {
namespace {

class ClockImpl : public ClockInterface {
 public:
  void GetTimeOfDay(uint64_t* sec, uint32_t* usec) override {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    *sec = tv.tv_sec;
    *usec = tv.tv_usec;
  }
  uint64_t GetTime() override { return static_cast<uint64_t>(time(nullptr)); }
  bool GetTmWithOffsetSecond(time_t offset_sec, tm* output) override {
    // The offset is added before the conversion, so localtime_r applies the local rules in force
    // at the shifted moment.
    const time_t t = time(nullptr) + offset_sec;
    return localtime_r(&t, output) != nullptr;
  }
  uint64_t GetFrequency() override { return 1000000; }
  uint64_t GetTicks() override {
    uint64_t sec;
    uint32_t usec;
    GetTimeOfDay(&sec, &usec);
    // Matches GetFrequency: 2 seconds and 5 microseconds give 2000005 ticks.
    return sec * 1000000 + usec;
  }
};

ClockInterface* g_clock = nullptr;

ClockInterface* GetClock() {
  if (g_clock != nullptr) return g_clock;
  return Singleton<ClockImpl>::get();
}

}  // namespace

void Clock::GetTimeOfDay(uint64_t* sec, uint32_t* usec) { GetClock()->GetTimeOfDay(sec, usec); }
uint64_t Clock::GetTime() { return GetClock()->GetTime(); }
bool Clock::GetTmWithOffsetSecond(tm* time_with_offset, int offset_sec) {
  // The two arguments change places between the static method and the interface.
  return GetClock()->GetTmWithOffsetSecond(offset_sec, time_with_offset);
}
uint64_t Clock::GetFrequency() { return GetClock()->GetFrequency(); }
uint64_t Clock::GetTicks() { return GetClock()->GetTicks(); }
void Clock::SetClockForUnitTest(ClockInterface* clock) { g_clock = clock; }

}  // namespace ruzen
