// Logging of the tokenizer library.
//
// The library's own statements (RUZEN_LOG, RUZEN_VLOG) write into a null
// stream: their text is discarded. A violated internal invariant
// (RUZEN_CHECK) ends the process with exit status -1 and no log line; it is
// kept for broken assumptions of the library's own code only.
//
// Bad data never takes the fatal path: a loader that meets a wrong magic, a
// bad header or sizes that do not fit reports it with RUZEN_ERROR, an ERROR
// line of the engine's log ("ERROR: <text>", Android tag "decoder"), and
// returns its failure value.
#ifndef JAPANESE_SEGMENTER_BASE_LOGGING_H_
#define JAPANESE_SEGMENTER_BASE_LOGGING_H_

#include <ostream>
#include <sstream>
#include <string>

#include "speech/portable/compat/logging.h"

namespace ruzen {

// Severities of the library's statements.
enum LogSeverity {
  LOG_INFO = 0,
  LOG_WARNING = 1,
  LOG_ERROR = 2,
  LOG_FATAL = 3,
};

class Logging {
 public:
  // The verbose level of RUZEN_VLOG: always 0.
  static int GetVerboseLevel() { return 0; }
  // Open and close the (absent) log file; do nothing.
  static void InitLogStream(const char* /*program_name*/) {}
  static void CloseLogStream() {}
  // Colour escape sequences and severity names: empty.
  static const char* GetLogSeverityName(LogSeverity) { return ""; }
  static const char* GetBeginColorEscapeSequence(LogSeverity) { return ""; }
  static const char* GetEndColorEscapeSequence() { return ""; }
  // The stream every statement writes into; it discards its text.
  static std::ostream& GetNullLogStream();
};

// Ends a fatal statement: the process exits with status -1.
class NullLogFinalizer {
 public:
  [[noreturn]] static void OnFatal();
};

// "<thread id> ": the thread id as "%lu" and a blank, the text a log line
// of the library begins with.
std::string GetLogMessageHeader();

// Sends one statement's text to the Android log when destroyed (not used
// by the library's own statements, which discard theirs): the text of
// `stream` with a line end goes out with `severity` as the Android
// priority (2 verbose ... 6 error, 7 fatal) and the tag "ruzen", and the
// stream is emptied. A severity above 6 then ends the process with exit
// status -1.
class LogFinalizer {
 public:
  LogFinalizer(int severity, std::ostringstream* stream)
      : severity_(severity), stream_(stream) {}
  ~LogFinalizer();
  LogFinalizer(const LogFinalizer&) = delete;
  LogFinalizer& operator=(const LogFinalizer&) = delete;

  // The Android log's tag of the library's lines.
  static const char kTag[];

 private:
  int severity_;
  std::ostringstream* stream_;
};

namespace internal {
struct LogVoidify {
  void operator&(std::ostream&) {}
};
}  // namespace internal

}  // namespace ruzen

#define RUZEN_LOG(severity) ::ruzen::Logging::GetNullLogStream()
#define RUZEN_VLOG(level)                               \
  (::ruzen::Logging::GetVerboseLevel() < (level))       \
      ? (void)0                                         \
      : ::ruzen::internal::LogVoidify() & RUZEN_LOG(INFO)

// A broken internal invariant: exits with status -1 without a line.
#define RUZEN_CHECK(condition)                    \
  do {                                            \
    if (!(condition)) {                           \
      ::ruzen::NullLogFinalizer::OnFatal();       \
    }                                             \
  } while (false)

// Bad input data: an ERROR line of the engine's log.
#define RUZEN_ERROR LOG(ERROR)

#endif  // JAPANESE_SEGMENTER_BASE_LOGGING_H_
