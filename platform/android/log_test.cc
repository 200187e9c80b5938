#include <android/host_log_sink.h>
#include <android/log.h>

#include "gtest/gtest.h"

namespace {

TEST(AndroidLogTest, CaptureSeesPriorityTagAndTextThenRestores) {
  {
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(__android_log_write(ANDROID_LOG_INFO, "decoder", "INFO: hello"), 1);
    // Null tag and text arrive as empty strings, hence the trailing newline in Text() below.
    __android_log_write(ANDROID_LOG_ERROR, nullptr, nullptr);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0].priority, 4);
    EXPECT_EQ(capture.lines()[0].tag, "decoder");
    EXPECT_EQ(capture.lines()[0].text, "INFO: hello");
    EXPECT_EQ(capture.lines()[1].tag, "");
    EXPECT_EQ(capture.Text(), "INFO: hello\n");
  }
  testing::internal::CaptureStderr();
  __android_log_write(ANDROID_LOG_WARN, "sonel", "after");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "W/sonel: after\n");
}

TEST(AndroidLogTest, NestedCapturesRestoreTheOuterOne) {
  android_host::ScopedLogCapture outer;
  {
    android_host::ScopedLogCapture inner;
    __android_log_write(ANDROID_LOG_INFO, "t", "inner");
    EXPECT_EQ(inner.lines().size(), 1u);
  }
  // The size of one below shows that the inner line never reached the outer capture.
  __android_log_write(ANDROID_LOG_INFO, "t", "outer");
  ASSERT_EQ(outer.lines().size(), 1u);
  EXPECT_EQ(outer.lines()[0].text, "outer");
}

}  // namespace
