// Host stand-in for the Android NDK log interface. On an Android build the
// NDK's own <android/log.h> is used instead; only what the engine calls is
// declared here, with the NDK's names and values.
#ifndef PLATFORM_ANDROID_INCLUDE_ANDROID_LOG_H_
#define PLATFORM_ANDROID_INCLUDE_ANDROID_LOG_H_

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT = 1,
  ANDROID_LOG_VERBOSE = 2,
  ANDROID_LOG_DEBUG = 3,
  ANDROID_LOG_INFO = 4,
  ANDROID_LOG_WARN = 5,
  ANDROID_LOG_ERROR = 6,
  ANDROID_LOG_FATAL = 7,
  ANDROID_LOG_SILENT = 8,
} android_LogPriority;

// Writes one log line. On the host the line goes to the installed sink (see
// <android/host_log_sink.h>), or to standard error as "<prio>/<tag>: <text>".
// Returns 1, as the NDK does for a written line.
int __android_log_write(int prio, const char* tag, const char* text);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_ANDROID_INCLUDE_ANDROID_LOG_H_
