// The shared model of the mapped file and the memory buffer: a start pointer,
// a current-position pointer and a length. Everything but opening, cloning
// and releasing the data lives here. Not used directly: see
// MmapFileResource and MemoryFileResourceImpl.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MEMORY_BACKED_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MEMORY_BACKED_FILE_RESOURCE_H_

#include <cstdint>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {
namespace internal {

class MemoryBackedFileResource : public FileResource {
 public:
  int64_t length() override { return length_; }
  // Fails with an ERROR line, position unchanged, when the target lies
  // before the start or past the end; the end itself is allowed. An
  // unknown whence succeeds without moving.
  bool Seek(SeekWhence whence, int64_t offset) override;
  int64_t Tell() const override { return cur_pos_ - buffer_; }
  const char* BufferPtr() const override { return cur_pos_; }
  bool is_memory_mapped() const override { return true; }
  bool eof() const override {
    return buffer_ == nullptr || Tell() >= length_;
  }
  bool flush() override { return true; }
  void rewind() override { cur_pos_ = buffer_; }
  // A read past the end is cut to the whole items that remain, with a
  // notice; none left: 0 items and an ERROR line. Never reads out of bounds.
  int64_t read(void* data, int64_t size, int64_t count) override;
  int get_char() override;
  // Steps back when not at the start; returns `c` in every case.
  int un_get_char(int c) override;
  char* gets(char* buffer, int size) override { return GetsByChar(buffer, size); }
  int64_t WriteImp(const void*, int64_t, int64_t) override { return 0; }

 protected:
  // The two resources word some messages differently.
  enum class Flavor { kMapped, kMemory };
  explicit MemoryBackedFileResource(Flavor flavor) : flavor_(flavor) {}

  // Points the resource at `size` bytes at `data`, positioned at the start.
  void SetData(const char* data, int64_t size, bool owns) {
    buffer_ = cur_pos_ = data;
    length_ = size;
    owns_buffer_ = owns;
  }
  void ClearData() { SetData(nullptr, 0, false); }

  const char* buffer_ = nullptr;
  const char* cur_pos_ = nullptr;
  int64_t length_ = 0;
  bool owns_buffer_ = false;

 private:
  const Flavor flavor_;
};

}  // namespace internal
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MEMORY_BACKED_FILE_RESOURCE_H_
