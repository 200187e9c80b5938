/*
 * Checks the directory-backed asset manager against real files and its Java entry point against a
 * fake JNI. The fixture writes a small asset tree into a fresh temporary directory, and the tests
 * open, read, seek and map assets through the public C calls. The JNI test needs no files: it
 * fills a function table with fakes and compares the manager pointers that come back for different
 * roots.
 */
#include <android/asset_manager.h>
#include <android/asset_manager_jni.h>
#include <android/host_asset_manager.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gtest/gtest.h"

namespace android_host {
namespace {

class AssetManagerTest : public ::testing::Test {
 protected:
  AssetManagerTest() {
    // mkdtemp replaces the six X characters in place, so it needs this writable string and not a
    // literal.
    std::string pattern = ::testing::TempDir() + "assets_XXXXXX";
    root_ = mkdtemp(&pattern[0]);
    Write("ten.bin", "0123456789");
    Write("empty.bin", "");
    Write("voices/en/lexicon.txt", "lexicon");
    // A directory with no content, for the case where the name exists but is not a regular file.
    std::filesystem::create_directories(root_ + "/dir");
    manager_ = NewAssetManager(root_);
  }
  // The manager has to outlive its assets, so each test closes what it opened before this runs.
  ~AssetManagerTest() override {
    DeleteAssetManager(manager_);
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& name, const std::string& content) {
    const std::string path = root_ + "/" + name;
    // For "voices/en/lexicon.txt" this creates both directory levels; for a plain name the parent
    // is the root itself.
    std::filesystem::create_directories(
        std::filesystem::path(path).parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before a test opens it.
    std::ofstream(path, std::ios::binary) << content;
  }

  std::string root_;
  AAssetManager* manager_;
};

TEST_F(AssetManagerTest, OpensOnlyRelativeNamesOfFilesInsideTheRoot) {
  struct Case {
    const char* name;
    bool opens;
  };
  // "voices/../ten.bin" would lead to an existing file and is refused for its ".." component
  // alone. "..hidden" is a valid name and fails simply because no such file was written.
  const Case kCases[] = {
      {"ten.bin", true},          {"voices/en/lexicon.txt", true},
      {"missing.bin", false},     {"dir", false},
      {"", false},                {"/ten.bin", false},
      {"../ten.bin", false},      {"voices/../ten.bin", false},
      {"voices/en/..", false},    {"..hidden", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int mode : {AASSET_MODE_RANDOM, AASSET_MODE_BUFFER}) {
      AAsset* asset = AAssetManager_open(manager_, c.name, mode);
      EXPECT_EQ(asset != nullptr, c.opens);
      // Closing null does nothing, so refused names need no branch here.
      AAsset_close(asset);
    }
  }
  EXPECT_EQ(AAssetManager_open(nullptr, "ten.bin", 1), nullptr);
  EXPECT_EQ(AAssetManager_open(manager_, nullptr, 1), nullptr);
}

TEST_F(AssetManagerTest, ReadsAndSeeksLikeTheNdk) {
  AAsset* asset = AAssetManager_open(manager_, "ten.bin", AASSET_MODE_RANDOM);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(AAsset_getLength(asset), 10);
  char buffer[16] = {};
  EXPECT_EQ(AAsset_read(asset, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(AAsset_getRemainingLength(asset), 6);
  struct Case {
    off_t offset;
    int whence;
    off_t result;  // -1: refused, position unchanged
  };
  // The rows run in order on one asset and build on each other. From 4 the position goes to 4, 6,
  // 0 and 10, stays at 10 through two refusals, then goes to 3 and 2; the unknown whence 42 leaves
  // it at 2.
  const Case kCases[] = {
      {0, SEEK_CUR, 4},  {2, SEEK_CUR, 6},   {-6, SEEK_CUR, 0},
      {0, SEEK_END, 10}, {1, SEEK_END, -1},  {-1, SEEK_SET, -1},
      {3, SEEK_SET, 3},  {-1, SEEK_CUR, 2},  {0, 42, -1},
  };
  // The position the asset should have, starting after the four bytes read above and changed only
  // by accepted seeks.
  off_t position = 4;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " +
                 std::to_string(c.whence));
    EXPECT_EQ(AAsset_seek(asset, c.offset, c.whence), c.result);
    if (c.result >= 0) position = c.result;
    EXPECT_EQ(AAsset_getRemainingLength(asset), 10 - position);
  }
  // Sixteen bytes are asked for but only eight remain after position 2, so the read comes back
  // short.
  EXPECT_EQ(AAsset_read(asset, buffer, sizeof(buffer)), 8);
  EXPECT_EQ(std::string(buffer, 8), "23456789");
  // At the end a read gives 0, which is distinct from the negative error result.
  EXPECT_EQ(AAsset_read(asset, buffer, sizeof(buffer)), 0);
  AAsset_close(asset);
}

TEST_F(AssetManagerTest, GivesTheWholeAssetAsOneBuffer) {
  AAsset* asset = AAssetManager_open(manager_, "ten.bin", AASSET_MODE_BUFFER);
  ASSERT_NE(asset, nullptr);
  const void* buffer = AAsset_getBuffer(asset);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(buffer), 10), "0123456789");
  // A second call must return the same mapping, not create another.
  EXPECT_EQ(AAsset_getBuffer(asset), buffer);
  AAsset_close(asset);

  AAsset* empty = AAssetManager_open(manager_, "empty.bin", 3);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(AAsset_getLength(empty), 0);
  // An empty asset still has a non-null buffer, so callers can keep null for failure.
  EXPECT_NE(AAsset_getBuffer(empty), nullptr);
  char byte;
  EXPECT_EQ(AAsset_read(empty, &byte, 1), 0);
  AAsset_close(empty);
}

// A JNI environment with just the calls AAssetManager_fromJava makes, over
// fake Java objects.
struct FakeObject {
  bool has_root_field;
  const char* root;  // null: the field holds null
};
struct FakeJni {
  // Static because the fakes are plain functions without an object of their own; it stands for the
  // pending exception of the Java thread.
  static bool exception_pending;
  static jclass GetObjectClass(JNIEnv*, jobject object) {
    // The object serves as its own class, which lets GetFieldID see whether this particular object
    // has the field.
    return reinterpret_cast<jclass>(object);
  }
  static jfieldID GetFieldID(JNIEnv*, jclass cls, const char* name,
                             const char* signature) {
    const auto* object = reinterpret_cast<const FakeObject*>(cls);
    if (!object->has_root_field || strcmp(name, kAssetRootField) != 0 ||
        strcmp(signature, kAssetRootFieldType) != 0) {
      // Like a real JNI, a failed lookup returns null and also leaves an exception pending, so the
      // caller's clearing can be checked.
      exception_pending = true;  // NoSuchFieldError
      return nullptr;
    }
    // An arbitrary non-null ID; GetObjectField ignores it.
    return reinterpret_cast<jfieldID>(1);
  }
  static jobject GetObjectField(JNIEnv*, jobject object, jfieldID) {
    const auto* fake = reinterpret_cast<const FakeObject*>(object);
    // The C string itself plays the Java string, and GetStringUTFChars casts it back, so there is
    // nothing to release.
    return fake->root == nullptr
               ? nullptr
               : reinterpret_cast<jobject>(const_cast<char*>(fake->root));
  }
  static const char* GetStringUTFChars(JNIEnv*, jstring text, jboolean*) {
    return reinterpret_cast<const char*>(text);
  }
  static void ReleaseStringUTFChars(JNIEnv*, jstring, const char*) {}
  static void DeleteLocalRef(JNIEnv*, jobject) {}
  static jboolean ExceptionCheck(JNIEnv*) { return exception_pending; }
  static void ExceptionClear(JNIEnv*) { exception_pending = false; }
};
bool FakeJni::exception_pending = false;

TEST(AssetManagerFromJavaTest, ReadsTheRootFieldOfTheJavaObject) {
  JNINativeInterface_ functions;
  // Entries without a fake stay null, so a JNI call added to AAssetManager_fromJava needs a fake
  // here or the test crashes.
  memset(&functions, 0, sizeof(functions));
  functions.GetObjectClass = FakeJni::GetObjectClass;
  functions.GetFieldID = FakeJni::GetFieldID;
  functions.GetObjectField = FakeJni::GetObjectField;
  functions.GetStringUTFChars = FakeJni::GetStringUTFChars;
  functions.ReleaseStringUTFChars = FakeJni::ReleaseStringUTFChars;
  functions.DeleteLocalRef = FakeJni::DeleteLocalRef;
  functions.ExceptionCheck = FakeJni::ExceptionCheck;
  functions.ExceptionClear = FakeJni::ExceptionClear;
  JNIEnv env;
  // The C++ JNIEnv methods forward to this table, so it must outlive env.
  env.functions = &functions;

  FakeObject with_root = {true, "/data/assets"};
  FakeObject same_root = {true, "/data/assets"};
  FakeObject other_root = {true, "/other"};
  FakeObject null_root = {true, nullptr};
  FakeObject no_field = {false, nullptr};
  auto from = [&env](FakeObject* object) {
    return AAssetManager_fromJava(&env, reinterpret_cast<jobject>(object));
  };
  AAssetManager* manager = from(&with_root);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager, SharedAssetManager("/data/assets"));
  // A different object with an equal root gets the same manager: sharing goes by root, not by Java
  // object.
  EXPECT_EQ(from(&same_root), manager);
  EXPECT_NE(from(&other_root), manager);
  EXPECT_EQ(from(&null_root), nullptr);
  EXPECT_EQ(from(&no_field), nullptr);
  // The no_field lookup above set this flag, so false here proves that it was cleared.
  EXPECT_FALSE(FakeJni::exception_pending);
  EXPECT_EQ(AAssetManager_fromJava(&env, nullptr), nullptr);
  EXPECT_EQ(AAssetManager_fromJava(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace android_host
