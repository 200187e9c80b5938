// AndroidAssetMemoryFileResource: an asset of the application's package
// taken from the asset manager as one buffer and served as a memory-backed
// resource (is_memory_mapped() true, BufferPtr() valid); read-only. Chosen
// for MEMORY data sources when the host installed an asset manager. Clones
// are plain memory resources over the asset's bytes and must not outlive
// this resource.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ANDROID_ASSET_MEMORY_FILE_RESOURCE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ANDROID_ASSET_MEMORY_FILE_RESOURCE_H_

#include <android/asset_manager.h>

#include <string>

#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {

class AndroidAssetMemoryFileResource
    : public MemoryFileResourceImpl<SimpleFileResource> {
 public:
  // `manager` is not owned and must outlive the resource.
  explicit AndroidAssetMemoryFileResource(AAssetManager* manager)
      : manager_(manager) {}
  // Closes the asset, which releases the buffer.
  ~AndroidAssetMemoryFileResource() override;

  // Opens the asset `path` as one buffer. Fails with "Android resources can
  // only be opened for reading" for a mode other than READ, "Failed to
  // obtain asset "<path>"" when there is none, and "Asset "<path>": Invalid
  // length of asset" (an empty asset) or "Asset "<path>": Failed to get
  // asset buffer".
  bool Get(const std::string& path, Mode mode, Hint hint) override;

 private:
  void CloseAsset();

  AAssetManager* manager_;
  AAsset* asset_ = nullptr;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_RESOURCES_ANDROID_ASSET_MEMORY_FILE_RESOURCE_H_
