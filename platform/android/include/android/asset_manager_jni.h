// Host stand-in for the NDK's way from the Java asset manager to the native
// one. On an Android build the NDK's <android/asset_manager_jni.h> is used.
//
// On the host, `assetManager` is an object of the stub Java class
// android.content.res.AssetManager that the host application (or test)
// supplies. The stub names the asset root directory in one field:
//
//   package android.content.res;
//   public class AssetManager {
//     public String mHostAssetRoot;  // the directory holding the assets
//     public AssetManager(String root) { mHostAssetRoot = root; }
//   }
//
// The field's name and type are android_host::kAssetRootField and
// android_host::kAssetRootFieldType (<android/host_asset_manager.h>).
#ifndef PLATFORM_ANDROID_INCLUDE_ANDROID_ASSET_MANAGER_JNI_H_
#define PLATFORM_ANDROID_INCLUDE_ANDROID_ASSET_MANAGER_JNI_H_

#include <android/asset_manager.h>
#include <jni.h>

#ifdef __cplusplus
extern "C" {
#endif

// The native asset manager of the Java object `assetManager`. Null when the
// object is null, has no root field or the field is null (a pending Java
// exception from the field lookup is cleared). The manager is not owned by
// the caller: one manager per root directory lives until the process ends,
// so the pointer stays valid (on a device it is valid while the Java object
// lives).
AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject assetManager);

#ifdef __cplusplus
}
#endif

#endif  // PLATFORM_ANDROID_INCLUDE_ANDROID_ASSET_MANAGER_JNI_H_
