/*
 * Drives the normaliser against a fake VM and environment whose Java method upper-cases ASCII, so
 * a result shows at once whether it came through the fake. FakeVm fills both JNI function tables,
 * and its constructor and destructor also set and reset the process-wide logger callback and
 * JniUtils members. Tests record the fake with Initialize, call the normaliser, then check the
 * text, the method looked up and the balance of references and thread attachments. Failures are
 * steered by fields set on the fake before the call.
 */
#include "speech/tts/engine/controller/jni_utils.h"

#include <android/host_log_sink.h>

#include <cstdarg>
#include <cstring>
#include <deque>
#include <string>

#include "gtest/gtest.h"
#include "i18n/unicode/unicode_utils.h"
#include "speech/tts/engine/controller/log_handlers.h"

namespace speech {
namespace tts {
namespace {

// A JNI environment and VM with just what the normaliser calls. Byte arrays
// are strings; the StringHandler method upper-cases ASCII. Lookups that
// fail leave an exception pending, as the VM does.
struct FakeVm {
  // JNI functions carry no pointer to user data, so the static functions reach the fake through
  // this. There can be only one FakeVm at a time.
  static FakeVm* current;

  bool has_class = true;
  // Name of the method whose lookup fails; empty lets every lookup succeed.
  std::string missing_method;
  bool method_returns_null = false;
  bool attached = true;
  bool exception_pending = false;
  // Class and array references handed out and not yet deleted. Method IDs are not references and
  // do not count.
  int live_refs = 0;
  int attaches = 0;
  int detaches = 0;
  // A deque, because push_back leaves its existing elements where they are: their addresses are
  // the array references handed out. The strings stay until the fake is destroyed, and
  // DeleteLocalRef merely counts.
  std::deque<std::string> arrays;
  std::string called;

  JNINativeInterface_ env_table;
  JNIEnv env;
  JNIInvokeInterface_ vm_table;
  JavaVM vm;

  static jbyteArray NewArray(const std::string& bytes) {
    current->arrays.push_back(bytes);
    ++current->live_refs;
    return reinterpret_cast<jbyteArray>(&current->arrays.back());
  }
  static std::string* Bytes(jarray array) { return reinterpret_cast<std::string*>(array); }

  static jclass FindClass(JNIEnv*, const char* name) {
    EXPECT_STREQ(JniUtils::kStringHandlerClassName, name);
    if (!current->has_class) {
      current->exception_pending = true;
      return nullptr;
    }
    ++current->live_refs;
    return reinterpret_cast<jclass>(current);
  }
  static jmethodID GetStaticMethodID(JNIEnv*, jclass, const char* name, const char* signature) {
    EXPECT_STREQ("([B)[B", signature);
    if (current->missing_method == name) {
      current->exception_pending = true;
      return nullptr;
    }
    // Noted at the lookup, not at the call, so a failed lookup leaves the previous name here.
    current->called = name;
    return reinterpret_cast<jmethodID>(current);
  }
  static jbyteArray NewByteArray(JNIEnv*, jsize length) {
    return NewArray(std::string(length, '\0'));
  }
  static void SetByteArrayRegion(JNIEnv*, jbyteArray array, jsize start, jsize length,
                                 const jbyte* bytes) {
    Bytes(array)->replace(start, length, reinterpret_cast<const char*>(bytes), length);
  }
  // The variadic CallStaticObjectMethod of the C++ JNIEnv forwards to this va_list entry of the
  // table, so this is the one to fill. The input array is the single argument.
  static jobject CallStaticObjectMethodV(JNIEnv*, jclass, jmethodID, va_list args) {
    jbyteArray input = va_arg(args, jbyteArray);
    // Null with no exception pending, so the caller has to notice the null by itself.
    if (current->method_returns_null) return nullptr;
    std::string result = *Bytes(input);
    // Changes a to z only; zero bytes and the rest pass through.
    for (char& c : result) c = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    return NewArray(result);
  }
  static jsize GetArrayLength(JNIEnv*, jarray array) {
    return static_cast<jsize>(Bytes(array)->size());
  }
  static jbyte* GetByteArrayElements(JNIEnv*, jbyteArray array, jboolean*) {
    // Points straight into the string, not to a copy. For an empty string it is the address of the
    // terminator, so an empty array does not look like a failed access.
    return reinterpret_cast<jbyte*>(&(*Bytes(array))[0]);
  }
  static void ReleaseByteArrayElements(JNIEnv*, jbyteArray, jbyte*, jint mode) {
    EXPECT_EQ(JNI_ABORT, mode);
  }
  static void DeleteLocalRef(JNIEnv*, jobject) { --current->live_refs; }
  static jboolean ExceptionCheck(JNIEnv*) { return current->exception_pending; }
  static void ExceptionClear(JNIEnv*) { current->exception_pending = false; }
  static jint GetJavaVM(JNIEnv*, JavaVM** vm) {
    *vm = &current->vm;
    return 0;
  }
  static jint GetEnv(JavaVM*, void** env, jint version) {
    EXPECT_EQ(0x10004, version);
    // AttachCurrentThread does not set `attached`, so every later lookup reports a detached thread
    // again and each normalisation must attach anew.
    if (!current->attached) return JNI_EDETACHED;
    *env = &current->env;
    return JNI_OK;
  }
  static jint AttachCurrentThread(JavaVM*, void** env, void*) {
    ++current->attaches;
    *env = &current->env;
    return JNI_OK;
  }
  static jint DetachCurrentThread(JavaVM*) {
    ++current->detaches;
    return JNI_OK;
  }

  // The environment and the VM point to tables inside this object, so it must not be copied or
  // moved while in use.
  FakeVm() {
    current = this;
    std::memset(&env_table, 0, sizeof(env_table));
    env_table.FindClass = &FindClass;
    env_table.GetStaticMethodID = &GetStaticMethodID;
    env_table.NewByteArray = &NewByteArray;
    env_table.SetByteArrayRegion = &SetByteArrayRegion;
    env_table.CallStaticObjectMethodV = &CallStaticObjectMethodV;
    env_table.GetArrayLength = &GetArrayLength;
    env_table.GetByteArrayElements = &GetByteArrayElements;
    env_table.ReleaseByteArrayElements = &ReleaseByteArrayElements;
    env_table.DeleteLocalRef = &DeleteLocalRef;
    env_table.ExceptionCheck = &ExceptionCheck;
    env_table.ExceptionClear = &ExceptionClear;
    env_table.GetJavaVM = &GetJavaVM;
    env.functions = &env_table;
    std::memset(&vm_table, 0, sizeof(vm_table));
    vm_table.GetEnv = &GetEnv;
    vm_table.AttachCurrentThread = &AttachCurrentThread;
    vm_table.DetachCurrentThread = &DetachCurrentThread;
    vm.functions = &vm_table;
    // Without this callback the normaliser's error lines would not reach the log capture.
    sonel::Logger::SetCallback(&SonelLogHandler);
  }
  ~FakeVm() {
    sonel::Logger::SetCallback(nullptr);
    // The recorded VM lies inside this object. Left set, it would dangle and the next test would
    // not start without a VM.
    JniUtils::jvm_ = nullptr;
    JniUtils::env_ = nullptr;
    current = nullptr;
  }
};
FakeVm* FakeVm::current = nullptr;

// The engine's normaliser is the VM's once a native call recorded it, and
// ICU's in a process without one (no error line, real NFC and NFKC).
TEST(JniUtilsTest, EngineNormalisesThroughTheVmOrIcu) {
  {
    // Has to run before the FakeVm below exists, while no VM is recorded.
    android_host::ScopedLogCapture capture;
    std::string out;
    // U+0438 followed by the combining breve U+0306 composes to the single character U+0439.
    ASSERT_TRUE(UnicodeUtils::Utf8NormalizeToNFC("\u0438\u0306", &out));
    EXPECT_EQ("\u0439", out);
    // Halfwidth U+FF76 and U+FF9E have only compatibility mappings, to U+30AB and U+3099, which
    // then compose to U+30AC. NFC would leave the pair unchanged.
    ASSERT_TRUE(UnicodeUtils::Utf8NormalizeToNFKC("\uff76\uff9e", &out));
    EXPECT_EQ("\u30ac", out);
    EXPECT_EQ("", capture.Text());
  }
  FakeVm java;
  ASSERT_TRUE(JniUtils::Initialize(&java.env, true));
  std::string out;
  // Real NFC leaves "abc" as it is, so "ABC" proves that the fake's method did the work.
  ASSERT_TRUE(UnicodeUtils::Utf8NormalizeToNFC("abc", &out));
  EXPECT_EQ("ABC", out);
  EXPECT_EQ("normalizeNFC", java.called);
  ASSERT_TRUE(UnicodeUtils::Utf8NormalizeToNFKC("x", &out));
  EXPECT_EQ("X", out);
  EXPECT_EQ("normalizeNFKC", java.called);
}

TEST(JniUtilsTest, NormalisesInTheCallingThreadsEnvironment) {
  FakeVm java;
  ASSERT_TRUE(JniUtils::Initialize(&java.env, true));
  EXPECT_EQ(&java.env, JniUtils::env_);
  EXPECT_EQ(&java.vm, JniUtils::jvm_);
  std::string out;
  // The explicit length 3 keeps the zero byte and the letter after it; a bare literal would end at
  // the zero.
  ASSERT_TRUE(JniUtils::Utf8NormalizeToNFC(std::string("a\0b", 3), &out));
  EXPECT_EQ(std::string("A\0B", 3), out);
  EXPECT_EQ("normalizeNFC", java.called);
  // Empty text still makes the Java call, with an array of length 0. `out` holds the previous
  // result here, so the check also shows that old content is removed.
  ASSERT_TRUE(JniUtils::Utf8NormalizeToNFKC("", &out));
  EXPECT_EQ("", out);
  EXPECT_EQ("normalizeNFKC", java.called);
  // Each successful call makes three references, for the class, the input and the result, and must
  // delete all three.
  EXPECT_EQ(0, java.live_refs);
  EXPECT_EQ(0, java.attaches);

  // A thread without an environment is attached for the call only.
  java.attached = false;
  // Normalize and AttachThread both find the thread detached, so one attach follows, and one
  // detach after the Java call.
  ASSERT_TRUE(JniUtils::Utf8NormalizeToNFC("x", &out));
  EXPECT_EQ("X", out);
  EXPECT_EQ(1, java.attaches);
  EXPECT_EQ(1, java.detaches);
}

TEST(JniUtilsTest, FailuresAreLoggedAndLeaveNoExceptionPending) {
  struct Case {
    const char* what;
    bool has_class;
    const char* missing_method;
    bool returns_null;
    // Expected results of the two calls. They differ only when just one method is missing: NFC
    // still succeeds and NFKC fails.
    bool nfc_ok;
    bool nfkc_ok;
    const char* line;
  } cases[] = {
      {"no handler class", false, "", false, false, false,
       "Failed to lookup string handler class"},
      {"no NFKC method", true, "normalizeNFKC", false, true, false,
       "Failed to lookup java method \"normalizeNFKC\""},
      {"null result", true, "", true, false, false,
       "Failed to call static string method normalizeNFC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fake for each case, so that no recorded VM or pending exception carries over.
    FakeVm java;
    java.has_class = c.has_class;
    java.missing_method = c.missing_method;
    java.method_returns_null = c.returns_null;
    ASSERT_TRUE(JniUtils::Initialize(&java.env, true));
    android_host::ScopedLogCapture capture;
    std::string out;
    EXPECT_EQ(c.nfc_ok, JniUtils::Utf8NormalizeToNFC("a", &out));
    EXPECT_EQ(c.nfkc_ok, JniUtils::Utf8NormalizeToNFKC("a", &out));
    EXPECT_FALSE(java.exception_pending);
    // The failing paths stop at different depths: without the class nothing was made, while a null
    // result leaves the class and the input array to delete.
    EXPECT_EQ(0, java.live_refs);
    // A search, not a comparison: a cleared exception is logged on a line of its own first, and
    // the other call may add lines too.
    EXPECT_NE(std::string::npos, capture.Text().find(c.line)) << capture.Text();
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
