// Test helper: collects what an algorithm logs in either of its forms, the
// pipeline log and the engine-core log, as one text that names the logger
// and the level of every line:
//
//   pipeline WARNING: No default set for homograph [bass]
//   core WARNING: No default set for homograph [bass]
//
// Engine-core lines lose their "[file:line] " position. One capture at a
// time (the engine-core logger has one sink).
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_FORM_LOG_CAPTURE_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_FORM_LOG_CAPTURE_H_

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"

namespace speech {
namespace tts {
namespace testing_util {

class FormLogCapture {
 public:
  FormLogCapture() {
    CoreLines().clear();
    sonel::Logger::SetCallback(&RecordCore);
  }
  ~FormLogCapture() { sonel::Logger::SetCallback(nullptr); }
  FormLogCapture(const FormLogCapture&) = delete;
  FormLogCapture& operator=(const FormLogCapture&) = delete;

  // Every line, each followed by '\n': the pipeline's first, then the
  // engine core's.
  std::string Text() const {
    std::string text;
    for (const android_host::LogLine& line : pipeline_.lines()) {
      text += "pipeline " + line.text + "\n";
    }
    for (const std::string& line : CoreLines()) text += "core " + line + "\n";
    return text;
  }
  bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }

  // The prefix of the lines that `form` writes ("pipeline " or "core ").
  static std::string Prefix(AlgorithmForm form) {
    return form == AlgorithmForm::kEngineCore ? "core " : "pipeline ";
  }

 private:
  static std::vector<std::string>& CoreLines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void RecordCore(sonel::LogLevel level, const char* /*tag*/, const char* text) {
    static const char* const kNames[] = {"VERBATIM", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};
    std::string line = text;
    if (!line.empty() && line[0] == '[') {
      const size_t end = line.find("] ");
      if (end != std::string::npos) line.erase(0, end + 2);
    }
    const int index = level >= 0 && level <= 5 ? level : 0;
    CoreLines().push_back(std::string(kNames[index]) + ": " + line);
  }

  android_host::ScopedLogCapture pipeline_;
};

}  // namespace testing_util
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_HOMOGRAPH_RESOLUTION_FORM_LOG_CAPTURE_H_
