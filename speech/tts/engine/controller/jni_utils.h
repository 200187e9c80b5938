// speech::tts::JniUtils: the host's Java code as the engine's Unicode
// normaliser. NFC and NFKC of UTF-8 text are calls of the static Java
// methods normalizeNFC and normalizeNFKC ("([B)[B": UTF-8 bytes in,
// normalised UTF-8 bytes out) of com.norvik.speech.tts.engine.StringHandler.
//
// The natives record their environment with Initialize, which also keeps the
// Java VM. A JNIEnv belongs to one thread, so a normalisation asks the VM for
// the calling thread's own environment (attaching a thread that has none
// for the call and detaching it afterwards); it never uses the recorded one.
// Failures are logged through the engine-core logger and give false; a Java
// exception raised by a lookup or by the Java method is cleared (after a
// line naming it), so that the native call in progress can go on and return
// normally.
#ifndef SPEECH_TTS_ENGINE_CONTROLLER_JNI_UTILS_H_
#define SPEECH_TTS_ENGINE_CONTROLLER_JNI_UTILS_H_

#include <jni.h>

#include <string>

namespace speech {
namespace tts {

class JniUtils {
 public:
  static constexpr char kStringHandlerClassName[] = "com/norvik/speech/tts/engine/StringHandler";

  // use_env true (what the natives pass): stores a non-null `env` in env_
  // and keeps its VM in jvm_; false after "Invalid execution environment!"
  // for a null one. use_env false: only fetches the VM ("Failed to fetch
  // Java VM!" on failure).
  static bool Initialize(JNIEnv* env, bool use_env);

  // `in` normalised to NFC (NFKC) into *out. False when no VM is known yet
  // ("No virtual machine found!") or the Java call fails; *out may then have
  // been resized.
  static bool Utf8NormalizeToNFC(const std::string& in, std::string* out);
  static bool Utf8NormalizeToNFKC(const std::string& in, std::string* out);

  // The environment of the thread in the latest native call; process-wide,
  // written without a lock. Valid only in that thread.
  static JNIEnv* env_;
  // The Java VM, once a native call recorded an environment.
  static JavaVM* jvm_;
};

// Makes *env the current thread's environment of `vm`, attaching the thread
// when it has none. False after a log line.
bool AttachThread(JavaVM* vm, JNIEnv** env);

// Calls the static StringHandler method `method` ("([B)[B") with the bytes of
// `in` and stores the bytes it returns (exactly, zero bytes included) in
// *out. False after a log line.
bool ByteArrayStringInStringOut(JNIEnv* env, const std::string& method, const std::string& in,
                                std::string* out);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_CONTROLLER_JNI_UTILS_H_
