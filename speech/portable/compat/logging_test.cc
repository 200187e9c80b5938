/*
 * Pins the exact text, priority and tag of log lines, and what checks do when they pass or fail.
 * The soft checks sit in small helper functions because they return a value from the function
 * around them, which a test body, being void, cannot do. Non-fatal lines are read back through
 * ScopedLogCapture, while fatal ones run under EXPECT_EXIT, in a child process whose exit status
 * and standard error are matched. Expected strings quote the checked source text, so renaming an
 * operand such as sample_rate_ changes them.
 */
#include "speech/portable/compat/logging.h"

#include <android/host_log_sink.h>

#include <pthread.h>

#include "google/protobuf/duration.pb.h"
#include "gtest/gtest.h"
#include "speech/portable/compat/proto_checks.h"

namespace compat {
namespace {

using android_host::ScopedLogCapture;

bool SoftCheck(bool ok) {
  SOFT_CHECK(ok, false);
  return true;
}

constexpr int kMinAcceptableSampleRate = 16000;

bool CheckRate(int sample_rate_) {
  SOFT_CHECK_GE(sample_rate_, kMinAcceptableSampleRate, false);
  return true;
}

// The failure value here is a null pointer instead of false. kOk is static so that the pointer
// returned on success stays valid after the call.
const int* SoftCheckWithMessage(const google::protobuf::Duration& d) {
  SOFT_CHECK_MSG(d.seconds() > 0, d, nullptr);
  static int kOk = 1;
  return &kOk;
}

bool CompareWithMessage(int a, const google::protobuf::Duration& d) {
  SOFT_CHECK_EQ_MSG(a, d.seconds(), d, false);
  return true;
}

TEST(LogLineTest, EverySeverityGoesOutAtPriorityFourWithTagDecoder) {
  ScopedLogCapture capture;
  LOG(INFO) << "n=" << 3 << " x=" << 1.5;
  LOG(WARNING) << "w";
  LOG(ERROR);
  ASSERT_EQ(capture.lines().size(), 3u);
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.priority, 4);
    EXPECT_EQ(line.tag, "decoder");
  }
  EXPECT_EQ(capture.lines()[0].text, "INFO: n=3 x=1.5");
  EXPECT_EQ(capture.lines()[1].text, "WARNING: w");
  EXPECT_EQ(capture.lines()[2].text, "ERROR: ");
}

TEST(LogLineTest, VlogHonoursTheThresholdAndEvaluatesNothingBelowIt) {
  ScopedLogCapture capture;
  int evaluated = 0;
  auto count = [&evaluated]() { return ++evaluated; };
  FLAGS_v = 1;
  VLOG(2) << count();
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(evaluated, 0);
  FLAGS_v = 2;
  VLOG(2) << "shown " << count();
  // FLAGS_v is global to the process, so it goes back to its default before the assertion below
  // can leave the test early.
  FLAGS_v = 0;
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "INFO: shown 1");
}

TEST(LogLineTest, SoftChecksLogAndReturnTheFailureValue) {
  ScopedLogCapture capture;
  EXPECT_TRUE(SoftCheck(true));
  EXPECT_FALSE(SoftCheck(false));
  EXPECT_TRUE(CheckRate(16000));
  EXPECT_FALSE(CheckRate(8000));
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].text, "ERROR: Error: !(ok)");
  EXPECT_EQ(capture.lines()[1].text,
            "ERROR: condition failed: sample_rate_ (8000) >= "
            "kMinAcceptableSampleRate (16000).");
}

TEST(LogLineTest, SoftChecksWithMessagePrintItOnOneLine) {
  ScopedLogCapture capture;
  google::protobuf::Duration d;
  // With only nanos set, seconds() is 0, so both 0 > 0 and 2 == 0 fail, and the printed message
  // holds nanos alone.
  d.set_nanos(7);
  EXPECT_EQ(SoftCheckWithMessage(d), nullptr);
  EXPECT_FALSE(CompareWithMessage(2, d));
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].text,
            "ERROR: Error: (!(d.seconds() > 0)). proto message: nanos: 7");
  EXPECT_EQ(capture.lines()[1].text,
            "ERROR: condition failed: a (2) == d.seconds() (0). proto message: nanos: 7");
}

TEST(LogLineDeathTest, FatalLineIsWrittenThenTheProcessExitsWithOne) {
  EXPECT_EXIT(LOG(FATAL) << "bye", testing::ExitedWithCode(1), "I/decoder: FATAL: bye");
}

TEST(LogLineDeathTest, CheckQuotesTheConditionAsWritten) {
  const char* name = "x";
  EXPECT_EXIT(CHECK(name[0] == '"' && (name != nullptr)) << "Duplicate class registration: " << name,
              testing::ExitedWithCode(1),
              "FATAL: Check failed: name\\[0\\] == '\"' && \\(name != nullptr\\)"
              "Duplicate class registration: x");
}

TEST(LogLineDeathTest, ComparisonChecksJoinOperandsWithoutBlanks) {
  pthread_mutex_t mutex_;
  // pthread_mutex_init gives 0 on success, so comparing it with 1 fails. NULL shows up as __null
  // because the operands are macro-expanded before they are quoted.
  EXPECT_EXIT(CHECK_EQ(pthread_mutex_init(&mutex_, NULL), 1), testing::ExitedWithCode(1),
              "Check failed: pthread_mutex_init\\(&mutex_, __null\\)==1");
  int size = 3, cache_size_ = 2;
  EXPECT_EXIT(CHECK_LE(size, cache_size_), testing::ExitedWithCode(1),
              "Check failed: size<=cache_size_\n");
}

TEST(LogLineTest, PassingChecksLogNothing) {
  ScopedLogCapture capture;
  CHECK(true);
  CHECK_EQ(1, 1);
  CHECK_LT(1, 2) << "never";
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace compat
