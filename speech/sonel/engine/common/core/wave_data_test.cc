#include "speech/sonel/engine/common/core/wave_data.h"

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::ScopedSonelLog;

TEST(WaveDataTest, EqualsWithinTolerance) {
  const int16_t base[] = {5, 100};
  const int16_t near[] = {5, 102};
  const int16_t far[] = {5, 103};
  WaveData a, b;
  EXPECT_EQ(a.sample_rate(), 16000);
  a.Set(2, 16000, base);
  struct Case {
    const int16_t* samples;
    int count;
    int rate;
    bool equal;
    const char* logged;
  };
  const Case kCases[] = {
      {near, 2, 16000, true, nullptr},
      {far, 2, 16000, false, "Sample 1 differs"},
      {base, 1, 16000, false, "Different number of samples"},
      {base, 2, 22050, false, "Different sample rate"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.logged == nullptr ? "equal" : c.logged);
    ScopedSonelLog log;
    b.Set(c.count, c.rate, c.samples);
    EXPECT_EQ(a.Equals(b, 2), c.equal);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    }
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
