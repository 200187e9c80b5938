// Test helper: collects the engine-core log lines written while it lives.
#ifndef SPEECH_SONEL_ENGINE_DSP_CORE_TEST_LOG_CAPTURE_H_
#define SPEECH_SONEL_ENGINE_DSP_CORE_TEST_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace sigmod {

class SonelLogCapture {
 public:
  SonelLogCapture() {
    lines_ = &collected_;
    Logger::SetLevel(LOG_LEVEL_DEBUG);
    Logger::SetCallback(&Record);
  }
  ~SonelLogCapture() {
    Logger::SetCallback(nullptr);
    Logger::SetLevel(LOG_LEVEL_INFO);
    lines_ = nullptr;
  }
  SonelLogCapture(const SonelLogCapture&) = delete;
  SonelLogCapture& operator=(const SonelLogCapture&) = delete;

  // Every text, one per line.
  std::string Text() const {
    std::string out;
    for (const auto& line : collected_) out += line + "\n";
    return out;
  }
  size_t count() const { return collected_.size(); }

 private:
  static void Record(LogLevel, const char*, const char* text) {
    if (lines_ != nullptr) lines_->push_back(text);
  }
  static inline std::vector<std::string>* lines_ = nullptr;
  std::vector<std::string> collected_;
};

}  // namespace sigmod
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_DSP_CORE_TEST_LOG_CAPTURE_H_
