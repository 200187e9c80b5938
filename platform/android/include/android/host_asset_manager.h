// Host-only side of the asset manager stand-in: asset managers rooted at a
// directory, for tests and tools. Not part of the NDK; never used on
// Android.
#ifndef PLATFORM_ANDROID_INCLUDE_ANDROID_HOST_ASSET_MANAGER_H_
#define PLATFORM_ANDROID_INCLUDE_ANDROID_HOST_ASSET_MANAGER_H_

#include <android/asset_manager.h>

#include <string>

namespace android_host {

// The field of the stub Java android.content.res.AssetManager that
// AAssetManager_fromJava reads: a String with the asset root directory.
inline constexpr char kAssetRootField[] = "mHostAssetRoot";
inline constexpr char kAssetRootFieldType[] = "Ljava/lang/String;";

// A new asset manager whose assets are the files under `root`; owned by the
// caller, released with DeleteAssetManager after every asset made from it
// is closed.
AAssetManager* NewAssetManager(const std::string& root);
void DeleteAssetManager(AAssetManager* manager);

// The manager that AAssetManager_fromJava hands out for `root`: one per
// directory, never deleted.
AAssetManager* SharedAssetManager(const std::string& root);

}  // namespace android_host

#endif  // PLATFORM_ANDROID_INCLUDE_ANDROID_HOST_ASSET_MANAGER_H_
