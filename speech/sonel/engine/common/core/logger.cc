/*
 * Formats printf-style messages into a bounded line and passes it to a callback or, without one,
 * to standard output. Debug, Info, Warn, Error and printf drop messages below the shared level,
 * while Fatal and Verbatim skip that test. They all go through FormatAndWrite to WriteLogLine,
 * which aborts the process after a fatal line.
 */
#include "speech/sonel/engine/common/core/logger.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace speech {
namespace sonel {
namespace {

// Includes the terminating null, so longer messages are cut to 4095 characters.
constexpr int kMaxLine = 4096;

void FormatAndWrite(LogLevel level, const char* format, va_list args) {
  char text[kMaxLine];
  // On a formatting error the buffer's content is unspecified.
  if (vsnprintf(text, sizeof(text), format, args) < 0) text[0] = '\0';
  Logger::Instance().WriteLogLine(level, text);
}

}  // namespace

Logger& Logger::Instance() {
  // The instance is never deleted, so destructors of static objects can still log at exit.
  static Logger* instance = new Logger;
  return *instance;
}

void Logger::SetCallback(Callback callback) { Instance().callback_ = callback; }

LogLevel Logger::GetLevel() { return Instance().level_; }

// Capping at LOG_LEVEL_FATAL means that no setting can filter out fatal messages sent through
// printf.
void Logger::SetLevel(LogLevel level) { Instance().level_ = level >= LOG_LEVEL_FATAL ? LOG_LEVEL_FATAL : level; }

LogLevel Logger::IntToLevel(int level) {
  // Numbers outside the range, such as 0 or negatives, select LOG_LEVEL_VERBATIM.
  return level >= 1 && level <= LOG_LEVEL_FATAL ? static_cast<LogLevel>(level) : LOG_LEVEL_VERBATIM;
}

bool Logger::ShouldLog(LogLevel level) { return level >= Instance().level_; }

bool Logger::DebugEnabled() { return Instance().level_ < LOG_LEVEL_INFO; }

int Logger::WriteLogLine(LogLevel level, const char* text) {
  int written = 0;
  if (callback_ != nullptr) {
    callback_(level, "sonel", text);
  } else if (level == LOG_LEVEL_VERBATIM) {
    // The text is already formatted, so it is passed as an argument; a percent sign in it must not
    // be read as a conversion. The :: avoids the member named printf.
    written = ::printf("%s", text);
  } else {
    written = ::printf("%d %s\n", level, text);
  }
  if (level == LOG_LEVEL_FATAL) {
    // abort() need not flush stdio buffers, so the fatal line could be lost without this.
    fflush(nullptr);
    abort();
  }
  return written;
}

// The level is tested before any formatting, so a dropped message costs little.
#define SONEL_LOGGER_AT_LEVEL(method, level)  \
  void Logger::method(const char* format, ...) { \
    if (!ShouldLog(level)) return;             \
    va_list args;                              \
    va_start(args, format);                    \
    FormatAndWrite(level, format, args);       \
    va_end(args);                              \
  }
SONEL_LOGGER_AT_LEVEL(Debug, LOG_LEVEL_DEBUG)
SONEL_LOGGER_AT_LEVEL(Info, LOG_LEVEL_INFO)
SONEL_LOGGER_AT_LEVEL(Warn, LOG_LEVEL_WARN)
SONEL_LOGGER_AT_LEVEL(Error, LOG_LEVEL_ERROR)
#undef SONEL_LOGGER_AT_LEVEL

void Logger::Fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatAndWrite(LOG_LEVEL_FATAL, format, args);
  va_end(args);
  abort();  // WriteLogLine has aborted already.
}

void Logger::printf(LogLevel level, const char* format, ...) {
  if (!ShouldLog(level)) return;
  va_list args;
  va_start(args, format);
  FormatAndWrite(level, format, args);
  va_end(args);
}

void Logger::Verbatim(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatAndWrite(LOG_LEVEL_VERBATIM, format, args);
  va_end(args);
}

}  // namespace sonel
}  // namespace speech
