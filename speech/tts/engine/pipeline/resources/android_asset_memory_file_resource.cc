/*
 * Serves a whole asset from the single buffer the asset manager provides: Get opens the asset,
 * checks its length and buffer, and hands the bytes to the memory base class. The bytes are valid
 * only while the asset is open, so Get and the destructor both let go of them through CloseAsset.
 */
#include "speech/tts/engine/pipeline/resources/android_asset_memory_file_resource.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

AndroidAssetMemoryFileResource::~AndroidAssetMemoryFileResource() {
  CloseAsset();
}

void AndroidAssetMemoryFileResource::CloseAsset() {
  // The buffer belongs to the asset: forget it before closing.
  ClearData();
  if (asset_ != nullptr) AAsset_close(asset_);
  asset_ = nullptr;
}

bool AndroidAssetMemoryFileResource::Get(const std::string& path, Mode mode,
                                         Hint /*hint*/) {
  // Closing first means that a failed Get leaves no data of an earlier asset behind.
  CloseAsset();
  filename_ = path;
  if (mode != READ) {
    LOG(ERROR) << "Android resources can only be opened for reading";
    return false;
  }
  asset_ = AAssetManager_open(manager_, path.c_str(), AASSET_MODE_BUFFER);
  if (asset_ == nullptr) {
    LOG(ERROR) << "Failed to obtain asset \"" << path << "\"";
    return false;
  }
  VLOG(1) << "Opening \"" << path << "\" from asset ...";
  const int64_t size = AAsset_getLength(asset_);
  if (size <= 0) {
    LOG(ERROR) << "Asset \"" << path << "\": Invalid length of asset";
    // The asset stays open after this failure until the next Get or the destructor closes it.
    return false;
  }
  const void* buffer = AAsset_getBuffer(asset_);
  if (buffer == nullptr) {
    LOG(ERROR) << "Asset \"" << path << "\": Failed to get asset buffer";
    return false;
  }
  SetData(static_cast<const char*>(buffer), size, false);
  return true;
}

}  // namespace tts
}  // namespace speech
