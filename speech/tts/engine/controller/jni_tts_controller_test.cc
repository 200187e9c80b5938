/*
 * Checks the asset-manager binding, the normaliser's early failures and the handle conversion
 * without a running Java VM. FakeJava fills a JNI function table with its own static functions, so
 * what they record lives in static members, and the constructor resets just the pending exception
 * and the reference count. The normaliser test needs a process in which no VM is recorded. The
 * handle test is plain address arithmetic and uses no fake.
 */
#include "speech/tts/engine/controller/jni_tts_controller.h"

#include <android/host_log_sink.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "speech/tts/engine/controller/jni_handles.h"
#include "speech/tts/engine/controller/jni_utils.h"
#include "speech/tts/engine/controller/log_handlers.h"
#include "speech/tts/engine/pipeline/resources/data_source.h"

namespace speech {
namespace tts {
namespace {

// A JNI environment that knows only what the asset-manager binding calls:
// one class whose field lookups either fail (leaving an exception pending,
// as the VM does) or find a field holding null.
struct FakeJava {
  // Set by the test before it calls the binding; the constructor leaves it as it was. Its address
  // also serves as the non-null class and field ID, which the fake functions never look into.
  static bool has_field;
  static bool exception_pending;
  // Up one in GetObjectClass, down one in DeleteLocalRef. GetObjectField returns null and so adds
  // nothing.
  static int local_refs;

  static jclass GetObjectClass(JNIEnv*, jobject) {
    ++local_refs;
    return reinterpret_cast<jclass>(&has_field);
  }
  static jfieldID GetFieldID(JNIEnv*, jclass, const char* name, const char* signature) {
    EXPECT_STREQ("mAssetManager", name);
    EXPECT_STREQ("Landroid/content/res/AssetManager;", signature);
    if (has_field) return reinterpret_cast<jfieldID>(&has_field);
    exception_pending = true;
    return nullptr;
  }
  static jobject GetObjectField(JNIEnv*, jobject, jfieldID) { return nullptr; }
  static void ExceptionClear(JNIEnv*) { exception_pending = false; }
  static jboolean ExceptionCheck(JNIEnv*) { return exception_pending; }
  static void DeleteLocalRef(JNIEnv*, jobject) { --local_refs; }

  FakeJava() {
    // Entries not set below stay null, so the code under test can use no JNI function but the six
    // listed here.
    std::memset(&table, 0, sizeof(table));
    table.GetObjectClass = &GetObjectClass;
    table.GetFieldID = &GetFieldID;
    table.GetObjectField = &GetObjectField;
    table.ExceptionClear = &ExceptionClear;
    table.ExceptionCheck = &ExceptionCheck;
    table.DeleteLocalRef = &DeleteLocalRef;
    env.functions = &table;
    exception_pending = false;
    local_refs = 0;
  }

  JNINativeInterface_ table;
  JNIEnv env;
};
bool FakeJava::has_field = false;
bool FakeJava::exception_pending = false;
int FakeJava::local_refs = 0;

TEST(SetAndroidAssetsManagerTest, AMissingFieldLeavesNoExceptionPending) {
  FakeJava java;
  jobject controller = reinterpret_cast<jobject>(&java);
  // Any recognisable non-null address will do: the test compares it and never follows it.
  AAssetManager* before = reinterpret_cast<AAssetManager*>(&java);
  DataSource::android_assets_manager_ = before;
  FakeJava::has_field = false;
  {
    android_host::ScopedLogCapture capture;
    EXPECT_FALSE(SetAndroidAssetsManager(&java.env, controller));
    EXPECT_EQ("ERROR: Controller class is missing required mAssetManager field!", capture.Text());
  }
  EXPECT_FALSE(FakeJava::exception_pending);
  EXPECT_EQ(before, DataSource::android_assets_manager_);

  // The field now exists and holds null, so success has to replace the earlier manager with null.
  FakeJava::has_field = true;
  EXPECT_TRUE(SetAndroidAssetsManager(&java.env, controller));
  EXPECT_EQ(nullptr, DataSource::android_assets_manager_);
  // The count runs over both calls, so the class reference must be given back on the failing path
  // too.
  EXPECT_EQ(0, FakeJava::local_refs);
  EXPECT_FALSE(SetAndroidAssetsManager(&java.env, nullptr));
}

// Relies on JniUtils::jvm_ being null. It is process-wide, so a test that recorded a VM and did
// not reset it would change the first two results.
TEST(JniUtilsTest, FailuresBeforeTheNativesRecordAnEnvironment) {
  sonel::Logger::SetCallback(&SonelLogHandler);
  android_host::ScopedLogCapture capture;
  std::string out;
  EXPECT_FALSE(JniUtils::Utf8NormalizeToNFC("a", &out));
  EXPECT_FALSE(JniUtils::Utf8NormalizeToNFKC("a", &out));
  // The same null environment fails with a different line in each mode, and both lines are looked
  // for below.
  EXPECT_FALSE(JniUtils::Initialize(nullptr, true));
  EXPECT_FALSE(JniUtils::Initialize(nullptr, false));
  // The VM is tested first, so the null environment pointer is not touched.
  EXPECT_FALSE(AttachThread(nullptr, nullptr));
  sonel::Logger::SetCallback(nullptr);
  const std::string text = capture.Text();
  // Position 0, not just any match: the very first line must begin with its source file's name.
  EXPECT_EQ(0u, text.find("[jni_utils.cc:"));
  for (const char* line : {"No virtual machine found!", "Invalid execution environment!",
                           "Failed to fetch Java VM!"}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line;
  }
}

// A handle is the whole address, widened without sign; a long whose low
// 32 bits alone match a live object is not that object's handle (a 32-bit
// target used to sign-extend the one and truncate the other).
TEST(JniHandlesTest, HandlesAreWholeAddresses) {
  int object = 0;
  const jlong handle = HandleOf(&object);
  EXPECT_EQ(&object, AddressOf(handle));
  EXPECT_EQ(0, HandleOf(nullptr));
  EXPECT_EQ(nullptr, AddressOf(0));

  void* upper_half = reinterpret_cast<void*>(uintptr_t{0x80001000u});
  // Bit 31 is set here. Sign extension from 32 bits would give 0xFFFFFFFF80001000, a negative
  // long, instead of 2147487744.
  EXPECT_EQ(jlong{0x80001000}, HandleOf(upper_half));
  EXPECT_EQ(upper_half, AddressOf(jlong{0x80001000}));

  // Adding or subtracting 2^32 and setting bit 63 change the upper half only, so each value keeps
  // the low 32 bits of the real handle.
  for (const jlong foreign : {handle + (jlong{1} << 32), handle - (jlong{1} << 32),
                              handle | INT64_MIN}) {
    EXPECT_NE(static_cast<void*>(&object), AddressOf(foreign)) << foreign;
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
