// speech::sonel::Logger: the logger of the engine core.
//
// One process-wide instance with a threshold (2, info) and an optional sink.
// Without a sink a line goes to standard output as "<level> <text>\n" (level 0:
// the text alone). A level-5 (fatal) line flushes every stream and aborts:
// keep it for broken internal invariants; bad data files log at level 4 and
// fail through the caller's error path.
//
// Engine-core code logs through the SONEL_* macros below, which prefix the
// message with "[<file base name>:<line>] ".
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_LOGGER_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_LOGGER_H_

namespace speech {
namespace sonel {

// The number itself is what is written and passed to the sink.
enum LogLevel : int {
  LOG_LEVEL_VERBATIM = 0,
  LOG_LEVEL_DEBUG = 1,
  LOG_LEVEL_INFO = 2,
  LOG_LEVEL_WARN = 3,
  LOG_LEVEL_ERROR = 4,
  LOG_LEVEL_FATAL = 5,
};

class Logger {
 public:
  // Receives (level, "sonel", text); texts are NUL-terminated.
  typedef void (*Callback)(LogLevel level, const char* tag, const char* text);

  static Logger& Instance();

  // Replaces the sink; null restores standard output.
  static void SetCallback(Callback callback);
  static LogLevel GetLevel();
  // Levels of 5 and above are stored as 5.
  static void SetLevel(LogLevel level);
  static void SetLevel(int level) { SetLevel(IntToLevel(level)); }
  // 1 to 5 map to themselves, anything else to 0.
  static LogLevel IntToLevel(int level);
  static bool ShouldLog(LogLevel level);
  static bool DebugEnabled();

  // Formats (into at most 4095 characters) and writes when ShouldLog(level).
  static void printf(LogLevel level, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
  [[noreturn]] static void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // Level 0, whatever the threshold.
  static void Verbatim(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // Hands a finished line to the sink or standard output; aborts at level 5.
  // Returns the number of characters written to standard output.
  int WriteLogLine(LogLevel level, const char* text);

 private:
  Logger() = default;

  Callback callback_ = nullptr;
  LogLevel level_ = LOG_LEVEL_INFO;
};

namespace internal {
// The text after the last '/' of a path.
constexpr const char* SourceBaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') base = p + 1;
  }
  return base;
}
}  // namespace internal

}  // namespace sonel
}  // namespace speech

#define SONEL_LOG_AT(method, format, ...)                                               \
  ::speech::sonel::Logger::method("[%s:%d] " format,                                    \
                                  ::speech::sonel::internal::SourceBaseName(__FILE__), \
                                  __LINE__, ##__VA_ARGS__)
#define SONEL_DEBUG(format, ...) SONEL_LOG_AT(Debug, format, ##__VA_ARGS__)
#define SONEL_INFO(format, ...) SONEL_LOG_AT(Info, format, ##__VA_ARGS__)
#define SONEL_WARN(format, ...) SONEL_LOG_AT(Warn, format, ##__VA_ARGS__)
#define SONEL_ERROR(format, ...) SONEL_LOG_AT(Error, format, ##__VA_ARGS__)
#define SONEL_FATAL(format, ...) SONEL_LOG_AT(Fatal, format, ##__VA_ARGS__)

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_LOGGER_H_
