/*
 * Checks the computed boundaries, the refusals and the logged messages of the calculator. The
 * fixture routes the engine logger into a list of its own for the length of each test, so a test
 * can ask both what was returned and which errors were logged. Tables of cases drive the valid and
 * the refused inputs, and the last test counts the errors of a single call.
 */
#include "speech/sonel/engine/ling_arch/diphone_boundary_calculator.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// The logger callback is a plain function without a context argument, so it finds the running
// fixture's list through this pointer. It is null outside a test.
std::vector<std::string>* g_errors = nullptr;

void RecordErrors(LogLevel level, const char* /*tag*/, const char* text) {
  // Lines of other levels are dropped, so the tests that look at errors_ see errors alone.
  if (level == LOG_LEVEL_ERROR) g_errors->push_back(text);
}

class DiphoneBoundaryCalculatorTest : public testing::Test {
 protected:
  void SetUp() override {
    g_errors = &errors_;
    // The callback goes in after g_errors is set, and TearDown removes it before clearing the
    // pointer, so RecordErrors does not meet a null list.
    Logger::SetCallback(&RecordErrors);
  }
  void TearDown() override {
    Logger::SetCallback(nullptr);
    g_errors = nullptr;
  }
  // True when some error line ends with `text`.
  bool Logged(const std::string& text) const {
    for (const std::string& line : errors_) {
      // The size test must come first: for a line shorter than the text the unsigned subtraction
      // would wrap. Matching only the end leaves out whatever the logger puts before the message.
      if (line.size() >= text.size() &&
          line.compare(line.size() - text.size(), text.size(), text) == 0) {
        return true;
      }
    }
    return false;
  }
  std::vector<std::string> errors_;
};

struct ValidCase {
  const char* what;
  float start, end;
  bool use_state_boundaries;
  std::vector<float> boundaries;
  float expected;
};

TEST_F(DiphoneBoundaryCalculatorTest, ComputesTheBoundary) {
  // The second case passes boundaries but does not use them, so it expects the phone's middle,
  // (0.1 + 0.3) / 2 = 0.2. With boundaries 0.2, 0.4 and 0.6 the result is (0.2 + 0.4) / 2 = 0.3,
  // not the central 0.4.
  const ValidCase kCases[] = {
      {"middle of the phone", 0.1f, 0.3f, true, {}, 0.2f},
      {"boundaries ignored, still valid", 0.1f, 0.3f, false,
       {0.15f, 0.2f, 0.25f}, 0.2f},
      {"four boundaries: middle of the central two", 0.0f, 1.0f, true,
       {0.2f, 0.4f, 0.6f, 0.8f}, 0.5f},
      {"one boundary: middle of start and it", 0.0f, 1.0f, true, {0.4f}, 0.2f},
      {"three boundaries: middle of the first two", 0.0f, 1.0f, true,
       {0.2f, 0.4f, 0.6f}, 0.3f},
  };
  for (const ValidCase& c : kCases) {
    // No case expects a negative time, so a result that was never written shows up in the
    // comparison.
    float out = -1.0f;
    EXPECT_TRUE(DiphoneBoundaryCalculator::Run(c.start, c.end,
                                               c.use_state_boundaries,
                                               c.boundaries, &out))
        << c.what;
    EXPECT_FLOAT_EQ(out, c.expected) << c.what;
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DiphoneBoundaryCalculatorTest, RepeatedFieldFormAgrees) {
  google::protobuf::RepeatedField<float> boundaries;
  boundaries.Add(0.2f);
  boundaries.Add(0.4f);
  float out = 0.0f;
  EXPECT_TRUE(DiphoneBoundaryCalculator::Run(0.0f, 1.0f, true, boundaries, &out));
  EXPECT_FLOAT_EQ(out, 0.3f);
}

struct InvalidCase {
  const char* what;
  float start, end;
  std::vector<float> boundaries;
  const char* error;
};

TEST_F(DiphoneBoundaryCalculatorTest, RefusesInconsistentTimes) {
  const InvalidCase kCases[] = {
      {"empty phone", 0.5f, 0.5f, {},
       "] phoneme_end <= phoneme_start (0.500000 > 0.500000)"},
      {"equal boundaries", 0.0f, 1.0f, {0.2f, 0.2f},
       "] state_boundaries[1] <= state_boundaries[0] (0.200000 <= 0.200000)"},
      {"first boundary at the start", 0.1f, 1.0f, {0.1f},
       "] state_boundaries[0] <= phoneme_start (0.100000 <= 0.100000)"},
      {"last boundary at the end", 0.0f, 0.3f, {0.1f, 0.3f},
       "] phoneme_end <= state_boundaries[1] (0.300000 <= 0.300000)"},
  };
  for (const InvalidCase& c : kCases) {
    errors_.clear();
    // A value that no computation here yields; finding it unchanged shows that a refused call left
    // the output alone.
    float out = 7.0f;
    EXPECT_FALSE(
        DiphoneBoundaryCalculator::Run(c.start, c.end, true, c.boundaries, &out))
        << c.what;
    EXPECT_EQ(out, 7.0f) << c.what << ": output written";
    EXPECT_TRUE(Logged(c.error)) << c.what;
  }
}

// Start 0.5, end 0.1 and boundaries 0.3, 0.2 break all three rules at once: 0.3 is not after 0.5,
// 0.2 not after 0.3, and 0.1 not after 0.2. The flag is false, so this also shows that unused
// boundaries are still checked.
TEST_F(DiphoneBoundaryCalculatorTest, ReportsEveryViolation) {
  float out = 0.0f;
  EXPECT_FALSE(DiphoneBoundaryCalculator::Run(0.5f, 0.1f, false,
                                              std::vector<float>{0.3f, 0.2f},
                                              &out));
  EXPECT_EQ(errors_.size(), 3u);
}

}  // namespace
}  // namespace sonel
}  // namespace speech
