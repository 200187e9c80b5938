// Directory-backed asset manager for the host. Assets are read with pread
// on a descriptor kept open until AAsset_close; AAsset_getBuffer maps the
// file read-only on first use.
#include <android/asset_manager.h>
#include <android/asset_manager_jni.h>
#include <android/host_asset_manager.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct AAssetManager {
  std::string root;
};

// Invariant: 0 <= position <= length. The length is taken once at open; reads advance by no more
// than what remains, and seeks outside the range are refused.
struct AAsset {
  // Owned by the asset and closed in AAsset_close.
  int fd = -1;
  int64_t length = 0;
  int64_t position = 0;
  void* mapping = nullptr;  // from AAsset_getBuffer
};

namespace {

// Asset names are relative and stay inside the root, as in a package.
bool IsAssetName(const std::string& name) {
  // The empty check comes first, so name[0] is read on a non-empty name.
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Compares a whole component, not a prefix: "voices/../ten.bin" is refused at its second
    // component, while "..hidden" passes.
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

// A byte for the buffer of an empty asset, which has no mapping.
const char kEmptyBuffer[1] = {0};

}  // namespace

namespace android_host {

AAssetManager* NewAssetManager(const std::string& root) {
  return new AAssetManager{root};
}

void DeleteAssetManager(AAssetManager* manager) { delete manager; }

AAssetManager* SharedAssetManager(const std::string& root) {
  // The mutex and the map are allocated once and never destroyed, so managers handed out stay
  // usable even while static destructors run at exit.
  static std::mutex* mutex = new std::mutex;
  static auto* managers = new std::map<std::string, AAssetManager*>;
  std::lock_guard<std::mutex> lock(*mutex);
  // A reference into the map: a new root inserts a null entry, and the assignment below fills that
  // entry. Roots are compared as text, so "/a" and "/a/" give two managers.
  AAssetManager*& manager = (*managers)[root];
  if (manager == nullptr) manager = NewAssetManager(root);
  return manager;
}

}  // namespace android_host

extern "C" {

AAssetManager* AAssetManager_fromJava(JNIEnv* env, jobject assetManager) {
  if (env == nullptr || assetManager == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(assetManager);
  if (cls == nullptr) return nullptr;
  jfieldID field = env->GetFieldID(cls, android_host::kAssetRootField,
                                   android_host::kAssetRootFieldType);
  // A field ID is not an object reference, so it remains usable after the class reference is
  // dropped.
  env->DeleteLocalRef(cls);
  if (field == nullptr) {
    // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed until it
    // is cleared.
    if (env->ExceptionCheck()) env->ExceptionClear();
    return nullptr;
  }
  auto root = static_cast<jstring>(env->GetObjectField(assetManager, field));
  if (root == nullptr) return nullptr;
  const char* chars = env->GetStringUTFChars(root, nullptr);
  AAssetManager* manager = nullptr;
  if (chars != nullptr) {
    manager = android_host::SharedAssetManager(chars);
    // The characters can be released now because the manager keeps its own std::string copy of the
    // root.
    env->ReleaseStringUTFChars(root, chars);
  }
  env->DeleteLocalRef(root);
  return manager;
}

AAsset* AAssetManager_open(AAssetManager* mgr, const char* filename,
                           int /*mode*/) {
  if (mgr == nullptr || filename == nullptr || !IsAssetName(filename)) {
    return nullptr;
  }
  const std::string path = mgr->root + "/" + filename;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  // Opening a directory read-only succeeds on POSIX systems, so the file type has to be checked
  // separately.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  AAsset* asset = new AAsset;
  asset->fd = fd;
  asset->length = static_cast<int64_t>(info.st_size);
  return asset;
}

int AAsset_read(AAsset* asset, void* buf, size_t count) {
  if (asset == nullptr) return -1;
  const int64_t remaining = asset->length - asset->position;
  if (remaining <= 0 || count == 0) return 0;
  size_t wanted = count < static_cast<size_t>(remaining)
                      ? count
                      : static_cast<size_t>(remaining);
  // The result is returned as an int, so a larger request becomes a short read.
  if (wanted > INT_MAX) wanted = INT_MAX;
  // pread leaves the descriptor's own offset alone, which makes position the single record of
  // where the asset stands. On failure it is not advanced.
  const ssize_t n =
      pread(asset->fd, buf, wanted, static_cast<off_t>(asset->position));
  if (n < 0) return -1;
  asset->position += n;
  return static_cast<int>(n);
}

off_t AAsset_seek(AAsset* asset, off_t offset, int whence) {
  if (asset == nullptr) return -1;
  int64_t base;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = asset->position;
      break;
    case SEEK_END:
      base = asset->length;
      break;
    default:
      return -1;
  }
  int64_t target;
  // The overflow test runs first, so target is compared only when the sum is valid. With length
  // 10, SEEK_END and offset 0 give 10, which is accepted; offset 1 gives 11 and is refused without
  // moving.
  if (__builtin_add_overflow(base, static_cast<int64_t>(offset), &target) ||
      target < 0 || target > asset->length) {
    return -1;
  }
  asset->position = target;
  return static_cast<off_t>(target);
}

off_t AAsset_getLength(AAsset* asset) {
  return asset == nullptr ? 0 : static_cast<off_t>(asset->length);
}

off_t AAsset_getRemainingLength(AAsset* asset) {
  return asset == nullptr
             ? 0
             : static_cast<off_t>(asset->length - asset->position);
}

const void* AAsset_getBuffer(AAsset* asset) {
  if (asset == nullptr) return nullptr;
  // mmap rejects a zero length. The static byte is not stored in mapping, so AAsset_close does not
  // try to unmap it.
  if (asset->length == 0) return kEmptyBuffer;
  if (asset->mapping == nullptr) {
    void* mapping = mmap(nullptr, static_cast<size_t>(asset->length),
                         PROT_READ, MAP_PRIVATE, asset->fd, 0);
    // MAP_FAILED is not null, so it must not reach the mapping field, where it would pass for a
    // valid buffer.
    if (mapping == MAP_FAILED) return nullptr;
    asset->mapping = mapping;
  }
  return asset->mapping;
}

void AAsset_close(AAsset* asset) {
  if (asset == nullptr) return;
  if (asset->mapping != nullptr) {
    munmap(asset->mapping, static_cast<size_t>(asset->length));
  }
  close(asset->fd);
  delete asset;
}

}  // extern "C"
