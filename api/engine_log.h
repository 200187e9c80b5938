// The engine's log as the C API hands it out: every line the engine writes
// (its own logging, the engine core's and the protobuf library's all end in
// the Android log, see speech/tts/engine/controller/log_handlers.h) goes to
// the host's function of ttsengine_set_log_callback at its level, and to
// standard error when the environment variable TTSENGINE_LOG is "stderr";
// with neither, nowhere. A sink set before the library's (a test's
// android_host::ScopedLogCapture) still gets every line.
//
//   InstallEngineLog();       // first thing in every entry point
//   ErrorCollector errors;    // the first error line of this thread ...
//   ... "cannot load" + errors.Reason() ...
#ifndef API_ENGINE_LOG_H_
#define API_ENGINE_LOG_H_

#include <string>

#include "api/ttsengine/ttsengine.h"

namespace speech {
namespace tts {

// Routes the Android log as above; the first call (of any thread) installs
// the route, the others do nothing.
void InstallEngineLog();

// The host's function, `user` and lowest level (ttsengine_set_log_callback);
// fn null: none. Once it returns, the previous function is no longer called.
void SetEngineLogCallback(ttsengine_log_fn fn, void* user, int min_level);

// Keeps the first error line the engine logs in this thread while it
// lives, for the reason of an API call's failure.
class ErrorCollector {
 public:
  ErrorCollector();
  ~ErrorCollector();
  ErrorCollector(const ErrorCollector&) = delete;
  ErrorCollector& operator=(const ErrorCollector&) = delete;

  // ": <first error>", or the empty string.
  std::string Reason() const { return first_.empty() ? "" : ": " + first_; }
  void Clear() { first_.clear(); }
  // Keeps `message` when it is the first.
  void Offer(const std::string& message) {
    if (first_.empty()) first_ = message;
  }

 private:
  std::string first_;
  ErrorCollector* outer_;
};

}  // namespace tts
}  // namespace speech

#endif  // API_ENGINE_LOG_H_
