// Host stand-in for the Android NDK asset manager. On an Android build the
// NDK's own <android/asset_manager.h> is used instead; only what the engine
// calls is declared here, with the NDK's names, signatures and values.
//
// On the host an asset manager is rooted at a directory, and the asset
// "a/b.bin" is the file <root>/a/b.bin. As in an application package, asset
// names are relative: a name that begins with '/' or has a ".." component
// names no asset. How a host manager is made: see
// <android/host_asset_manager.h> and <android/asset_manager_jni.h>.
#ifndef PLATFORM_ANDROID_INCLUDE_ANDROID_ASSET_MANAGER_H_
#define PLATFORM_ANDROID_INCLUDE_ANDROID_ASSET_MANAGER_H_

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AAssetManager AAssetManager;
typedef struct AAsset AAsset;

// Access modes of AAssetManager_open.
enum {
  AASSET_MODE_UNKNOWN = 0,
  AASSET_MODE_RANDOM = 1,     // random access reads and seeks
  AASSET_MODE_STREAMING = 2,  // sequential reads
  AASSET_MODE_BUFFER = 3,     // the whole asset as one buffer (getBuffer)
};

// Opens the asset `filename`; null when there is no such asset. The asset
// is released with AAsset_close.
AAsset* AAssetManager_open(AAssetManager* mgr, const char* filename, int mode);

// Reads up to `count` bytes; returns the bytes read, 0 at the end, negative
// on error.
int AAsset_read(AAsset* asset, void* buf, size_t count);

// Moves the position (whence SEEK_SET, SEEK_CUR or SEEK_END); returns the
// new position, or -1 when the target lies outside the asset.
off_t AAsset_seek(AAsset* asset, off_t offset, int whence);

// Size of the asset in bytes, and the bytes from the position to the end.
off_t AAsset_getLength(AAsset* asset);
off_t AAsset_getRemainingLength(AAsset* asset);

// The whole content, valid until AAsset_close; null when it cannot be had.
const void* AAsset_getBuffer(AAsset* asset);

// Closes the asset and releases its buffer.
void AAsset_close(AAsset* asset);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_ANDROID_INCLUDE_ANDROID_ASSET_MANAGER_H_
