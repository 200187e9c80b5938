// Test helper for the two forms of the algorithms of text normalization and
// pronunciation: captures the pipeline log and the engine-core log (with the
// level of each line, without the engine core's source positions) while it
// lives, and tells in which of them a line was written. One capture at a
// time (the engine-core logger has one sink).
//
//   FormLogs logs;
//   ... run the algorithm in `form` ...
//   EXPECT_TRUE(logs.Only(form, "ERROR", "Error in reading token string.")) << logs.Text();
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_FORM_TEST_UTIL_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_FORM_TEST_UTIL_H_

#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"

namespace speech {
namespace tts {
namespace form_testing {

class FormLogs {
 public:
  FormLogs() {
    CoreLines().clear();
    sonel::Logger::SetCallback(&Record);
  }
  ~FormLogs() { sonel::Logger::SetCallback(nullptr); }
  FormLogs(const FormLogs&) = delete;
  FormLogs& operator=(const FormLogs&) = delete;

  // The lines of one log, each "<SEVERITY>: <text>" (the engine core's
  // levels named DEBUG, INFO, WARNING and ERROR).
  std::vector<std::string> Lines(AlgorithmForm form) const {
    if (form == AlgorithmForm::kEngineCore) return CoreLines();
    std::vector<std::string> lines;
    for (const android_host::LogLine& line : pipeline_.lines()) lines.push_back(line.text);
    return lines;
  }
  // Whether a line of `form`'s log at `severity` holds `text`.
  bool Has(AlgorithmForm form, const std::string& severity, const std::string& text) const {
    for (const std::string& line : Lines(form)) {
      if (line.compare(0, severity.size() + 2, severity + ": ") == 0 &&
          line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  // Whether any line of `form`'s log holds `text`.
  bool Mentions(AlgorithmForm form, const std::string& text) const {
    for (const std::string& line : Lines(form)) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Has(form, severity, text), and the other log does not mention `text`.
  bool Only(AlgorithmForm form, const std::string& severity, const std::string& text) const {
    return Has(form, severity, text) && !Mentions(Other(form), text);
  }
  // The lines of one log, each followed by '\n'.
  std::string LogText(AlgorithmForm form) const {
    std::string text;
    for (const std::string& line : Lines(form)) text += line + "\n";
    return text;
  }
  // Both logs, each line after the Prefix of its form:
  //   pipeline WARNING: No default set for homograph [bass]
  //   core WARNING: No default set for homograph [bass]
  std::string Text() const {
    std::string text;
    for (AlgorithmForm form : {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore}) {
      for (const std::string& line : Lines(form)) text += Prefix(form) + line + "\n";
    }
    return text;
  }
  // Whether Text() holds `prefixed_line` (or a part of a line).
  bool Has(const std::string& prefixed_line) const {
    return Text().find(prefixed_line) != std::string::npos;
  }

  static std::string Prefix(AlgorithmForm form) {
    return form == AlgorithmForm::kEngineCore ? "core " : "pipeline ";
  }

  static AlgorithmForm Other(AlgorithmForm form) {
    return form == AlgorithmForm::kPipeline ? AlgorithmForm::kEngineCore
                                            : AlgorithmForm::kPipeline;
  }

 private:
  static std::vector<std::string>& CoreLines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(sonel::LogLevel level, const char* /*tag*/, const char* text) {
    const char* severity = level == sonel::LOG_LEVEL_DEBUG   ? "DEBUG"
                           : level == sonel::LOG_LEVEL_INFO  ? "INFO"
                           : level == sonel::LOG_LEVEL_WARN  ? "WARNING"
                           : level == sonel::LOG_LEVEL_ERROR ? "ERROR"
                                                             : "OTHER";
    // The source position in front of the text is left out.
    std::string line = text;
    const size_t position_end = line.find("] ");
    if (!line.empty() && line[0] == '[' && position_end != std::string::npos) {
      line.erase(0, position_end + 2);
    }
    CoreLines().push_back(std::string(severity) + ": " + line);
  }

  android_host::ScopedLogCapture pipeline_;
};

// Sets the engine-core logger's threshold while it lives.
class ScopedCoreLevel {
 public:
  explicit ScopedCoreLevel(sonel::LogLevel level) : saved_(sonel::Logger::GetLevel()) {
    sonel::Logger::SetLevel(level);
  }
  ~ScopedCoreLevel() { sonel::Logger::SetLevel(saved_); }
  ScopedCoreLevel(const ScopedCoreLevel&) = delete;
  ScopedCoreLevel& operator=(const ScopedCoreLevel&) = delete;

 private:
  sonel::LogLevel saved_;
};

}  // namespace form_testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_FORM_TEST_UTIL_H_
