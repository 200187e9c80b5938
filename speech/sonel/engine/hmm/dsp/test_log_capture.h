// Collects engine-core log lines for the tests of this directory.
#ifndef SPEECH_SONEL_ENGINE_HMM_DSP_TEST_LOG_CAPTURE_H_
#define SPEECH_SONEL_ENGINE_HMM_DSP_TEST_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace dsp {

class LogCapture {
 public:
  LogCapture() {
    active_ = &lines_;
    Logger::SetCallback(&Sink);
  }
  ~LogCapture() {
    Logger::SetCallback(nullptr);
    active_ = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whether some line holds the text.
  bool Contains(const std::string& text) const { return Count(text) > 0; }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static void Sink(LogLevel, const char*, const char* text) {
    if (active_ != nullptr) active_->push_back(text);
  }
  static inline std::vector<std::string>* active_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace dsp
}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_DSP_TEST_LOG_CAPTURE_H_
