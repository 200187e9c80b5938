// Test helpers for file resources: a scratch directory that is removed with
// everything in it.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_TEST_UTIL_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_TEST_UTIL_H_

#include <string>

namespace speech {
namespace tts {
namespace testing_util {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes `content` to `name` inside the directory (creating parent
  // directories) and returns the full path.
  std::string Write(const std::string& name, const std::string& content) const;
  // The full path of `name` inside the directory.
  std::string Path(const std::string& name) const;

 private:
  std::string path_;
};

// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace testing_util
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_FILE_RESOURCE_TEST_UTIL_H_
