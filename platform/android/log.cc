/*
 * Sends each log line to a replaceable sink, or to standard error when none is set. The writer and
 * SetLogSink share one mutex-guarded pointer, and the writer copies it before calling the sink. A
 * scoped capture installs a sink that appends to its own state and puts the previous one back when
 * it ends, so captures must end in reverse order.
 */
#include <android/host_log_sink.h>
#include <android/log.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace android_host {
namespace {

std::mutex& SinkMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Held through a shared pointer so that a line being written keeps its sink
// alive while another thread replaces it.
std::shared_ptr<LogSink>& CurrentSink() {
  static std::shared_ptr<LogSink>* sink = new std::shared_ptr<LogSink>;
  return *sink;
}

char PriorityLetter(int prio) {
  // Indexed by priority: 4 gives 'I', while 0 and 1 give '?'.
  static const char kLetters[] = "??VDIWEFS";
  return prio >= 0 && prio <= ANDROID_LOG_SILENT ? kLetters[prio] : '?';
}

}  // namespace

LogSink SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  // The move empties the current pointer, so an empty new sink leaves standard error in effect.
  std::shared_ptr<LogSink> previous = std::move(CurrentSink());
  if (sink) CurrentSink() = std::make_shared<LogSink>(std::move(sink));
  return previous ? *previous : LogSink();
}

struct ScopedLogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogLine> lines;
};

ScopedLogCapture::ScopedLogCapture() : state_(new State) {
  State* state = state_;
  previous_ = SetLogSink([state](const LogLine& line) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->lines.push_back(line);
  });
}

ScopedLogCapture::~ScopedLogCapture() {
  // The old sink goes back before the state that the capturing lambda points to is deleted.
  SetLogSink(previous_);
  delete state_;
}

std::vector<LogLine> ScopedLogCapture::lines() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->lines;
}

std::string ScopedLogCapture::Text() const {
  std::string text;
  for (const LogLine& line : lines()) {
    if (!text.empty()) text += '\n';
    text += line.text;
  }
  return text;
}

}  // namespace android_host

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  using android_host::CurrentSink;
  std::shared_ptr<android_host::LogSink> sink;
  {
    // The lock is held just for the copy, so a sink may itself log or replace the sink without
    // deadlock.
    std::lock_guard<std::mutex> lock(android_host::SinkMutex());
    sink = CurrentSink();
  }
  const char* safe_tag = tag != nullptr ? tag : "";
  const char* safe_text = text != nullptr ? text : "";
  if (sink) {
    (*sink)(android_host::LogLine{prio, safe_tag, safe_text});
  } else {
    std::fprintf(stderr, "%c/%s: %s\n", android_host::PriorityLetter(prio), safe_tag, safe_text);
  }
  return 1;
}
