/*
 * Reads a package asset through one open AAsset, whose own position is the position of the
 * resource: seeking, telling and reading go straight to it and nothing is buffered here. A
 * successful Get must come first. Until then the length is 0, eof is true, and reads and Tell give
 * -1.
 */
#include "speech/tts/engine/pipeline/resources/android_asset_file_resource.h"

#include <stdio.h>

#include <algorithm>
#include <climits>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {

AndroidAssetFileResource::~AndroidAssetFileResource() {
  if (asset_ != nullptr) AAsset_close(asset_);
}

FileResource* AndroidAssetFileResource::Clone() const {
  // Opening the asset again by name gives the clone its own handle and position. When that fails,
  // Get has already logged its reason, so two messages appear.
  auto* clone = new AndroidAssetFileResource(manager_);
  if (!clone->Get(filename_, open_mode_, hint_)) {
    LOG(ERROR) << "Failed to clone AndroidAssetFileResource \"" << filename_
               << "\"!";
    delete clone;
    return nullptr;
  }
  return clone;
}

int64_t AndroidAssetFileResource::length() {
  return asset_ == nullptr ? 0 : AAsset_getLength(asset_);
}

bool AndroidAssetFileResource::Get(const std::string& path, Mode mode,
                                   Hint hint) {
  filename_ = path;
  open_mode_ = mode;
  hint_ = hint;
  if (mode != READ) {
    LOG(ERROR) << "Android resources can only be opened for reading";
    return false;
  }
  AAsset* asset =
      AAssetManager_open(manager_, path.c_str(), AASSET_MODE_RANDOM);
  if (asset == nullptr) {
    LOG(ERROR) << "Failed to obtain asset \"" << path << "\"!";
    return false;
  }
  // The old asset is closed only after the new one has opened, so a failed Get leaves it open.
  if (asset_ != nullptr) AAsset_close(asset_);
  asset_ = asset;
  return true;
}

bool AndroidAssetFileResource::Seek(SeekWhence whence, int64_t offset) {
  const int stdio_whence = internal::StdioWhence(whence);
  // off_t may be narrower than 64 bits, so the range is checked before the cast.
  if (asset_ == nullptr || stdio_whence < 0 || !internal::FitsOffT(offset)) return false;
  return AAsset_seek(asset_, static_cast<off_t>(offset), stdio_whence) != -1;
}

int64_t AndroidAssetFileResource::Tell() const {
  if (asset_ == nullptr) return -1;
  // Seeking by 0 from the current position reports it without moving.
  return AAsset_seek(asset_, 0, SEEK_CUR);
}

bool AndroidAssetFileResource::eof() const {
  return asset_ == nullptr || AAsset_getRemainingLength(asset_) == 0;
}

void AndroidAssetFileResource::rewind() {
  if (asset_ != nullptr) AAsset_seek(asset_, 0, SEEK_SET);
}

int64_t AndroidAssetFileResource::read(void* data, int64_t size,
                                       int64_t count) {
  if (asset_ == nullptr) return -1;
  if (size == 0 || count == 0) return 0;
  if (!CheckItemRequest(size, count)) return -1;
  // AAsset_read moves at most INT_MAX bytes at a time.
  char* out = static_cast<char*>(data);
  // For example, 3 items of 4 bytes from a 10-byte asset: 12 bytes wanted, 10 read, then 0 at the
  // end, and 10 / 4 gives 2 items.
  int64_t wanted = size * count;
  int64_t total = 0;
  while (wanted > 0) {
    const int r = AAsset_read(
        asset_, out + total,
        static_cast<size_t>(std::min<int64_t>(wanted, INT_MAX)));
    if (r < 1) {
      // A 0 (end) or negative result (error) is passed on only if nothing was read before it.
      if (total == 0) return r;
      break;
    }
    total += r;
    wanted -= r;
  }
  return total / size;
}

int AndroidAssetFileResource::get_char() {
  if (asset_ == nullptr) return -1;
  // Unsigned, so a byte of 0xFF comes back as 255 and cannot be mistaken for -1.
  unsigned char byte;
  return AAsset_read(asset_, &byte, 1) == 1 ? byte : -1;
}

int AndroidAssetFileResource::un_get_char(int c) {
  if (asset_ == nullptr) return -1;
  // `c` is only returned, not stored.
  return AAsset_seek(asset_, -1, SEEK_CUR) == -1 ? -1 : c;
}

}  // namespace tts
}  // namespace speech
