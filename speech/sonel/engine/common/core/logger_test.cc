/*
 * Checks how the logger filters, formats and delivers lines, both to standard output and to an
 * installed sink. Tests that need the delivered values install a sink that appends to the
 * fixture's vector through a global pointer. The logger is one process-wide instance, so the
 * fixture restores its sink and threshold after each test. The fatal case runs as a death test,
 * because that level aborts the process.
 */
#include "speech/sonel/engine/common/core/logger.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

struct SinkLine {
  LogLevel level;
  std::string tag;
  std::string text;
};
// The sink is a plain function pointer and cannot carry state, so it finds the running fixture's
// vector here; null outside a LoggerTest.
std::vector<SinkLine>* g_lines = nullptr;

void RecordingSink(LogLevel level, const char* tag, const char* text) {
  g_lines->push_back({level, tag, text});
}

class LoggerTest : public testing::Test {
 protected:
  void SetUp() override { g_lines = &lines_; }
  void TearDown() override {
    Logger::SetCallback(nullptr);
    Logger::SetLevel(LOG_LEVEL_INFO);
    g_lines = nullptr;
  }
  std::vector<SinkLine> lines_;
};

TEST_F(LoggerTest, WithoutSinkWritesLevelAndTextToStandardOutput) {
  testing::internal::CaptureStdout();
  Logger::Info("x");
  Logger::Debug("dropped");
  Logger::Verbatim("v%d", 1);
  Logger::Warn("w");
  // Verbatim adds neither level nor newline, so "v1" runs straight into "3 w"; the debug line (1)
  // is below the default threshold (2).
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "2 x\nv13 w\n");
}

TEST_F(LoggerTest, SinkReceivesLevelAndTagAndNothingReachesStandardOutput) {
  Logger::SetCallback(&RecordingSink);
  testing::internal::CaptureStdout();
  Logger::Warn("careful %s", "now");
  SONEL_ERROR("bad %d", 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0].level, 3);
  EXPECT_EQ(lines_[0].tag, "sonel");
  EXPECT_EQ(lines_[0].text, "careful now");
  EXPECT_EQ(lines_[1].level, 4);
  // rfind from position 0 matches only at the start; the line number after the colon is left
  // unchecked.
  EXPECT_EQ(lines_[1].text.rfind("[logger_test.cc:", 0), 0u) << lines_[1].text;
  EXPECT_NE(lines_[1].text.find("] bad 7"), std::string::npos);
}

TEST_F(LoggerTest, LongTextsAreCutTo4095Characters) {
  Logger::SetCallback(&RecordingSink);
  const std::string long_text(5000, 'a');
  Logger::Info("%s", long_text.c_str());
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].text, std::string(4095, 'a'));
}

TEST_F(LoggerTest, FormattingErrorGivesAnEmptyText) {
  Logger::SetCallback(&RecordingSink);
  // An invalid wide character makes vsnprintf fail.
  const wchar_t bad[] = {static_cast<wchar_t>(0x7fffffff), 0};
  Logger::Warn("%ls", bad);
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].text, "");
}

TEST_F(LoggerTest, LevelsAndThresholds) {
  struct Case {
    int input;
    int level;
  };
  for (const Case& c : std::vector<Case>{{0, 0}, {1, 1}, {5, 5}, {6, 0}, {-1, 0}}) {
    EXPECT_EQ(Logger::IntToLevel(c.input), c.level) << c.input;
  }
  EXPECT_FALSE(Logger::DebugEnabled());
  // The cast selects the overload that caps 9 to 5; a plain int 9 would go through IntToLevel and
  // become 0.
  Logger::SetLevel(static_cast<LogLevel>(9));
  EXPECT_EQ(Logger::GetLevel(), 5);
  Logger::SetCallback(&RecordingSink);
  Logger::Error("dropped");
  Logger::Verbatim("kept");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].level, 0);
  Logger::SetLevel(0);
  EXPECT_TRUE(Logger::ShouldLog(LOG_LEVEL_VERBATIM));
  EXPECT_TRUE(Logger::DebugEnabled());
}

// Writes to stderr because EXPECT_DEATH matches its pattern against the dying child's stderr;
// lines recorded in memory would be lost with that process.
void FatalSink(LogLevel level, const char*, const char* text) {
  fprintf(stderr, "sink got %d %s\n", level, text);
}

TEST(LoggerDeathTest, FatalReachesTheSinkThenAborts) {
  EXPECT_DEATH(
      {
        Logger::SetCallback(&FatalSink);
        Logger::Fatal("the end");
      },
      "sink got 5 the end");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
