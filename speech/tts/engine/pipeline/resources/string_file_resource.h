#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_STRING_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_STRING_FILE_RESOURCE_H_

#include <cstdint>
#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

// A write-only resource over a string the caller owns: writes land at the
// position (the end, unless the writer seeks back to patch a header) and
// grow the string. Writers that fill a file image in memory use it; reads
// give nothing. `name` is what error lines call the resource.
class StringFileResource : public FileResource {
 public:
  explicit StringFileResource(std::string* bytes, const std::string& name = "");

  FileResource* Clone() const override { return nullptr; }
  int64_t length() override { return static_cast<int64_t>(bytes_->size()); }
  bool Get(const std::string&, Mode, Hint) override { return false; }
  // Moves within the string written so far; false beyond either end.
  bool Seek(SeekWhence whence, int64_t offset) override;
  int64_t Tell() const override { return position_; }
  const char* BufferPtr() const override { return nullptr; }
  bool is_memory_mapped() const override { return false; }
  bool eof() const override { return position_ >= static_cast<int64_t>(bytes_->size()); }
  bool flush() override { return true; }
  void rewind() override { position_ = 0; }
  int64_t read(void*, int64_t, int64_t) override { return 0; }
  int get_char() override { return -1; }
  int un_get_char(int) override { return -1; }
  char* gets(char*, int) override { return nullptr; }
  int64_t WriteImp(const void* data, int64_t size, int64_t count) override;

 private:
  std::string* bytes_;
  int64_t position_ = 0;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_STRING_FILE_RESOURCE_H_
