// Host-only hook of the Android log stand-in: lets a test see every line that
// reaches __android_log_write. Not part of the NDK; never used on Android.
#ifndef PLATFORM_ANDROID_INCLUDE_ANDROID_HOST_LOG_SINK_H_
#define PLATFORM_ANDROID_INCLUDE_ANDROID_HOST_LOG_SINK_H_

#include <functional>
#include <string>
#include <vector>

namespace android_host {

struct LogLine {
  int priority;
  std::string tag;
  std::string text;
};

using LogSink = std::function<void(const LogLine&)>;

// Replaces the sink; an empty function restores writing to standard error.
// Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// Collects every line written while it lives, then restores the previous
// sink. Thread-safe: lines from several threads are appended whole.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<LogLine> lines() const;
  // Texts of all lines, joined with '\n'.
  std::string Text() const;

 private:
  struct State;
  State* state_;
  LogSink previous_;
};

}  // namespace android_host

#endif  // PLATFORM_ANDROID_INCLUDE_ANDROID_HOST_LOG_SINK_H_
