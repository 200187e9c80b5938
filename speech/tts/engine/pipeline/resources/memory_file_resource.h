// MemoryFileResourceImpl: a whole file's content in one memory block, served
// as a memory-backed FileResource. `PlainFile` is the plain-file type used to
// read the file into memory (SimpleFileResource). It is also the type of
// every clone of a memory resource, and the base of the Android asset memory
// resource.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MEMORY_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MEMORY_FILE_RESOURCE_H_

#include <cstdlib>
#include <string>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/memory_backed_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {

template <typename PlainFile>
class MemoryFileResourceImpl : public internal::MemoryBackedFileResource {
 public:
  MemoryFileResourceImpl() : MemoryBackedFileResource(Flavor::kMemory) {}
  // Frees the block when it is owned.
  ~MemoryFileResourceImpl() override {
    if (owns_buffer_) free(const_cast<char*>(buffer_));
    ClearData();
  }

  // A resource over the same bytes, not owning them, at position 0, with
  // the same file name; valid only while this resource lives. Owned by the
  // caller.
  FileResource* Clone() const override {
    auto* clone = new MemoryFileResourceImpl<PlainFile>;
    clone->SetData(buffer_, length_, false);
    clone->filename_ = filename_;
    return clone;
  }

  // Reads the whole file at `path` into a block it owns. Fails without a
  // message for a mode other than READ; with the plain file's message when
  // the file cannot be opened; with "Failed to allocate ..." or "Failed to
  // read entire file ..." otherwise.
  bool Get(const std::string& path, Mode mode, Hint /*hint*/) override {
    if (mode != READ) return false;
    PlainFile file;
    if (!file.Get(path, READ, DEFAULT_HINT)) return false;
    if (owns_buffer_) free(const_cast<char*>(buffer_));
    ClearData();
    filename_.clear();
    const int64_t size = file.length();
    if (size < 0) return false;
    // One byte at least, so that an empty file has a block as well.
    char* block = static_cast<char*>(malloc(size > 0 ? size : 1));
    if (block == nullptr) {
      LOG(ERROR) << "Failed to allocate " << size << " bytes!";
      return false;
    }
    const int64_t n = size > 0 ? file.read(block, 1, size) : 0;
    if (n != size) {
      LOG(ERROR) << "Failed to read entire file (read " << n
                 << " bytes, wanted " << size << " bytes)!";
      free(block);
      return false;
    }
    SetData(block, size, true);
    filename_ = path;
    return true;
  }
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MEMORY_FILE_RESOURCE_H_
