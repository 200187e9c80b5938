/*
 * Checks the fixed-point coder from single codes up to whole stored files. Expected values come
 * from Quantized, which works in doubles from the definition instead of through the format's bit
 * operations, so an error in Encode is not repeated in the expectation. Stored data is written to
 * a StoredFile and read back through each kind in kAllKinds, because codes may be used in place or
 * not depending on the resource. ScopedSonelLog captures the messages, and tests call Reset where
 * an earlier line could satisfy a later check.
 */
#include "speech/sonel/engine/common/core/fixed_point_coder_array.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::ScopedSonelLog;
using testing_util::StoredFile;

// The value a (m, n) code of x stands for, from the definition: x rounded to
// a multiple of 2^-n (halves away from zero), clamped to the format's range.
double Quantized(double x, int m, int n) {
  // For m = 1, n = 6 the step is 1/64 and the range runs from -2 to 1.984375. The top is one step
  // short of 2^m because two's complement has one more negative code than positive ones.
  const double step = std::ldexp(1.0, -n);
  const double top = std::ldexp(1.0, m) - step;
  const double bottom = -std::ldexp(1.0, m);
  // Negative values are negated before rounding so that halves move away from zero. With step
  // 1/64, -0.0078125 is -0.5 steps and becomes -1 step; floor(x / step + 0.5) alone would give 0.
  double q = x >= 0 ? std::floor(x / step + 0.5) * step : -std::floor(-x / step + 0.5) * step;
  return std::min(top, std::max(bottom, q));
}

TEST(FixedPointFormatTest, EncodesThePinnedExamples) {
  // Codes here are x * 64 in 8 bits. 1.5 gives 96; 2.5 gives 160 and clamps to 127; -2.5 clamps to
  // -128, whose low 8 bits are 128; 0.007 gives 0.448 and rounds to 0.
  const FixedPointFormat format(1, 6);
  const struct {
    double x;
    uint64_t code;
  } cases[] = {{1.5, 96},       {2.5, 127},  {-2.5, 128},  {0.0078125, 1}, {-0.0078125, 255},
               {0.0, 0},        {-1.0, 192}, {1.984375, 127}, {-2.0, 128}, {0.007, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(format.Encode(c.x), c.code) << c.x;
    // The comparison is with the quantized value, since clamped or rounded inputs such as 2.5 do
    // not come back as themselves.
    EXPECT_DOUBLE_EQ(format.Decode(c.code), Quantized(c.x, 1, 6)) << c.x;
  }
  // 16 bits: -1.0 with m = 1, n = 14 is 0xC000, stored byte-reversed.
  const FixedPointFormat wide(1, 14);
  EXPECT_EQ(wide.Encode(-1.0), 0xC000u);
  EXPECT_EQ(coder_internal::ReverseCodeBytes(0xC000, 16), 0x00C0u);
  EXPECT_EQ(coder_internal::ReverseCodeBytes(0x11223344, 32), 0x44332211u);
  // Bits above the width are dropped even where there is nothing to reverse.
  EXPECT_EQ(coder_internal::ReverseCodeBytes(0x1AB, 8), 0xABu);
  // The widest format encodes and decodes its extremes.
  const FixedPointFormat full(3, 60);
  // -8.0 * 2^60 is -2^63, the smallest int64, so the lower clamp is exercised at the edge of the
  // integer type.
  EXPECT_DOUBLE_EQ(full.Decode(full.Encode(-8.0)), -8.0);
  // Both sides are 8.0 in double precision: 2^-60 is far below the spacing of doubles near 8, so
  // the subtraction rounds back up.
  EXPECT_DOUBLE_EQ(full.Decode(full.Encode(1e30)), 8.0 - std::ldexp(1.0, -60));
}

// m grows with the largest magnitude of either sign, and a magnitude of exactly 2.0 still gets m =
// 1, so +2.0 is later clamped by one step while -2.0 is exact. 1000 needs m = 10: 16 bits leave n
// = 5, but 8 bits would leave n = -3, which is refused.
TEST(FixedPointFormatTest, ParametersFollowTheLargestMagnitude) {
  ScopedSonelLog log;
  const struct {
    std::vector<double> values;
    int width;
    bool ok;
    int m;
  } cases[] = {{{-1.0, 0.25, 1.0}, 8, true, 1},  {{0.5, 3.7}, 8, true, 2},
               {{-3.7, 1.0}, 16, true, 2},      {{-1000, 2}, 16, true, 10},
               {{1000}, 8, false, 0},           {{2.0, -2.0}, 8, true, 1},
               {{5.0, -7.5}, 32, true, 3}};
  for (const auto& c : cases) {
    log.Reset();
    int m = -1, n = -1;
    ASSERT_EQ(coder_internal::DetermineParameters(c.values, c.width, &m, &n), c.ok) << c.values[0];
    if (c.ok) {
      EXPECT_EQ(m, c.m) << c.values[0];
      EXPECT_EQ(n, c.width - c.m - 1);
    } else {
      EXPECT_TRUE(log.Has("We don't have enough bits left for the fractional part")) << log.Text();
    }
  }
}

TEST(FixedPointCoderArrayTest, CompileChoosesTheNarrowestWidthWithinTheBound) {
  ScopedSonelLog log;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<double> values(400);
  for (double& v : values) v = unit(rng);
  // Rounding errors spread evenly over a step have an rmse of about step / sqrt(12). With m = 1
  // that is about 0.0045 for 8 bits, 1.8e-5 for 16 and 2.7e-10 for 32, so each bound has a clear
  // margin on both sides.
  const struct {
    double bound;
    int width;
  } cases[] = {{0.1, 8}, {1e-3, 16}, {1e-4, 16}, {1e-6, 32}};
  for (const auto& c : cases) {
    FixedPointCoderArray<double> coder;
    double rmse = -1;
    ASSERT_TRUE(coder.Compile(values, c.bound, &rmse)) << c.bound;
    EXPECT_EQ(coder.width(), c.width) << c.bound;
    EXPECT_EQ(coder.m(), 1);
    EXPECT_EQ(coder.count(), 400);
    // The rmse from the definition, and every value within half a step.
    double sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      double decoded = 0;
      ASSERT_TRUE(coder.Decode(i, &decoded));
      EXPECT_DOUBLE_EQ(decoded, Quantized(values[i], coder.m(), coder.n()));
      sum += (decoded - values[i]) * (decoded - values[i]);
    }
    EXPECT_NEAR(rmse, std::sqrt(sum / values.size()), 1e-12);
    EXPECT_LT(rmse, c.bound);
  }
  // Large magnitudes skip 8 bits (n would be negative).
  FixedPointCoderArray<double> big;
  double rmse;
  log.Reset();
  // 1000 needs m = 10, so the 8-bit attempt only logs its warning and Compile goes on to 16 bits
  // with n = 16 - 10 - 1 = 5. The three values are multiples of 1/32, so the bound is easily met.
  ASSERT_TRUE(big.Compile({1000.0, -3.25, 0.5}, 0.5, &rmse));
  EXPECT_EQ(big.width(), 16);
  EXPECT_EQ(big.n(), 5);
  EXPECT_TRUE(log.Has("We don't have enough bits left")) << log.Text();
}

TEST(FixedPointCoderArrayTest, EmptyOrUnreachableCompilesFail) {
  ScopedSonelLog log;
  FixedPointCoderArray<double> coder;
  double rmse = 7;
  EXPECT_FALSE(coder.Compile({}, 1e-4, &rmse));
  const std::string text = log.Text();
  size_t nothing = 0;
  for (size_t at = text.find("Nothing to encode!"); at != std::string::npos;
       at = text.find("Nothing to encode!", at + 1)) {
    ++nothing;
  }
  // One message comes from each of the widths 8, 16 and 32, which shows that a failed width does
  // not end the search.
  EXPECT_EQ(nothing, 3u) << text;
  EXPECT_TRUE(log.Has("Neither encoding can satisfy epsilon of ")) << text;
  // The caller's rmse is written only on success, so the starting 7 must survive.
  EXPECT_EQ(rmse, 7);
  // A bound of 0 is never met: the count is set, nothing decodes.
  log.Reset();
  EXPECT_FALSE(coder.Compile({0.3, 0.2}, 0.0, &rmse));
  EXPECT_EQ(coder.count(), 2);
  double v;
  // The failed Compile leaves the width at its initial 1, which Decode refuses although count() is
  // 2.
  EXPECT_FALSE(coder.Decode(0, &v));
}

TEST(FixedPointCoderArrayTest, CodesOfEveryWidthRoundTripThroughFiles) {
  ScopedSonelLog log;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> spread(-6.0, 6.0);
  std::vector<double> values(300);
  for (double& v : values) v = spread(rng);
  for (int width : {8, 16, 32}) {
    FixedPointCoderArray<double> coder;
    int m, n;
    ASSERT_TRUE(coder_internal::DetermineParameters(values, width, &m, &n));
    // Construct is called directly because Compile would pick a single width by itself. The Code
    // type must have exactly m + n + 1 bits, which DetermineParameters ensures for the width
    // passed to it.
    if (width == 8) coder.Construct<uint8_t>(values, m, n, 0);
    if (width == 16) coder.Construct<uint16_t>(values, m, n, 0);
    if (width == 32) coder.Construct<uint32_t>(values, m, n, 0);
    StoredFile file;
    ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return coder.Save(r); }));
    const std::string bytes = file.Bytes();
    int32_t header[3];
    // The copy avoids reading int32 values through a char pointer that may not be aligned for
    // them.
    memcpy(header, bytes.data(), sizeof(header));
    EXPECT_EQ(header[0], m);
    EXPECT_EQ(header[1], n);
    EXPECT_EQ(header[2], 300);
    for (ReadKind kind : kAllKinds) {
      auto resource = file.Open(kind);
      FixedPointCoderArray<float> loaded;
      ASSERT_TRUE(loaded.Load(resource.get())) << KindName(kind) << width;
      EXPECT_EQ(loaded.width(), width);
      for (size_t i = 0; i < values.size(); ++i) {
        float f = 0;
        ASSERT_TRUE(loaded.Decode(i, &f));
        // The expectation is narrowed to float because the reader returns floats, and a 32-bit
        // code can hold more digits than a float's 24-bit significand.
        EXPECT_FLOAT_EQ(f, static_cast<float>(Quantized(values[i], m, n))) << width << " " << i;
      }
      float f;
      log.Reset();
      EXPECT_FALSE(loaded.Decode(300, &f));
      EXPECT_TRUE(log.Has("Failed to read val at index 300")) << log.Text();
    }
  }
}

TEST(FixedPointCoderArrayTest, CorruptHeadersAndWidthsAreRefused) {
  ScopedSonelLog log;
  FixedPointCoderArray<double> coder;
  double rmse;
  // All three values are multiples of 1/8, so 8-bit codes hold them exactly and the bound is met
  // at the first width.
  ASSERT_TRUE(coder.Compile({0.5, -0.25, 0.125}, 1e-3, &rmse));
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return coder.Save(r); }));
  const std::string good = file.Bytes();
  // Replaces only the 12 header bytes and keeps the valid codes behind them, so a refusal must
  // come from the header or from its count not matching the codes.
  auto with_header = [&](int32_t m, int32_t n, int32_t count) {
    std::string bytes = good;
    const int32_t header[3] = {m, n, count};
    memcpy(&bytes[0], header, sizeof(header));
    return bytes;
  };
  // 40 + 24 + 1 is 65, one bit too many. 0x60000000 added to itself exceeds int32, so the limits
  // must be tested on m and n separately before the sum. Cutting at 10 bytes ends inside the
  // count, which occupies bytes 8 to 11.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;  // null: a short read, no message
  } cases[] = {{"negative m", with_header(-1, 6, 3), "Corrupt fixed-point header"},
               {"negative n", with_header(1, -6, 3), "Corrupt fixed-point header"},
               {"65 bits", with_header(40, 24, 3), "Corrupt fixed-point header"},
               {"a sum that overflows", with_header(0x60000000, 0x60000000, 3),
                "Corrupt fixed-point header"},
               {"negative count", with_header(1, 6, -3), "Corrupt fixed-point header"},
               {"more values than codes", with_header(1, 6, 300000), "does not fit"},
               {"no count", good.substr(0, 10), nullptr},
               {"cut codes", good.substr(0, good.size() - 1), "runs past the end"}};
  for (const auto& c : cases) {
    file.SetBytes(c.bytes);
    for (ReadKind kind : kAllKinds) {
      log.Reset();
      auto resource = file.Open(kind);
      FixedPointCoderArray<float> loaded;
      EXPECT_FALSE(loaded.Load(resource.get())) << c.what << " " << KindName(kind);
      if (c.message != nullptr) {
        EXPECT_TRUE(log.Has(c.message)) << c.what << log.Text();
      }
    }
  }
  // A well-formed header of another width loads but does not decode.
  file.SetBytes(with_header(10, 13, 3));
  auto resource = file.Open(ReadKind::kMemory);
  FixedPointCoderArray<float> odd;
  // Load accepts a width up to 64 if the codes cover the count; 10 + 13 + 1 = 24 is turned down
  // only when a value is decoded.
  ASSERT_TRUE(odd.Load(resource.get()));
  float f;
  log.Reset();
  EXPECT_FALSE(odd.Decode(0, &f));
  EXPECT_TRUE(log.Has("Corrupt encoding size: 24")) << log.Text();
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* r) { return FixedPointCoderArray<float>().Load(r); }, "Load");
}

TEST(FixedPointCoderArrayTest, ConstructLogsItsChoiceWhenVerbose) {
  ScopedSonelLog log;
  // The verbosity flag is global, so its old value is kept to be put back after Compile.
  const int32_t saved = compat::FLAGS_v;
  compat::FLAGS_v = 1;
  FixedPointCoderArray<double> coder;
  double rmse;
  ASSERT_TRUE(coder.Compile({0.5, -0.5}, 0.1, &rmse));
  compat::FLAGS_v = saved;
  // 0.5 and -0.5 are exact in 8 bits, hence the rmse of 0 in the message.
  EXPECT_TRUE(log.Has("Choosing 8-bit representation (rmse: 0).")) << log.Text();
}

TEST(ReadShrunkArrayValueTest, ReadsInsideTheCountOnly) {
  const std::vector<uint16_t> values = {5, 60000, 7};
  uint64_t descriptor[2];
  std::vector<uint64_t> words;
  ShrunkArray::Write(values.data(), 3, 3, descriptor, &words);
  ShrunkArrayStorage storage;
  storage.Assign(descriptor, words);
  uint16_t v = 0;
  // 60000 needs all 16 bits, so a reader that treated the value as signed would return a negative
  // number.
  ASSERT_TRUE(ReadShrunkArrayValue(storage, 3, 1, &v));
  EXPECT_EQ(v, 60000);
  // Index 3 equals the count and is the first one out of range.
  EXPECT_FALSE(ReadShrunkArrayValue(storage, 3, 3, &v));
}

}  // namespace
}  // namespace sonel
}  // namespace speech
