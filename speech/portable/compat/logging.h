// The engine's log line and checks.
//
// Every line goes to the Android log with priority 4 (INFO) and the tag
// "decoder", whatever its severity; the severity travels as the first word of
// the text ("ERROR: ..."). A FATAL line ends the process with exit status 1
// after it is written: keep it for broken internal invariants. Bad data and
// bad requests fail through the soft checks, which log an ERROR line and make
// the enclosing function return its failure value.
//
//   LOG(ERROR) << "Cannot open " << path;     // "ERROR: Cannot open x"
//   VLOG(2) << "detail";                      // only when compat::FLAGS_v >= 2
//   CHECK(ptr != nullptr) << " no buffer";    // "FATAL: Check failed: ptr != nullptr no buffer"
//   CHECK_EQ(rc, 0);                          // "FATAL: Check failed: rc==0"
//   SOFT_CHECK(ok, false);                    // "ERROR: Error: !(ok)", returns false
//   SOFT_CHECK_GE(rate, kMin, false);         // "ERROR: condition failed: rate (8000) >= kMin (16000)."
//
// OpenFst defines macros of the same names: its headers are included only
// through "speech/portable/compat/openfst.h", which restores these afterwards.
#ifndef SPEECH_PORTABLE_COMPAT_LOGGING_H_
#define SPEECH_PORTABLE_COMPAT_LOGGING_H_

#include <cstdint>
#include <sstream>
#include <string>

namespace compat {

// Verbose threshold of VLOG ("verbose level"); nothing parses a command line,
// so it keeps its default of 0. Registered as the configuration flag "v" by
// base/compat_flags.cc (this library cannot depend on the flag library).
extern int32_t FLAGS_v;

// One log line, written when the object is destroyed.
class LogMessage {
 public:
  // Opens the line with `severity` and ": ". A fatal line ends the process
  // once written.
  LogMessage(const char* severity, bool fatal);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return text_; }

 private:
  std::ostringstream text_;
  bool fatal_;
};

// Called after every soft-check line; does nothing, so that a debugger can
// stop on any logged error.
void BreakpointOnError();

namespace internal {

// Turns a streamed expression into void, so LOG can sit in a conditional.
struct LogMessageVoidify {
  void operator&(std::ostream&) {}
};

// Writes "condition failed: <a> (<va>) <op> <b> (<vb>)" for the soft
// comparisons (without the final "." so callers can append to it).
template <typename A, typename B>
std::string ComparisonFailure(const char* a_text, const A& a, const char* op,
                              const char* b_text, const B& b) {
  std::ostringstream out;
  out << "condition failed: " << a_text << " (" << a << ") " << op << " "
      << b_text << " (" << b << ")";
  return out.str();
}

}  // namespace internal
}  // namespace compat

#include "speech/portable/compat/logging_macros.inc"

#endif  // SPEECH_PORTABLE_COMPAT_LOGGING_H_
