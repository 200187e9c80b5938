// AndroidAssetFileResource: an asset of the application's package read in
// place through the asset manager, with random access; read-only. Chosen for
// FILE data sources when the host installed an asset manager.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ANDROID_ASSET_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ANDROID_ASSET_FILE_RESOURCE_H_

#include <android/asset_manager.h>

#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {

class AndroidAssetFileResource : public FileResource {
 public:
  // `manager` is not owned and must outlive the resource.
  explicit AndroidAssetFileResource(AAssetManager* manager)
      : manager_(manager) {}
  // Closes the asset.
  ~AndroidAssetFileResource() override;

  // A new reader of the same asset at position 0; null after "Failed to
  // clone AndroidAssetFileResource "<name>"!".
  FileResource* Clone() const override;
  int64_t length() override;
  // Opens the asset `path` for random access. Fails with "Android
  // resources can only be opened for reading" for a mode other than READ,
  // and with "Failed to obtain asset "<path>"!" when there is none.
  bool Get(const std::string& path, Mode mode, Hint hint) override;
  bool Seek(SeekWhence whence, int64_t offset) override;
  int64_t Tell() const override;
  const char* BufferPtr() const override { return nullptr; }
  bool is_memory_mapped() const override { return false; }
  bool eof() const override;
  bool flush() override { return true; }
  void rewind() override;
  // The whole items read; the bytes of a trailing partial item are consumed
  // but not counted. -1 without an asset or on a read error.
  int64_t read(void* data, int64_t size, int64_t count) override;
  int get_char() override;
  // Steps the asset back one byte (the byte is read again from the asset);
  // -1 when the asset refuses.
  int un_get_char(int c) override;
  char* gets(char* buffer, int size) override { return GetsByChar(buffer, size); }
  int64_t WriteImp(const void*, int64_t, int64_t) override { return 0; }

 private:
  AAssetManager* manager_;
  AAsset* asset_ = nullptr;
  Mode open_mode_ = READ;
  Hint hint_ = DEFAULT_HINT;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ANDROID_ASSET_FILE_RESOURCE_H_
