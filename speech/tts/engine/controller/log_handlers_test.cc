/*
 * Captures Android log output and compares the priority, tag and text that each handler produces.
 * Most tests call a handler directly; one goes through InstallLogHandlers and the logger itself.
 * The fatal case runs as a death test, since it ends its process.
 */
#include "speech/tts/engine/controller/log_handlers.h"

#include <android/host_log_sink.h>

#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

TEST(LogHandlersTest, EngineCoreLinesKeepTheirTagAtTheirPriority) {
  const struct {
    int level;
    // Levels 6 and -1 lie just outside the known range on either side and must give 3, the debug
    // priority.
    int priority;
  } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 3}, {-1, 3}};
  for (const auto& c : cases) {
    android_host::ScopedLogCapture capture;
    SonelLogHandler(static_cast<sonel::LogLevel>(c.level), "sonel", "text");
    ASSERT_EQ(1u, capture.lines().size());
    EXPECT_EQ(c.priority, capture.lines()[0].priority) << "level " << c.level;
    EXPECT_EQ("sonel", capture.lines()[0].tag);
    EXPECT_EQ("text", capture.lines()[0].text);
  }
}

TEST(LogHandlersTest, EngineCoreErrorsReachTheLogThroughTheCallback) {
  InstallLogHandlers();
  android_host::ScopedLogCapture capture;
  sonel::Logger::Error("broken %d", 7);
  ASSERT_EQ(1u, capture.lines().size());
  // Priority 6 is ANDROID_LOG_ERROR.
  EXPECT_EQ(6, capture.lines()[0].priority);
  EXPECT_EQ("broken 7", capture.lines()[0].text);
  // Takes back the engine-core callback only; the protobuf handler stays installed for the rest of
  // the process.
  sonel::Logger::SetCallback(nullptr);
}

TEST(LogHandlersTest, ProtobufMessagesBecomeDecoderLines) {
  const struct {
    google::protobuf::LogLevel level;
    const char* text;
  } cases[] = {
      {google::protobuf::LOGLEVEL_INFO, "INFO: f.cc:12 - message"},
      {google::protobuf::LOGLEVEL_WARNING, "WARNING: f.cc:12 - message"},
      {google::protobuf::LOGLEVEL_ERROR, "ERROR: f.cc:12 - message"},
  };
  for (const auto& c : cases) {
    android_host::ScopedLogCapture capture;
    ProtobufLogHandler(c.level, "f.cc", 12, "message");
    ASSERT_EQ(1u, capture.lines().size());
    // Priority 4, ANDROID_LOG_INFO, for all three: the severity shows only in the text.
    EXPECT_EQ(4, capture.lines()[0].priority);
    EXPECT_EQ("decoder", capture.lines()[0].tag);
    EXPECT_EQ(c.text, capture.lines()[0].text);
  }
}

TEST(LogHandlersDeathTest, AFatalProtobufMessageEndsTheProcess) {
  // Runs in a child process, which must exit normally with status 1, not by a signal, after
  // writing the line to stderr.
  EXPECT_EXIT(ProtobufLogHandler(google::protobuf::LOGLEVEL_FATAL, "f.cc", 1, "bad"),
              ::testing::ExitedWithCode(1), "FATAL: f.cc:1 - bad");
}

}  // namespace
}  // namespace tts
}  // namespace speech
