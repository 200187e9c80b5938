// Test helpers of the engine-core tests: capturing the engine-core log and
// opening small text files that a test writes itself.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_CORE_TEST_UTIL_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_CORE_TEST_UTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace testing_util {

// Collects the engine-core log lines written while it lives.
class ScopedSonelLog {
 public:
  ScopedSonelLog() {
    Lines().clear();
    Logger::SetCallback(&Record);
  }
  ~ScopedSonelLog() { Logger::SetCallback(nullptr); }
  ScopedSonelLog(const ScopedSonelLog&) = delete;
  ScopedSonelLog& operator=(const ScopedSonelLog&) = delete;

  // Every line, each followed by '\n'.
  std::string Text() const {
    std::string text;
    for (const std::string& line : Lines()) text += line + "\n";
    return text;
  }
  bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }
  void Reset() { Lines().clear(); }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Record(LogLevel /*level*/, const char* /*tag*/, const char* text) {
    Lines().push_back(text);
  }
};

// Writes `content` as `name` in `dir` and opens it for reading, as a plain
// stdio file or as a memory-backed one.
inline std::unique_ptr<tts::FileResource> OpenText(const file::ScratchDir& dir,
                                                   const std::string& name,
                                                   const std::string& content,
                                                   bool memory = false) {
  const std::string path = dir.Write(name, content);
  std::unique_ptr<tts::FileResource> resource;
  if (memory) {
    resource.reset(new tts::MemoryFileResourceImpl<tts::SimpleFileResource>);
  } else {
    resource.reset(new tts::SimpleFileResource);
  }
  if (!resource->Get(path, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT)) {
    resource.reset();
  }
  return resource;
}

}  // namespace testing_util
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_CORE_TEST_UTIL_H_
