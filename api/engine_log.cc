#include "api/engine_log.h"

#include <android/host_log_sink.h>
#include <android/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "speech/tts/engine/controller/log_handlers.h"

namespace speech {
namespace tts {
namespace {

// The innermost collector of this thread, or null.
thread_local ErrorCollector* current_collector = nullptr;

// The host's function. Held under the mutex while a line is delivered, so
// that ttsengine_set_log_callback waits for a delivery in progress;
// recursive, so that a function that calls the library (which may log)
// does not lock itself out.
struct HostLog {
  std::recursive_mutex mutex;
  ttsengine_log_fn fn = nullptr;
  void* user = nullptr;
  int min_level = TTSENGINE_LOG_WARNING;
};

HostLog& Host() {
  static HostLog* host = new HostLog;  // never destroyed: threads may log at exit
  return *host;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The engine's own lines have the priority INFO and carry their severity in
// the text ("WARNING: ..."); the engine core's carry it in the priority.
// Sets *message to the text without the severity.
int LevelOf(const android_host::LogLine& line, std::string* message) {
  static const struct {
    const char* prefix;
    int level;
  } kSeverities[] = {{"FATAL: ", TTSENGINE_LOG_ERROR},
                     {"ERROR: ", TTSENGINE_LOG_ERROR},
                     {"WARNING: ", TTSENGINE_LOG_WARNING},
                     {"INFO: ", TTSENGINE_LOG_INFO}};
  *message = line.text;
  for (const auto& severity : kSeverities) {
    if (StartsWith(line.text, severity.prefix)) {
      message->erase(0, std::strlen(severity.prefix));
      return severity.level;
    }
  }
  if (line.priority >= ANDROID_LOG_ERROR) return TTSENGINE_LOG_ERROR;
  if (line.priority == ANDROID_LOG_WARN) return TTSENGINE_LOG_WARNING;
  if (line.priority == ANDROID_LOG_INFO) return TTSENGINE_LOG_INFO;
  return TTSENGINE_LOG_DEBUG;
}

void Route(const android_host::LogLine& line, bool to_stderr) {
  std::string message;
  const int level = LevelOf(line, &message);
  if (level == TTSENGINE_LOG_ERROR && current_collector != nullptr) {
    // Without its call site ("[file.cc:12] ").
    std::string reason = message;
    const size_t bracket = reason.find("] ");
    if (StartsWith(reason, "[") && bracket != std::string::npos) reason.erase(0, bracket + 2);
    current_collector->Offer(reason);
  }
  if (to_stderr) {
    static const char kLetters[] = "DIWE";
    std::fprintf(stderr, "%c/%s: %s\n", kLetters[level], line.tag.c_str(), message.c_str());
  }
  HostLog& host = Host();
  std::lock_guard<std::recursive_mutex> lock(host.mutex);
  if (host.fn != nullptr && level >= host.min_level) {
    host.fn(level, line.tag.c_str(), message.c_str(), host.user);
  }
}

}  // namespace

void InstallEngineLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    InstallLogHandlers();
    const char* variable = std::getenv("TTSENGINE_LOG");
    const bool to_stderr = variable != nullptr && std::strcmp(variable, "stderr") == 0;
    auto previous = std::make_shared<android_host::LogSink>();
    *previous = android_host::SetLogSink([previous, to_stderr](const android_host::LogLine& line) {
      Route(line, to_stderr);
      if (*previous) (*previous)(line);
    });
  });
}

void SetEngineLogCallback(ttsengine_log_fn fn, void* user, int min_level) {
  HostLog& host = Host();
  std::lock_guard<std::recursive_mutex> lock(host.mutex);
  host.fn = fn;
  host.user = user;
  host.min_level = min_level;
}

ErrorCollector::ErrorCollector() : outer_(current_collector) { current_collector = this; }

ErrorCollector::~ErrorCollector() { current_collector = outer_; }

}  // namespace tts
}  // namespace speech
