// SimpleFileResource: a FileResource over a C library stdio stream; the only
// resource that can be opened for writing (savers of models, lexicons and
// voices use it). Positions and eof() follow stdio: eof() becomes true only
// after a read has tried to go past the end.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SIMPLE_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SIMPLE_FILE_RESOURCE_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class SimpleFileResource : public FileResource {
 public:
  SimpleFileResource() = default;
  ~SimpleFileResource() override;

  // A new plain file opened on `path` ("rb" for READ, "wb" otherwise), owned
  // by the caller; null after an ERROR line "Failed to open "<path>" for
  // reading" (or "writing").
  static SimpleFileResource* Open(const std::string& path, Mode mode);

  // Open(filename(), READ).
  FileResource* Clone() const override;
  int64_t length() override;
  // fopen; on failure "Failed to fopen path "<path>"!" and false.
  bool Get(const std::string& path, Mode mode, Hint hint) override;
  bool Seek(SeekWhence whence, int64_t offset) override;
  int64_t Tell() const override;
  const char* BufferPtr() const override { return nullptr; }
  bool is_memory_mapped() const override { return false; }
  bool eof() const override;
  bool flush() override;
  void rewind() override;
  // fread; never negative.
  int64_t read(void* data, int64_t size, int64_t count) override;
  int get_char() override;
  int un_get_char(int c) override;
  char* gets(char* buffer, int size) override;
  int64_t WriteImp(const void* data, int64_t size, int64_t count) override;

 private:
  FILE* file_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_SIMPLE_FILE_RESOURCE_H_
