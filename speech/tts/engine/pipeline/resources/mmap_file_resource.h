// MmapFileResource: a read-only memory mapping of a whole file, shared with
// the page cache; nothing is copied at open. Chosen for MEMORY data sources
// read from the file system. An empty file cannot be mapped and fails to
// open.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MMAP_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MMAP_FILE_RESOURCE_H_

#include <string>

#include "speech/tts/engine/pipeline/resources/memory_backed_file_resource.h"

namespace speech {
namespace tts {

class MmapFileResource : public internal::MemoryBackedFileResource {
 public:
  MmapFileResource() : MemoryBackedFileResource(Flavor::kMapped) {}
  // Unmaps the file when the mapping is owned.
  ~MmapFileResource() override;

  // A new mapping of `path`, owned by the caller; null after an ERROR line
  // "Failed to open "<path>" for reading" (whatever the mode: only READ
  // can succeed).
  static MmapFileResource* Open(const std::string& path, Mode mode);

  // A new, independent mapping of the same file.
  FileResource* Clone() const override;
  // Maps the whole file. Fails without a message for a mode other than
  // READ, with "Can't find file", "Can't open file" or "Can't mmap file"
  // and the quoted path otherwise.
  bool Get(const std::string& path, Mode mode, Hint hint) override;

  // Makes the destructor unmap the data.
  void EnableOwnership() { owns_buffer_ = true; }

 private:
  void Release();
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_MMAP_FILE_RESOURCE_H_
