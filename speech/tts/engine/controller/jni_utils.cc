/*
 * Passes text through static Java methods as byte arrays, on whatever thread the caller runs.
 * Initialize has to record the VM first; after that both public normalising functions go through
 * Normalize, which finds or attaches an environment and leaves the Java call to
 * ByteArrayStringInStringOut. The recorded VM is shared by the whole process, while the
 * environment is looked up anew for each call.
 */
#include "speech/tts/engine/controller/jni_utils.h"

#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace tts {
namespace {

constexpr jint kJniVersion = 0x10004;  // JNI_VERSION_1_4
// Byte arrays and not jstring, because JNI's string functions use modified UTF-8, which encodes
// U+0000 and characters above U+FFFF differently from standard UTF-8.
constexpr char kByteArrayMethodSignature[] = "([B)[B";

// Clears a pending Java exception, logging what was being done.
void ClearPendingException(JNIEnv* env, const char* context) {
  // With nothing pending, as when the Java method simply returns null, no line is written here and
  // the caller's own line is the only one.
  if (!env->ExceptionCheck()) return;
  env->ExceptionClear();
  SONEL_ERROR("Cleared a Java exception raised by %s", context);
}

// Runs the normalising method `method` in the calling thread's environment.
bool Normalize(const char* method, const std::string& in, std::string* out) {
  JNIEnv* env = nullptr;
  JavaVM* vm = JniUtils::jvm_;
  bool attached = false;
  if (vm == nullptr) {
    SONEL_ERROR("No virtual machine found!");
    return false;
  }
  // A thread that already has an environment must not be detached afterwards, since Java code
  // further up its stack may still need it. The flag therefore records whether this call had to
  // attach.
  if (vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) != JNI_OK || env == nullptr) {
    if (!AttachThread(vm, &env)) return false;
    attached = true;
  }
  const bool result = ByteArrayStringInStringOut(env, method, in, out);
  if (attached) vm->DetachCurrentThread();
  return result;
}

}  // namespace

// Before C++17 a static constexpr member needs this definition as soon as its address is used, as
// the FindClass call does.
constexpr char JniUtils::kStringHandlerClassName[];
JNIEnv* JniUtils::env_ = nullptr;
JavaVM* JniUtils::jvm_ = nullptr;

bool JniUtils::Initialize(JNIEnv* env, bool use_env) {
  if (use_env) {
    if (env == nullptr) {
      SONEL_ERROR("Invalid execution environment!");
      return false;
    }
    env_ = env;
    // Once a VM is known, later calls replace env_ alone; while none is known, each call tries the
    // lookup again.
    if (jvm_ == nullptr) {
      JavaVM* vm = nullptr;
      if (env->GetJavaVM(&vm) == 0) jvm_ = vm;
    }
    return true;
  }
  JavaVM* vm = nullptr;
  if (env == nullptr || env->GetJavaVM(&vm) < 0 || vm == nullptr) {
    SONEL_ERROR("Failed to fetch Java VM!");
    return false;
  }
  // Unlike the other mode, this one overwrites a VM that is already known, and it leaves env_
  // alone.
  jvm_ = vm;
  return true;
}

bool JniUtils::Utf8NormalizeToNFC(const std::string& in, std::string* out) {
  return Normalize("normalizeNFC", in, out);
}

bool JniUtils::Utf8NormalizeToNFKC(const std::string& in, std::string* out) {
  return Normalize("normalizeNFKC", in, out);
}

// True does not tell whether the thread was attached here or had an environment before, so a
// caller that must detach later, like Normalize, has to ask GetEnv itself first.
bool AttachThread(JavaVM* vm, JNIEnv** env) {
  if (vm == nullptr) {
    SONEL_ERROR("No virtual machine found!");
    return false;
  }
  if (vm->GetEnv(reinterpret_cast<void**>(env), kJniVersion) == JNI_OK && *env != nullptr) {
    return true;
  }
  const jint rc = vm->AttachCurrentThread(reinterpret_cast<void**>(env), nullptr);
  if (rc < 0) {
    SONEL_ERROR("Could not attach thread to JVM (rc: %d, env: %p)", rc,
                static_cast<void*>(env));
    return false;
  }
  return true;
}

// Each exit deletes the local references made so far. They would otherwise last until the thread
// returns to Java or is detached, and pile up over many calls made within one native.
bool ByteArrayStringInStringOut(JNIEnv* env, const std::string& method, const std::string& in,
                                std::string* out) {
  jclass handler = env->FindClass(JniUtils::kStringHandlerClassName);
  if (handler == nullptr) {
    ClearPendingException(env, "the string handler class lookup");
    SONEL_ERROR("Failed to lookup string handler class");
    return false;
  }
  jmethodID id = env->GetStaticMethodID(handler, method.c_str(), kByteArrayMethodSignature);
  if (id == nullptr) {
    ClearPendingException(env, "a string handler method lookup");
    SONEL_ERROR("Failed to lookup java method \"%s\"", method.c_str());
    env->DeleteLocalRef(handler);
    return false;
  }
  const jsize length = static_cast<jsize>(in.size());
  jbyteArray input = env->NewByteArray(length);
  if (input == nullptr) {
    ClearPendingException(env, "the input array allocation");
    SONEL_ERROR("Failed to allocate input byte array");
    env->DeleteLocalRef(handler);
    return false;
  }
  env->SetByteArrayRegion(input, 0, length, reinterpret_cast<const jbyte*>(in.data()));
  jbyteArray result = static_cast<jbyteArray>(env->CallStaticObjectMethod(handler, id, input));
  // After an exception the returned value means nothing, so it is dropped and the case joins that
  // of a null result below. The exception must go first, as most JNI functions may not be called
  // while one is pending.
  if (env->ExceptionCheck()) {
    ClearPendingException(env, method.c_str());
    if (result != nullptr) env->DeleteLocalRef(result);
    result = nullptr;
  }
  if (result == nullptr) {
    SONEL_ERROR("Failed to call static string method %s", method.c_str());
    env->DeleteLocalRef(input);
    env->DeleteLocalRef(handler);
    return false;
  }
  const jsize result_length = env->GetArrayLength(result);
  // Comes before the bytes are fetched, so a failure below leaves *out at the new length. For an
  // empty result this is also what empties *out, as the assign is then skipped.
  out->resize(result_length);
  jbyte* bytes = env->GetByteArrayElements(result, nullptr);
  if (bytes == nullptr) {
    ClearPendingException(env, "the output array access");
    SONEL_ERROR("Failed to get output byte array bytes");
    env->DeleteLocalRef(result);
    env->DeleteLocalRef(input);
    env->DeleteLocalRef(handler);
    return false;
  }
  if (result_length > 0) out->assign(reinterpret_cast<const char*>(bytes), result_length);
  // JNI_ABORT frees the buffer without copying it back, which is enough because the bytes were
  // only read.
  env->ReleaseByteArrayElements(result, bytes, JNI_ABORT);
  env->DeleteLocalRef(input);
  env->DeleteLocalRef(result);
  env->DeleteLocalRef(handler);
  return true;
}

}  // namespace tts
}  // namespace speech
